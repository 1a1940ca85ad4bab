/*
 * Builds a dialog without a system frame: a title bar of its own above a content area, in one
 * vertical layout that derived dialogs extend. The title bar's mouse events come through
 * eventFilter(), which moves the window, and its close button ends the dialog through reject().
 */
#include "guitoolkit/BaseDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace OrvaneGUIToolkit {

CBaseDialog::CBaseDialog(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::FramelessWindowHint) {
    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pMainLayout->setSpacing(0);

    m_pTitleBar = new QWidget(this);
    m_pTitleBar->setObjectName(QStringLiteral("m_pTitleBar"));
    m_pTitleBar->setMinimumHeight(30);
    auto* pTitleLayout = new QHBoxLayout(m_pTitleBar);
    pTitleLayout->setContentsMargins(10, 0, 4, 0);
    m_pLabelTitle = new QLabel(m_pTitleBar);
    m_pLabelTitle->setObjectName(QStringLiteral("m_pLabelTitle"));
    pTitleLayout->addWidget(m_pLabelTitle);
    pTitleLayout->addStretch();
    m_pBtnClose = new QPushButton(QString(QChar(0x00D7)), m_pTitleBar);
    m_pBtnClose->setObjectName(QStringLiteral("m_pBtnClose"));
    m_pBtnClose->setFixedSize(24, 24);
    // Push buttons in a dialog are auto-default at first, so Enter could press this one and reject
    // the dialog.
    m_pBtnClose->setAutoDefault(false);
    m_pBtnClose->setFocusPolicy(Qt::NoFocus);
    // Hidden until a derived dialog or caller shows it through GetCloseBtn().
    m_pBtnClose->hide();
    pTitleLayout->addWidget(m_pBtnClose);
    m_pMainLayout->addWidget(m_pTitleBar);

    m_pContentWidget = new QWidget(this);
    m_pContentWidget->setObjectName(QStringLiteral("m_pContentWidget"));
    // The stretch of 1 gives the content all spare height; the title bar and bars added later keep
    // their own.
    m_pMainLayout->addWidget(m_pContentWidget, 1);

    connect(m_pBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    m_pTitleBar->installEventFilter(this);
}

CBaseDialog::~CBaseDialog() = default;

void CBaseDialog::SetTitle(const QString& strTitle) {
    m_pLabelTitle->setText(strTitle);
    // The label is just a child widget, so the system still needs the window title, for its task
    // bar for example.
    setWindowTitle(strTitle);
}

QPushButton* CBaseDialog::GetCloseBtn() const {
    return m_pBtnClose;
}

QWidget* CBaseDialog::GetSetUpUiWidget() const {
    return m_pContentWidget;
}

// Widgets added here come below the content, as the button bar of CBaseDialogWithBottom does.
QVBoxLayout* CBaseDialog::GetMainLayout() const {
    return m_pMainLayout;
}

bool CBaseDialog::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched != m_pTitleBar) {
        return QDialog::eventFilter(pWatched, pEvent);
    }
    // A frameless dialog has no frame to drag: its title bar stands in for it.
    switch (pEvent->type()) {
        case QEvent::MouseButtonPress: {
            auto* pMouse = static_cast<QMouseEvent*>(pEvent);
            if (pMouse->button() == Qt::LeftButton) {
                m_bDragging = true;
                // Keeps the pointer's distance from the window's corner: a press at (510, 310) on
                // a dialog at (500, 300) stores (10, 10), and a move to (600, 400) then puts the
                // dialog at (590, 390).
                m_ptDragOffset = pMouse->globalPos() - frameGeometry().topLeft();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_bDragging) {
                move(static_cast<QMouseEvent*>(pEvent)->globalPos() - m_ptDragOffset);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // The release of whichever button ends the drag, and the event still goes on to the
            // base class.
            m_bDragging = false;
            break;
        default:
            break;
    }
    return QDialog::eventFilter(pWatched, pEvent);
}

}  // namespace OrvaneGUIToolkit
