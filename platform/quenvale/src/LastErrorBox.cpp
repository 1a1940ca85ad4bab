/*
 * Builds an error dialog on the toolkit's base dialog, with a critical icon beside an error text
 * and an optional detail text. All set-up happens in the constructor, and the two getters read the
 * texts back from the labels, so the labels are the only place this code keeps them. The box
 * deletes itself when closed.
 */
#include "quenvale/LastErrorBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace Quenvale {

CLastErrorBox::CLastErrorBox(const QString& strErrorText, const QString& strDetail, const QString& strTitle,
                             QWidget* pParent)
    : OrvaneGUIToolkit::CBaseDialogWithBottom(pParent) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Window modality blocks the parent window and its ancestors, while other top-level windows
    // stay usable.
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(320);
    SetTitle(strTitle);
    GetCloseBtn()->show();
    GetCancelBtn()->hide();

    auto* pLayout = new QGridLayout(GetSetUpUiWidget());
    pLayout->setContentsMargins(20, 16, 20, 8);
    pLayout->setHorizontalSpacing(12);
    auto* pLabelIcon = new QLabel(GetSetUpUiWidget());
    pLabelIcon->setObjectName(QStringLiteral("m_pLabelIcon"));
    const int iExtent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    pLabelIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iExtent));
    m_pLabelText = new QLabel(strErrorText, GetSetUpUiWidget());
    m_pLabelText->setObjectName(QStringLiteral("m_pLabelText"));
    m_pLabelText->setWordWrap(true);
    m_pLabelText->setTextFormat(Qt::PlainText);
    m_pLabelDetail = new QLabel(strDetail, GetSetUpUiWidget());
    m_pLabelDetail->setObjectName(QStringLiteral("m_pLabelDetail"));
    m_pLabelDetail->setWordWrap(true);
    m_pLabelDetail->setTextFormat(Qt::PlainText);
    // An empty detail hides the label but the label still exists, so GetDetail can read it and
    // returns an empty string.
    m_pLabelDetail->setVisible(!strDetail.isEmpty());
    // The icon spans both rows of column 0, which keeps the error text and the detail aligned in
    // column 1.
    pLayout->addWidget(pLabelIcon, 0, 0, 2, 1, Qt::AlignTop);
    pLayout->addWidget(m_pLabelText, 0, 1);
    pLayout->addWidget(m_pLabelDetail, 1, 1);
}

CLastErrorBox::~CLastErrorBox() = default;

QString CLastErrorBox::GetErrorText() const {
    return m_pLabelText->text();
}

QString CLastErrorBox::GetDetail() const {
    return m_pLabelDetail->text();
}

}  // namespace Quenvale
