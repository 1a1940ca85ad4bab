#pragma once

#include "guitoolkit/BaseDialog.h"
#include "guitoolkit/GuiToolkitExport.h"

class QKeyEvent;
class QPushButton;

namespace OrvaneGUIToolkit {

// A CBaseDialog with a bottom row holding a confirm button (accepts) and a cancel button
// (rejects).
//
// Enter and Return always go through the confirm button: they click it (so they do nothing
// while it is hidden or disabled) and never accept the dialog by themselves. So a dialog that
// routes the confirm button's clicked() elsewhere with ReConnect, to check its fields first,
// sees Enter exactly as a click. Escape rejects, as in any dialog.
class GUITOOLKIT_API CBaseDialogWithBottom : public CBaseDialog {
    Q_OBJECT

public:
    explicit CBaseDialogWithBottom(QWidget* pParent = nullptr);
    ~CBaseDialogWithBottom() override;

    QPushButton* GetConfirmBtn() const;
    QPushButton* GetCancelBtn() const;
    void SetConfirmBtnText(const QString& strText);

    // Drops every connection of the sender's signal to this dialog (such as the confirm
    // button's own to accept), then connects the signal to the receiver's method, as
    // QObject::connect with SIGNAL() and SLOT() texts does. Connections of the signal to other
    // objects stay. False when the new connection could not be made.
    bool ReConnect(const QObject* pSender, const char* pszSignal, const QObject* pReceiver,
                   const char* pszMethod, Qt::ConnectionType eType = Qt::AutoConnection);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    QPushButton* m_pBtnConfirm = nullptr;
    QPushButton* m_pBtnCancel = nullptr;
};

}  // namespace OrvaneGUIToolkit
