/*
 * Builds a small frameless notice with an icon, a wrapped text and a close button, and places it
 * in the lower right corner of a screen. The constructor only lays out the widgets;
 * ShowAtScreenRightBottom picks the screen, sets the position and starts the closing timer unless
 * the notice is to stay. Closing deletes the object, so holders need a guarded pointer.
 */
#include "quenvale/InformationNotice.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace Quenvale {

namespace {

const int kScreenMargin = 8;
const int kWidth = 300;

}  // namespace

CInformationNotice::CInformationNotice(const QString& strText, bool bWarning, bool bStay, QWidget* pWidget)
    : QFrame(pWidget != nullptr ? pWidget->window() : nullptr,
             Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_bWarning(bWarning),
      m_bStay(bStay) {
    setObjectName(QStringLiteral("CInformationNotice"));
    setAttribute(Qt::WA_DeleteOnClose);
    // With the button's Qt::NoFocus below, this keeps keyboard input in the window the user is
    // working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(kWidth);

    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(12, 10, 6, 10);
    pLayout->setSpacing(10);
    auto* pLabelIcon = new QLabel(this);
    pLabelIcon->setObjectName(QStringLiteral("m_pLabelIcon"));
    const int iExtent = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    pLabelIcon->setPixmap(
        style()->standardIcon(bWarning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation, nullptr, this)
            .pixmap(iExtent));
    m_pLabelText = new QLabel(strText, this);
    m_pLabelText->setObjectName(QStringLiteral("m_pLabelText"));
    m_pLabelText->setWordWrap(true);
    // Plain text shows markup characters in the message as they are, where Qt would otherwise
    // guess at rich text.
    m_pLabelText->setTextFormat(Qt::PlainText);
    m_pBtnClose = new QPushButton(QString(QChar(0x00D7)), this);
    m_pBtnClose->setObjectName(QStringLiteral("m_pBtnClose"));
    m_pBtnClose->setFixedSize(20, 20);
    m_pBtnClose->setFocusPolicy(Qt::NoFocus);
    pLayout->addWidget(pLabelIcon, 0, Qt::AlignTop);
    pLayout->addWidget(m_pLabelText, 1);
    pLayout->addWidget(m_pBtnClose, 0, Qt::AlignTop);
    connect(m_pBtnClose, &QPushButton::clicked, this, &QWidget::close);
}

CInformationNotice::~CInformationNotice() = default;

QString CInformationNotice::GetText() const {
    return m_pLabelText->text();
}

void CInformationNotice::ShowAtScreenRightBottom() {
    const QWidget* pOwner = parentWidget();
    const QScreen* pScreen = pOwner != nullptr ? pOwner->screen() : QGuiApplication::primaryScreen();
    // The position below depends on the final size, so the layout has to settle first.
    adjustSize();
    if (pScreen != nullptr) {
        const QRect rcArea = pScreen->availableGeometry();
        // right() and bottom() are the last pixels inside the area: on one of 1920 by 1040 at the
        // origin, x is 1919 - 300 - 8 = 1611.
        move(rcArea.right() - width() - kScreenMargin, rcArea.bottom() - height() - kScreenMargin);
    }
    show();
    if (!m_bStay) {
        // Passing this as the context drops the timer if the user closes the notice first.
        QTimer::singleShot(kAutoCloseMs, this, &QWidget::close);
    }
}

}  // namespace Quenvale
