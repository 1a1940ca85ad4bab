/*
 * Adds a bar with a confirm and a cancel button below the base dialog's content. Both buttons
 * start out wired to accept() and reject(); ReConnect() can send a signal elsewhere instead, and
 * Enter works by clicking the confirm button, so it follows whatever that button is wired to.
 */
#include "guitoolkit/BaseDialogWithBottom.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace OrvaneGUIToolkit {

CBaseDialogWithBottom::CBaseDialogWithBottom(QWidget* pParent) : CBaseDialog(pParent) {
    auto* pBottomBar = new QWidget(this);
    pBottomBar->setObjectName(QStringLiteral("m_pBottomBar"));
    auto* pBottomLayout = new QHBoxLayout(pBottomBar);
    pBottomLayout->setContentsMargins(10, 6, 10, 10);
    pBottomLayout->addStretch();
    m_pBtnConfirm = new QPushButton(tr("OK"), pBottomBar);
    m_pBtnConfirm->setObjectName(QStringLiteral("m_pBtnConfirm"));
    m_pBtnCancel = new QPushButton(tr("Cancel"), pBottomBar);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    // Not QDialog's default buttons: Enter is this dialog's to route.
    for (QPushButton* pButton : {m_pBtnConfirm, m_pBtnCancel}) {
        pButton->setAutoDefault(false);
        pButton->setDefault(false);
        pButton->setMinimumSize(80, 26);
        pBottomLayout->addWidget(pButton);
    }
    GetMainLayout()->addWidget(pBottomBar);

    connect(m_pBtnConfirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

CBaseDialogWithBottom::~CBaseDialogWithBottom() = default;

QPushButton* CBaseDialogWithBottom::GetConfirmBtn() const {
    return m_pBtnConfirm;
}

QPushButton* CBaseDialogWithBottom::GetCancelBtn() const {
    return m_pBtnCancel;
}

void CBaseDialogWithBottom::SetConfirmBtnText(const QString& strText) {
    m_pBtnConfirm->setText(strText);
}

// Replaces this dialog's own handling of a signal. Once the confirm button's clicked() is rewired,
// it no longer calls accept(), so the new receiver has to close the dialog. The old connections
// are gone even when the new one fails and false is returned.
bool CBaseDialogWithBottom::ReConnect(const QObject* pSender, const char* pszSignal,
                                      const QObject* pReceiver, const char* pszMethod,
                                      Qt::ConnectionType eType) {
    QObject::disconnect(pSender, pszSignal, this, nullptr);
    return static_cast<bool>(QObject::connect(pSender, pszSignal, pReceiver, pszMethod, eType));
}

void CBaseDialogWithBottom::keyPressEvent(QKeyEvent* pEvent) {
    const bool bEnter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries KeypadModifier and must count as plain Enter; with Ctrl,
    // Shift or Alt the key goes to the base class, as Escape does.
    const Qt::KeyboardModifiers eOther = pEvent->modifiers() & ~Qt::KeypadModifier;
    if (!bEnter || eOther != Qt::NoModifier) {
        CBaseDialog::keyPressEvent(pEvent);
        return;
    }
    // A hidden confirm button is not clicked, yet the key is still consumed below. A disabled one
    // ignores click().
    if (m_pBtnConfirm->isVisibleTo(this)) {
        m_pBtnConfirm->click();
    }
    pEvent->accept();
}

}  // namespace OrvaneGUIToolkit
