/*
 * Shows an animation and a text while work goes on elsewhere. The wait normally ends through
 * OnStopChaseByAccept(), which may run before exec() does; m_bStopped carries that fact over, so
 * the dialog is not opened for work already finished.
 */
#include "guitoolkit/ChaseDialog.h"

#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

namespace OrvaneGUIToolkit {

CChaseDialog::CChaseDialog(QWidget* pParent, const QString& strAnimation,
                           const QString& strText, bool bCancelable)
    : QDialog(pParent, Qt::Dialog | Qt::FramelessWindowHint), m_bCancelable(bCancelable) {
    setModal(true);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(24, 16, 24, 16);
    auto* pLabelAnimation = new QLabel(this);
    pLabelAnimation->setObjectName(QStringLiteral("m_pLabelAnimation"));
    pLabelAnimation->setAlignment(Qt::AlignCenter);
    m_pMovie = new QMovie(strAnimation, QByteArray(), this);
    pLabelAnimation->setMovie(m_pMovie);
    auto* pLabelText = new QLabel(strText, this);
    pLabelText->setObjectName(QStringLiteral("m_pLabelText"));
    pLabelText->setAlignment(Qt::AlignCenter);
    pLayout->addWidget(pLabelAnimation);
    pLayout->addWidget(pLabelText);
    // A missing animation leaves an empty label; the text still shows.
    if (m_pMovie->isValid()) {
        m_pMovie->start();
    }
}

CChaseDialog::~CChaseDialog() = default;

int CChaseDialog::exec() {
    // Without this check a stop that came first would be lost, and a non-cancelable dialog would
    // stay open with nothing left to close it.
    if (m_bStopped) {
        return result();
    }
    return QDialog::exec();
}

void CChaseDialog::reject() {
    // Escape and closing the window both come here.
    if (m_bCancelable) {
        QDialog::reject();
    }
}

void CChaseDialog::OnStopChaseByAccept() {
    // Set before accept(), which has no event loop to end if exec() has not started.
    m_bStopped = true;
    m_pMovie->stop();
    accept();
}

}  // namespace OrvaneGUIToolkit
