/*
 * A modal dialog that shows an icon beside a wrapped message and reports the user's answer as a
 * number. The constructor builds the empty labels, SetMessage fills them, and CheckMessageInfo
 * runs the whole sequence on a dialog that lives only for that call.
 */
#include "guitoolkit/WarningDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace OrvaneGUIToolkit {

CWarningDlg::CWarningDlg(QWidget* pParent) : CBaseDialogWithBottom(pParent) {
    GetCloseBtn()->show();
    auto* pLayout = new QHBoxLayout(GetSetUpUiWidget());
    pLayout->setContentsMargins(20, 16, 20, 8);
    pLayout->setSpacing(12);
    m_pLabelIcon = new QLabel(GetSetUpUiWidget());
    m_pLabelIcon->setObjectName(QStringLiteral("m_pLabelIcon"));
    m_pLabelText = new QLabel(GetSetUpUiWidget());
    m_pLabelText->setObjectName(QStringLiteral("m_pLabelText"));
    m_pLabelText->setWordWrap(true);
    // Stretch 0 against 1 gives the spare width to the text; the icon stays at the top beside a
    // message of several lines.
    pLayout->addWidget(m_pLabelIcon, 0, Qt::AlignTop);
    pLayout->addWidget(m_pLabelText, 1);
    setMinimumWidth(320);
}

CWarningDlg::~CWarningDlg() = default;

void CWarningDlg::SetMessage(const QString& strText, const QPixmap& pixmap) {
    m_pLabelText->setText(strText);
    // A null pixmap selects the style's own warning icon, at the size that style uses for message
    // boxes.
    if (pixmap.isNull()) {
        const int iExtent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        m_pLabelIcon->setPixmap(
            style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iExtent));
    } else {
        m_pLabelIcon->setPixmap(pixmap);
    }
}

int CWarningDlg::CheckMessageInfo(const QString& strTitle, const QString& strText,
                                  QWidget* pParent, const QPixmap& pixmap) {
    CWarningDlg dialog(pParent);
    dialog.SetTitle(strTitle);
    dialog.SetMessage(strText, pixmap);
    // Every result other than Accepted becomes 0.
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

}  // namespace OrvaneGUIToolkit
