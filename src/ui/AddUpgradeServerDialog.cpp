#include "ui/AddUpgradeServerDialog.h"

#include <QPushButton>

#include "foundation/ThreadCheck.h"
#include "guitoolkit/IntValidator.h"
#include "guitoolkit/LineEdit.h"
#include "guitoolkit/ParseIp.h"
#include "guitoolkit/RegExpValidator.h"
#include "guitoolkit/ToolTip.h"
#include "guitoolkit/ValidateLineEdit.h"

namespace Tamber {

namespace {

const int kPortMaxDigits = 5;

}  // namespace

CAddUpgradeServerDialog::CAddUpgradeServerDialog(QWidget* pParent, bool bModify,
                                                 LPUpgradeServerLoginParam pDeviceLoginInfo)
    : OrvaneGUIToolkit::CBaseDialogWithBottom(pParent), m_pDeviceLoginInfo(pDeviceLoginInfo) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    GetCloseBtn()->setVisible(true);
    m_ui.setupUi(GetSetUpUiWidget());
    InitUi();
    if (bModify) {
        m_ui.m_pLineEditName->setText(m_pDeviceLoginInfo->strName);
        m_ui.m_pIpLEdit->setText(m_pDeviceLoginInfo->strAddress);
        m_ui.m_pPortLEdit->setText(QString::number(m_pDeviceLoginInfo->usPort));
    }
    // The confirm button checks the fields instead of accepting at once; Enter follows it.
    ReConnect(GetConfirmBtn(), SIGNAL(clicked()), this, SLOT(OnAddDevice()));
    resize(460, 220);
}

CAddUpgradeServerDialog::~CAddUpgradeServerDialog() = default;

void CAddUpgradeServerDialog::InitUi() {
    m_ui.m_pPortLEdit->setMaxLength(kPortMaxDigits);
    m_ui.m_pPortLEdit->setValidator(new OrvaneGUIToolkit::CIntValidator(1, 65535, this));
    m_ui.m_pPortLEdit->setToolTip(tr("Port No. ranges from 1 to 65535."));
    m_ui.m_pIpLEdit->setValidator(
        new OrvaneGUIToolkit::CRegExpValidator(OrvaneGUIToolkit::CRegExpValidator::RULE_ADDRESS, this));
    m_ui.m_pLineEditName->setValidator(
        new OrvaneGUIToolkit::CRegExpValidator(OrvaneGUIToolkit::CRegExpValidator::RULE_NAME, this));
    m_ui.m_pLineEditName->setFocus();
}

void CAddUpgradeServerDialog::OnAddDevice() {
    TAMBER_DCHECK_ON_GUI_THREAD();
    // The record takes what was entered before any check, so a failed confirmation leaves it
    // holding those values.
    m_pDeviceLoginInfo->strName = m_ui.m_pLineEditName->text().trimmed();
    m_pDeviceLoginInfo->strAddress = m_ui.m_pIpLEdit->text().trimmed();
    bool bNumber = false;
    const ushort usPort = m_ui.m_pPortLEdit->text().trimmed().toUShort(&bNumber, 10);
    m_pDeviceLoginInfo->usPort = bNumber ? usPort : 0;

    if (m_pDeviceLoginInfo->strName.isEmpty()) {
        FailAt(m_ui.m_pLineEditName, tr("Nick name cannot be empty."));
    } else if (m_pDeviceLoginInfo->strAddress.isEmpty()) {
        FailAt(m_ui.m_pIpLEdit, tr("Address cannot be empty."));
    } else if (!OrvaneGUIToolkit::ParseIp4(m_pDeviceLoginInfo->strAddress) &&
               !OrvaneGUIToolkit::ParseIpv6(m_pDeviceLoginInfo->strAddress)) {
        FailAt(m_ui.m_pIpLEdit, tr("IP Address not correct."));
    } else if (m_pDeviceLoginInfo->usPort == 0) {
        FailAt(m_ui.m_pPortLEdit, tr("Port No. ranges from 1 to 65535."));
    } else {
        accept();
    }
}

void CAddUpgradeServerDialog::FailAt(QWidget* pEdit, const QString& strMessage) {
    pEdit->setFocus();
    // The tip is placed in screen coordinates, at the top left corner of the field.
    OrvaneGUIToolkit::CToolTip::ShowText(pEdit->mapToGlobal(QPoint(0, 0)), strMessage, nullptr);
}

}  // namespace Tamber
