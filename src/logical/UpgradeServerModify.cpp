// CUpgradeServer::Modify: the change of nick name, address and port, on the GUI thread.
#include "corvel/Error.h"
#include "foundation/Singleton.h"
#include "logical/DatabaseSession/UpgradeServerDBConn.h"
#include "logical/DatabaseSession/UpgradeServerDBInfo.h"
#include "logical/UpgradeServer.h"
#include "logical/UpgradeServerManager.h"

namespace Tamber {

// Applies a new name and address to a live server, queues a notification for each value that
// changed and rewrites the row once. The address is tested before anything is stored, so a refused
// address leaves the name as it was too.
bool CUpgradeServer::Modify(const std::string& strName, const orvanedesk::ServerInfo& stServerInfo) {
    if (!IsAlive()) {
        Corvel::Error::SetLastError({0, 2});
        return false;
    }
    orvanedesk::ServerInfo stCurrent;
    std::string strCurrentName;
    {
        // Copies are compared instead of the members, so that IsAddressUsed takes the manager's
        // lock without m_mutexInfo being held.
        std::lock_guard<std::mutex> lock(m_mutexInfo);
        stCurrent = m_stServerInfo;
        strCurrentName = m_strName;
    }

    bool bAddressChanged = false;
    if (stCurrent.strAddress != stServerInfo.strAddress || stCurrent.usPort != stServerInfo.usPort) {
        if (Corvel::CSingleton<CUpgradeServerManager>::Instance().IsAddressUsed(stServerInfo, GetGUID())) {
            Corvel::Error::SetLastError({0, 108});
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutexInfo);
            m_stServerInfo = stServerInfo;
        }
        Param stNotification(GetGUID(), orvanedesk::IAbstractUpgradeServerObserver::AddressChanged);
        stNotification.stServerInfo = stServerInfo;
        QueueNotification(stNotification);
        bAddressChanged = true;
    }

    if (strCurrentName != strName) {
        {
            std::lock_guard<std::mutex> lock(m_mutexInfo);
            m_strName = strName;
        }
        Param stNotification(GetGUID(), orvanedesk::IAbstractUpgradeServerObserver::NameChanged);
        stNotification.strName = strName;
        QueueNotification(stNotification);
    } else if (!bAddressChanged) {
        // Neither value differs: nothing is queued or written, and the call still succeeds.
        return true;
    }

    UpgradeServerDBInfo stRow;
    UpgradeServerDBInfo::SetText(stRow.GUID, GetGUID());
    UpgradeServerDBInfo::SetText(stRow.Name, strName);
    UpgradeServerDBInfo::SetText(stRow.LoginAddress, stServerInfo.strAddress);
    stRow.LoginPort = stServerInfo.usPort;
    stRow.AutoAdded = m_bAutoAdded;
    CUpgradeServerDBConn::UpdateUpgradeServer(stRow);
    return true;
}

}  // namespace Tamber
