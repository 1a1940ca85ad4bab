#pragma once

#include <QDialog>

#include "guitoolkit/GuiToolkitExport.h"

class QMovie;

namespace OrvaneGUIToolkit {

// The modal busy dialog: an animation and a text while work runs elsewhere.
//
// Unless built cancelable it cannot be closed by the user: Escape, closing the window and
// reject() are ignored, and only OnStopChaseByAccept() closes it (accepted). The work's caller
// can thus rely on the dialog's exec() lasting until the work is done. A stop that comes
// before exec() makes exec() return at once.
class GUITOOLKIT_API CChaseDialog : public QDialog {
    Q_OBJECT

public:
    CChaseDialog(QWidget* pParent, const QString& strAnimation, const QString& strText,
                 bool bCancelable);
    ~CChaseDialog() override;

    int exec() override;
    void reject() override;

public slots:
    void OnStopChaseByAccept();

private:
    QMovie* m_pMovie = nullptr;
    const bool m_bCancelable;
    bool m_bStopped = false;
};

}  // namespace OrvaneGUIToolkit
