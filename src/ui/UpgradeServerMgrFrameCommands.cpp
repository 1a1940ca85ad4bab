// The page's commands: add, modify, remove, refresh, and the host's settings.
#include <QDialog>
#include <QEvent>
#include <QPixmap>
#include <memory>
#include <new>

#include "corvel/Error.h"
#include "foundation/PluginContext.h"
#include "foundation/ScopedRefPtr.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadCheck.h"
#include "guitoolkit/MutilColumnFilterProxyModel.h"
#include "guitoolkit/ObjectSingleton.h"
#include "guitoolkit/TableView.h"
#include "guitoolkit/UiSingleton.h"
#include "guitoolkit/UnicodeConvert.h"
#include "guitoolkit/WaitWatcher.h"
#include "guitoolkit/WarningDlg.h"
#include "logical/UpgradeServer.h"
#include "logical/UpgradeServerErrors.h"
#include "logical/UpgradeServerManager.h"
#include "orvanedesk/OperationLogStruct.h"
#include "orvanedesk/ServerInfo.h"
#include "quenvale/InformationMgr.h"
#include "quenvale/PublicClientController.h"
#include "ui/AddUpgradeServerDialog.h"
#include "ui/UpgradeServerMgrFrame.h"
#include "ui/UpgradeServerMgrModel.h"

namespace Tamber {

namespace {

const char kBusyAnimation[] = ":/OrvaneDesk/Dialog/Images/Public/Control/Dialog/Loading.gif";

CPublicClientController* Controller() {
    return OrvaneGUIToolkit::CObjectSingleton<CPublicClientController>::Instance();
}

Quenvale::CInformationMgr* InformationMgr() {
    return OrvaneGUIToolkit::CUiSingleton<Quenvale::CInformationMgr>::Instance();
}

void WriteLog(orvanedesk::OperationLogStruct::LogType eLogType, const UpgradeServerLoginParam& stDeviceLoginInfo) {
    // Up to the first zero byte, as the host's narrow texts end there.
    const std::string strName = OrvaneGUIToolkit::ConvertFromUnicode(stDeviceLoginInfo.strName);
    Controller()->WriteUpgradeServerDeviceManageLog(eLogType, std::string(strName.c_str()));
}

}  // namespace

// Qt hands a blocking queued emission over through locks of its own, which thread checkers
// cannot see, and the GUI thread reads the signal's arguments from the worker's stack. So the
// worker hands over inside the emission, after the arguments are laid out (a direct connection
// made before the queued one), and the GUI thread takes over as each queued call arrives,
// before Qt reads them; the slot hands over when it ends and the worker takes over after the
// emission. What the worker put in the record is seen by the slot, and what the slot did is
// seen by the worker's next step.
void CUpgradeServerMgrFrame::HandOver() { m_uiHandOvers.fetch_add(1, std::memory_order_release); }

void CUpgradeServerMgrFrame::TakeOver() { m_uiHandOvers.load(std::memory_order_acquire); }

bool CUpgradeServerMgrFrame::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::MetaCall) {
        TakeOver();
    }
    return QFrame::event(pEvent);
}

QString CUpgradeServerMgrFrame::ErrorLine(const UpgradeServerLoginParam& stDeviceLoginInfo) {
    return stDeviceLoginInfo.strName + ":" + Controller()->GetErrorInfo();
}

void CUpgradeServerMgrFrame::RunBusy(void (CUpgradeServerMgrFrame::*pfnWorker)()) {
    OrvaneGUIToolkit::CUiSingleton<OrvaneGUIToolkit::CWaitWatcher>::Instance()->RunWithChaseDialog(
        this, pfnWorker, this, QString::fromLatin1(kBusyAnimation), tr("Processing..."));
}

QModelIndex CUpgradeServerMgrFrame::SourceIndexOf(const std::string& strGUID) const {
    const QModelIndexList listFound =
        m_pUpgradeServerMgrModel->match(m_pUpgradeServerMgrModel->index(0, 0), CUpgradeServerMgrModel::kGuidRole,
                                        QString::fromStdString(strGUID), 1, Qt::MatchExactly);
    return listFound.isEmpty() ? QModelIndex() : listFound.first();
}

void CUpgradeServerMgrFrame::OnBtnAddClicked() {
    TAMBER_DCHECK_ON_GUI_THREAD();
    // The button's state may be older than the user's rights.
    if (!HasManageRight(Quenvale::NoPrivilegeNotify)) {
        return;
    }
    // Counts the rows that a search hides, too.
    if (m_pUpgradeServerMgrModel->rowCount() >= 1) {
        InformationMgr()->ShowInformationAtScreenRightBottom(tr("Devices number already achieved maximum."), this,
                                                             false, false, false);
        return;
    }
    std::unique_ptr<UpgradeServerLoginParam> pDeviceLoginInfo(new (std::nothrow) UpgradeServerLoginParam());
    if (!pDeviceLoginInfo) {
        return;
    }
    {
        CAddUpgradeServerDialog dialog(this, false, pDeviceLoginInfo.get());
        dialog.SetTitle(tr("Add"));
        dialog.SetConfirmBtnText(tr("Add"));
        if (dialog.exec() == QDialog::Accepted) {
            m_listErrorInfo.clear();
            m_pAddDeviceParam = pDeviceLoginInfo.get();
            RunBusy(&CUpgradeServerMgrFrame::AddDeviceInThread);
            if (!m_listErrorInfo.isEmpty()) {
                InformationMgr()->ShowInformationAtScreenRightBottom(
                    QObject::tr("create device failed!") + " " + m_listErrorInfo.join("\n"), this, false, false, false);
            }
        }
        m_pAddDeviceParam = nullptr;
    }
}

void CUpgradeServerMgrFrame::AddDeviceInThread() {
    TAMBER_DCHECK_OFF_GUI_THREAD();
    if (m_pAddDeviceParam != nullptr) {
        emit SignalAddDevice(m_pAddDeviceParam);
        TakeOver();
    }
}

void CUpgradeServerMgrFrame::OnSignalAddDevice(const LPUpgradeServerLoginParam pDeviceLoginInfo) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    ChangeOne(&CUpgradeServerMgrModel::AddDevice, orvanedesk::OperationLogStruct::UpgradeServerAdded, pDeviceLoginInfo);
}

void CUpgradeServerMgrFrame::ChangeOne(bool (CUpgradeServerMgrModel::*pfnChange)(LPUpgradeServerLoginParam),
                                       orvanedesk::OperationLogStruct::LogType eLogType,
                                       LPUpgradeServerLoginParam pDeviceLoginInfo) {
    // A change that fails without a reason of its own must not show an older one.
    Corvel::Error::SetLastError(Corvel::Error::kNoError);
    if ((m_pUpgradeServerMgrModel->*pfnChange)(pDeviceLoginInfo)) {
        WriteLog(eLogType, *pDeviceLoginInfo);
    } else {
        m_listErrorInfo.append(ErrorLine(*pDeviceLoginInfo));
    }
    HandOver();
}

void CUpgradeServerMgrFrame::OnDoubleClicked(const QModelIndex&) { OnModifyBtnClicked(); }

void CUpgradeServerMgrFrame::OnModifyBtnClicked() {
    TAMBER_DCHECK_ON_GUI_THREAD();
    m_listSelectedRows = SelectedRows();
    // A double click reaches here with any selection, also with none.
    if (m_listSelectedRows.size() != 1) {
        return;
    }
    const QModelIndex miSource = m_pProxyModel->mapToSource(m_listSelectedRows.first());
    if (!miSource.isValid()) {
        return;
    }
    UpgradeServerLoginParam stDeviceLoginInfo;
    if (!m_pUpgradeServerMgrModel->GetDeviceLoginInfo(miSource, &stDeviceLoginInfo)) {
        // Its server is gone; the row follows soon.
        return;
    }
    if (!HasManageRight(Quenvale::NoPrivilegeNotify)) {
        return;
    }
    CAddUpgradeServerDialog dialog(this, true, &stDeviceLoginInfo);
    dialog.SetTitle(tr("Modify"));
    dialog.SetConfirmBtnText(tr("Modify"));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Rows may have come and gone while the dialog was open: the server is found by its GUID
    // again, which the dialog leaves alone.
    Corvel::Error::SetLastError(Corvel::Error::kNoError);
    const QModelIndex miServer = SourceIndexOf(stDeviceLoginInfo.strGUID);
    if (miServer.isValid() && m_pUpgradeServerMgrModel->ModifyDevice(&stDeviceLoginInfo, miServer)) {
        WriteLog(orvanedesk::OperationLogStruct::UpgradeServerModified, stDeviceLoginInfo);
        return;
    }
    // Only a server that is gone fails without a reason.
    if (Corvel::Error::GetLastError() == Corvel::Error::kNoError) {
        Corvel::Error::SetLastError(kErrorNoSuchGuid);
    }
    InformationMgr()->ShowLastErrorInfo(Controller()->GetErrorInfo(), QString(), QObject::tr("Modify device failed!"),
                                        this);
}

void CUpgradeServerMgrFrame::OnDeleteBtnClicked() {
    TAMBER_DCHECK_ON_GUI_THREAD();
    m_listSelectedRows = SelectedRows();
    m_vecDeleteGUIDs.clear();
    for (int iEntry = m_listSelectedRows.size() - 1; iEntry >= 0; --iEntry) {
        const QModelIndex miSource = m_pProxyModel->mapToSource(m_listSelectedRows.at(iEntry));
        m_vecDeleteGUIDs.push_back(miSource.data(CUpgradeServerMgrModel::kGuidRole).toString().toStdString());
    }
    if (m_vecDeleteGUIDs.empty() || !HasManageRight(Quenvale::NoPrivilegeNotify)) {
        return;
    }
    if (OrvaneGUIToolkit::CWarningDlg::CheckMessageInfo(
            tr("Information"), tr("Are you sure you want to delete selected device?"), this, QPixmap()) == 0) {
        return;
    }
    m_listErrorInfo.clear();
    RunBusy(&CUpgradeServerMgrFrame::DeleteDevicesInThread);
    // The row above a single removed one, else the first.
    int iRow = 0;
    if (m_listSelectedRows.size() == 1 && m_listSelectedRows.first().row() != 0) {
        iRow = m_listSelectedRows.first().row() - 1;
    }
    m_ui.m_pTableViewUpgradeServer->setCurrentIndex(m_pProxyModel->index(iRow, 0));
}

void CUpgradeServerMgrFrame::DeleteDevicesInThread() {
    TAMBER_DCHECK_OFF_GUI_THREAD();
    UpgradeServerLoginParam stDeviceLoginInfo;
    for (const std::string& strGUID : m_vecDeleteGUIDs) {
        // A server that is gone meanwhile is still asked for by its own GUID, so its delete
        // fails instead of repeating the previous one.
        stDeviceLoginInfo = UpgradeServerLoginParam();
        stDeviceLoginInfo.strGUID = strGUID;
        m_pUpgradeServerMgrModel->GetDeviceLoginInfo(strGUID, &stDeviceLoginInfo);
        emit SignalDeleteDevice(&stDeviceLoginInfo);
        TakeOver();
    }
}

void CUpgradeServerMgrFrame::OnSignalDeleteDevice(const LPUpgradeServerLoginParam pDeviceLoginInfo) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    ChangeOne(&CUpgradeServerMgrModel::DeleteDevice, orvanedesk::OperationLogStruct::UpgradeServerDeleted,
              pDeviceLoginInfo);
}

// Every click on a row, whatever part of it.
void CUpgradeServerMgrFrame::OnSignalRefresh(const QModelIndex& miIndex) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    if (!miIndex.isValid()) {
        return;
    }
    const QModelIndex miSource = m_pProxyModel->mapToSource(m_pProxyModel->index(miIndex.row(), 0, miIndex.parent()));
    if (miSource.isValid()) {
        m_pUpgradeServerMgrModel->RefreshDevice(miSource);
    }
}

// Servers added by hand keep their port; every server follows the switch. A new port leaves
// the present connection alone.
void CUpgradeServerMgrFrame::OnUpgradeServerConfigChanged() {
    TAMBER_DCHECK_ON_GUI_THREAD();
    const CPluginContext& context = Corvel::CSingleton<CPluginContext>::Instance();
    const bool bEnabled = context.IsUpgradeServerEnabled();
    const uint16_t usLocalPort = context.GetLocalUpgradeServerPort();
    std::vector<Corvel::CScopedRefPtr<CUpgradeServer>> vecServers;
    Corvel::CSingleton<CUpgradeServerManager>::Instance().GetAllUpgradeServers(vecServers);
    for (const Corvel::CScopedRefPtr<CUpgradeServer>& pServer : vecServers) {
        if (pServer->IsAutoAdded() && pServer->GetPort() != usLocalPort) {
            orvanedesk::ServerInfo stServerInfo;
            stServerInfo.strAddress = pServer->GetAddress();
            stServerInfo.usPort = usLocalPort;
            pServer->Modify(pServer->GetName(), stServerInfo);
        }
        if (pServer->IsEnabled() != bEnabled) {
            pServer->SetEnable(bEnabled);
        }
    }
}

}  // namespace Tamber
