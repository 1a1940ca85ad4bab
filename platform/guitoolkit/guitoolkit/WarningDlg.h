#pragma once

#include <QPixmap>

#include "guitoolkit/BaseDialogWithBottom.h"
#include "guitoolkit/GuiToolkitExport.h"

class QLabel;

namespace OrvaneGUIToolkit {

// A question to the user: an icon and a text above the confirm and cancel buttons.
class GUITOOLKIT_API CWarningDlg : public CBaseDialogWithBottom {
    Q_OBJECT

public:
    explicit CWarningDlg(QWidget* pParent = nullptr);
    ~CWarningDlg() override;

    // A null pixmap shows the style's warning icon.
    void SetMessage(const QString& strText, const QPixmap& pixmap);

    // Asks modally: 1 when the user confirms, 0 when the user refuses (cancel, the close
    // button or Escape).
    static int CheckMessageInfo(const QString& strTitle, const QString& strText,
                                QWidget* pParent, const QPixmap& pixmap = QPixmap());

private:
    QLabel* m_pLabelIcon = nullptr;
    QLabel* m_pLabelText = nullptr;
};

}  // namespace OrvaneGUIToolkit
