#include "quenvale/PublicClientController.h"

#include "corvel/Error.h"
#include "quenvale/LastErrorCodes.h"

namespace {

QString ErrorText(const Corvel::Error::ErrorCode& stError) {
    if (stError.iModule == Quenvale::kModulePlugin) {
        switch (stError.iCode) {
        case Corvel::Error::kNoError.iCode:
            return CPublicClientController::tr("No error.");
        case Quenvale::kErrorDeletedOrOpen.iCode:
            return CPublicClientController::tr("The upgrade server has been deleted, or its connection is already open.");
        case Quenvale::kErrorNoSuchGuid.iCode:
            return CPublicClientController::tr("No upgrade server has this GUID.");
        case Quenvale::kErrorEndpointTaken.iCode:
            return CPublicClientController::tr("Another upgrade server already has this address and port.");
        case Quenvale::kErrorServerLimit.iCode:
            return CPublicClientController::tr("No more upgrade servers can be added: two exist already.");
        case Quenvale::kErrorDisabled.iCode:
            return CPublicClientController::tr("The upgrade server function is switched off.");
        case Quenvale::kErrorDatabaseWrite.iCode:
            return CPublicClientController::tr("The upgrade server could not be saved in the database; nothing was changed.");
        default:
            break;
        }
    } else if (stError.iModule == Quenvale::kModuleTransport) {
        if (stError == Quenvale::kErrorNotConnected) {
            return CPublicClientController::tr("The upgrade server is not connected.");
        }
        return CPublicClientController::tr("The network connection failed (error %1).").arg(stError.iCode);
    }
    return CPublicClientController::tr("Unknown error (module %1, code %2).").arg(stError.iModule).arg(stError.iCode);
}

}  // namespace

CPublicClientController::CPublicClientController() = default;

CPublicClientController::~CPublicClientController() = default;

bool CPublicClientController::CheckOtherOperRight(UserPermission::Type eRight, QWidget* pWidget,
                                                  Quenvale::ShowNoPrivilegeWay eWay) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only denials are stored, so a right that SetOperRight never touched counts as granted.
    const bool bGranted = m_setDeniedRights.count(eRight) == 0;
    // Without a screen of its own the host only keeps the check; the record tells how a
    // missing right was to be shown.
    m_vecRightChecks.push_back({eRight, pWidget, eWay, bGranted});
    return bGranted;
}

void CPublicClientController::WriteUpgradeServerDeviceManageLog(orvanedesk::OperationLogStruct::LogType eLogType,
                                                                const std::string& strNickName) {
    // The entry is filled before the lock is taken, which keeps the locked part down to the
    // append.
    orvanedesk::OperationLogStruct stEntry;
    stEntry.eLogType = eLogType;
    stEntry.strContent = strNickName;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecOperationLog.push_back(stEntry);
}

QString CPublicClientController::GetErrorInfo() { return ErrorText(Corvel::Error::GetLastError()); }

// Holding a right means being absent from the denied set. Repeating a call with the same value
// changes nothing.
void CPublicClientController::SetOperRight(UserPermission::Type eRight, bool bHeld) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bHeld) {
        m_setDeniedRights.erase(eRight);
    } else {
        m_setDeniedRights.insert(eRight);
    }
}

std::vector<CPublicClientController::RightCheck> CPublicClientController::GetRightChecks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecRightChecks;
}

std::vector<orvanedesk::OperationLogStruct> CPublicClientController::GetOperationLog() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecOperationLog;
}

// Clears the check record and the log together under one lock. Denied rights are settings, not
// records, and stay in force.
void CPublicClientController::ClearRecords() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecRightChecks.clear();
    m_vecOperationLog.clear();
}

template <>
CPublicClientController* OrvaneGUIToolkit::CObjectSingleton<CPublicClientController>::Instance() {
    // Never destroyed: plug-ins may still reach it while the process's statics go.
    static CPublicClientController* const s_pController = new CPublicClientController();
    return s_pController;
}
