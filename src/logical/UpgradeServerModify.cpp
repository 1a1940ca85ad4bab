// CUpgradeServer::Modify: the change of nick name, address and port, on the GUI thread.
#include "corvel/Error.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadCheck.h"
#include "logical/DatabaseSession/UpgradeServerDBConn.h"
#include "logical/DatabaseSession/UpgradeServerDBInfo.h"
#include "logical/UpgradeServer.h"
#include "logical/UpgradeServerManager.h"

namespace Tamber {

bool CUpgradeServer::Modify(const std::string& strName, const orvanedesk::ServerInfo& stServerInfo) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    if (!IsAlive()) {
        Corvel::Error::SetLastError(kErrorDeletedOrOpen);
        return false;
    }
    orvanedesk::ServerInfo stCurrent;
    std::string strCurrentName;
    {
        std::lock_guard<std::mutex> lock(m_mutexInfo);
        stCurrent = m_stServerInfo;
        strCurrentName = m_strName;
    }

    const bool bAddressChanged =
        stCurrent.strAddress != stServerInfo.strAddress || stCurrent.usPort != stServerInfo.usPort;
    const bool bNameChanged = strCurrentName != strName;
    if (bAddressChanged && Corvel::CSingleton<CUpgradeServerManager>::Instance().IsAddressUsed(stServerInfo, GetGUID())) {
        Corvel::Error::SetLastError(kErrorEndpointTaken);
        return false;
    }
    if (!bAddressChanged && !bNameChanged) {
        return true;
    }

    // The row first: a change the file does not hold would be undone at the next start, so
    // the server keeps what it had when the row cannot be written.
    UpgradeServerDBInfo stRow;
    UpgradeServerDBInfo::SetText(stRow.GUID, GetGUID());
    UpgradeServerDBInfo::SetText(stRow.Name, strName);
    UpgradeServerDBInfo::SetText(stRow.LoginAddress, stServerInfo.strAddress);
    stRow.LoginPort = stServerInfo.usPort;
    stRow.AutoAdded = m_bAutoAdded;
    if (!CUpgradeServerDBConn::UpdateUpgradeServer(stRow)) {
        Corvel::Error::SetLastError(kErrorDatabaseWrite);
        return false;
    }

    if (bAddressChanged) {
        {
            std::lock_guard<std::mutex> lock(m_mutexInfo);
            m_stServerInfo = stServerInfo;
        }
        Param stNotification(GetGUID(), orvanedesk::IAbstractUpgradeServerObserver::AddressChanged);
        stNotification.stServerInfo = stServerInfo;
        QueueNotification(stNotification);
    }
    if (bNameChanged) {
        {
            std::lock_guard<std::mutex> lock(m_mutexInfo);
            m_strName = strName;
        }
        Param stNotification(GetGUID(), orvanedesk::IAbstractUpgradeServerObserver::NameChanged);
        stNotification.strName = strName;
        QueueNotification(stNotification);
    }
    return true;
}

}  // namespace Tamber
