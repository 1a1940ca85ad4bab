#include "logical/UpgradeServerManager.h"

#include <boost/thread/locks.hpp>
#include <new>

#include "corvel/Error.h"
#include "corvel/GuidUtil.h"
#include "corvel/MessageLoopForNotify.h"
#include "foundation/PluginContext.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadCheck.h"
#include "logical/DHHelperInitTask.h"
#include "logical/DatabaseSession/UpgradeServerDBConn.h"
#include "logical/DatabaseSession/UpgradeServerDBInfo.h"
#include "logical/DestroyEntityTask.h"

namespace Tamber {

namespace {

const char* const kLocalServerAddress = "127.0.0.1";

CPluginContext& PluginContext() { return Corvel::CSingleton<CPluginContext>::Instance(); }

}  // namespace

CUpgradeServerManager::CUpgradeServerManager()
    : Corvel::CObserverableWrap<CUpgradeServerManager, orvanedesk::IAbstractUpgradeServerManagerObserver>(this),
      m_bInit(false) {}

// Takes no lock for the map, so no other thread may still be calling the manager by now.
CUpgradeServerManager::~CUpgradeServerManager() {
    RevokeAll();
    ReleaseServers(m_mapUpgradeServer);
}

void CUpgradeServerManager::ReleaseServers(ServerMap& mapServers) {
    for (auto& entry : mapServers) {
        entry.second->EndKeyWaits();
        entry.second->StopClientEvents();
    }
    mapServers.clear();
}

void CUpgradeServerManager::Init() {
    if (m_bInit.load()) {
        return;
    }
    details::CDHHelperInitTask* pDHTask = new (std::nothrow) details::CDHHelperInitTask();
    if (pDHTask != nullptr) {
        Corvel::CSingleton<CPluginWorkThread>::Instance().PostTask(pDHTask);
    }

    std::vector<UpgradeServerDBInfo> vecRows;
    // Rows that cannot be servers are not loaded but still count: the local server is added
    // only to a table that holds no row at all.
    size_t nStoredRows = 0;
    const bool bServersRead = CUpgradeServerDBConn::QueryAllUpgradeServers(vecRows, nStoredRows);
    const uint16_t usLocalPort = PluginContext().GetLocalUpgradeServerPort();
    for (UpgradeServerDBInfo& stRow : vecRows) {
        if (stRow.AutoAdded && stRow.LoginPort != usLocalPort) {
            stRow.LoginPort = usLocalPort;
            CUpgradeServerDBConn::UpdateUpgradeServer(stRow);
        }
    }
    bool bLocalServerRemoved = false;
    const bool bFlagRead = CUpgradeServerDBConn::QueryLocalUpgradeServerBeRemoved(bLocalServerRemoved);
    const bool bEnabled = PluginContext().IsUpgradeServerEnabled();

    if (nStoredRows == 0) {
        // A read that failed (logged) says nothing of what is stored: the local server may be
        // in the table already, or removed by the user, so it is not added on a guess.
        if (bServersRead && bFlagRead && !bLocalServerRemoved) {
            orvanedesk::ServerInfo stLocal;
            stLocal.strAddress = kLocalServerAddress;
            stLocal.usPort = usLocalPort;
            AddUpgradeServer(kLocalServerAddress, stLocal, true);
        }
    } else {
        for (const UpgradeServerDBInfo& stRow : vecRows) {
            orvanedesk::ServerInfo stServerInfo;
            stServerInfo.strAddress = stRow.LoginAddress;
            stServerInfo.usPort = stRow.LoginPort;
            ServerRef pServer(new (std::nothrow) CUpgradeServer(stRow.GUID, stRow.Name, stServerInfo, stRow.AutoAdded, bEnabled));
            if (!pServer) {
                continue;
            }
            boost::unique_lock<boost::shared_mutex> lock(m_mutexUpgradeServer);
            // A GUID stored twice keeps the first server.
            m_mapUpgradeServer.emplace(pServer->GetGUID(), pServer);
        }
    }
    m_bInit.store(true);
}

void CUpgradeServerManager::Uninit() {
    if (!m_bInit.load()) {
        return;
    }
    ServerMap mapServers;
    {
        boost::unique_lock<boost::shared_mutex> lock(m_mutexUpgradeServer);
        // The map is emptied by a swap under the lock, and the servers are detached and released
        // after it, so that no server is destroyed while the mutex is held.
        mapServers.swap(m_mapUpgradeServer);
    }
    ReleaseServers(mapServers);
    m_bInit.store(false);
}

void CUpgradeServerManager::EndKeyWaits() {
    std::vector<ServerRef> vecServers;
    GetAllUpgradeServers(vecServers);
    for (const ServerRef& pServer : vecServers) {
        pServer->EndKeyWaits();
    }
}

CUpgradeServerManager::ServerRef CUpgradeServerManager::AddUpgradeServer(const std::string& strName,
                                                                         const orvanedesk::ServerInfo& stServerInfo,
                                                                         bool bAutoAdded) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    if (static_cast<size_t>(GetUpgradeServerCount()) >= kMaxServers) {
        Corvel::Error::SetLastError(kErrorServerLimit);
        return ServerRef();
    }
    if (IsAddressUsed(stServerInfo, std::string())) {
        Corvel::Error::SetLastError(kErrorEndpointTaken);
        return ServerRef();
    }
    const std::string strGUID = Corvel::GuidUtil::CreateGuid();
    UpgradeServerDBInfo stRow;
    UpgradeServerDBInfo::SetText(stRow.GUID, strGUID);
    UpgradeServerDBInfo::SetText(stRow.Name, strName);
    UpgradeServerDBInfo::SetText(stRow.LoginAddress, stServerInfo.strAddress);
    stRow.LoginPort = stServerInfo.usPort;
    stRow.AutoAdded = bAutoAdded;
    const bool bEnabled = PluginContext().IsUpgradeServerEnabled();

    ServerRef pServer(new (std::nothrow) CUpgradeServer(strGUID, strName, stServerInfo, bAutoAdded, bEnabled));
    if (!pServer) {
        return ServerRef();
    }
    // Into the map only once its row is stored: a server whose row is not in the file would be
    // gone at the next start, so no thread may see it.
    if (!StoreNewRow(stRow)) {
        Corvel::Error::SetLastError(kErrorDatabaseWrite);
        return ServerRef();
    }
    {
        boost::unique_lock<boost::shared_mutex> lock(m_mutexUpgradeServer);
        m_mapUpgradeServer.emplace(strGUID, pServer);
    }
    AsyncNotifyObservers(Param(orvanedesk::IAbstractUpgradeServerManagerObserver::ServerAdded, strGUID));
    return pServer;
}

bool CUpgradeServerManager::StoreNewRow(const UpgradeServerDBInfo& stRow) {
    if (!CUpgradeServerDBConn::BeginTransaction()) {
        return false;
    }
    if (!CUpgradeServerDBConn::InsertUpgradeServer(stRow)) {
        CUpgradeServerDBConn::RollbackTransaction();
        return false;
    }
    // A commit that fails is rolled back.
    return CUpgradeServerDBConn::CommitTransaction();
}

bool CUpgradeServerManager::DeleteUpgradeServer(const std::string& strGUID) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    CUpgradeServerDBConn::BeginTransaction();
    bool bAutoAdded = false;
    // Released after the lock: a server that goes with it must not be destroyed under the lock.
    ServerRef pDeleted;
    {
        boost::unique_lock<boost::shared_mutex> lock(m_mutexUpgradeServer);
        auto it = m_mapUpgradeServer.find(strGUID);
        if (it == m_mapUpgradeServer.end()) {
            Corvel::Error::SetLastError(kErrorNoSuchGuid);
            lock.unlock();
            CUpgradeServerDBConn::CommitTransaction();
            return false;
        }
        pDeleted = it->second;
        bAutoAdded = pDeleted->IsAutoAdded();
        pDeleted->Disconnect();
        CDestroyEntityTask* pTask = new (std::nothrow) CDestroyEntityTask(Corvel::CScopedRefPtr<CEntity>(pDeleted.get()));
        if (pTask == nullptr) {
            pDeleted->Invalidate();  // gone at once all the same
        }
        if (pTask == nullptr || !Corvel::CSingleton<Corvel::CMessageLoopForNotify>::Instance().PostDelayTask(pTask)) {
            // Destroyed on this thread then, so no event of its client may be on its way to it.
            pDeleted->StopClientEvents();
        }
        m_mapUpgradeServer.erase(it);
    }
    pDeleted = nullptr;

    CUpgradeServerDBConn::DeleteUpgradeServer(strGUID);
    if (bAutoAdded) {
        CUpgradeServerDBConn::SaveLocalUpgradeServerBeRemoved(true);
    }
    AsyncNotifyObservers(Param(orvanedesk::IAbstractUpgradeServerManagerObserver::ServerDeleted, strGUID));
    CUpgradeServerDBConn::CommitTransaction();
    return true;
}

bool CUpgradeServerManager::IsAddressUsed(const orvanedesk::ServerInfo& stServerInfo, const std::string& strExceptGUID) {
    boost::shared_lock<boost::shared_mutex> lock(m_mutexUpgradeServer);
    for (const auto& entry : m_mapUpgradeServer) {
        if (entry.first != strExceptGUID && entry.second->GetAddress() == stServerInfo.strAddress &&
            entry.second->GetPort() == stServerInfo.usPort) {
            return true;
        }
    }
    return false;
}

CUpgradeServerManager::ServerRef CUpgradeServerManager::GetUpgradeServer(const std::string& strGUID) {
    boost::shared_lock<boost::shared_mutex> lock(m_mutexUpgradeServer);
    auto it = m_mapUpgradeServer.find(strGUID);
    // The reference is copied while the lock is held, so a delete on another thread cannot destroy
    // the server in between. An unknown GUID gives an empty reference.
    return it != m_mapUpgradeServer.end() ? it->second : ServerRef();
}

bool CUpgradeServerManager::GetAllUpgradeServers(std::vector<ServerRef>& vecServers) {
    vecServers.clear();
    boost::shared_lock<boost::shared_mutex> lock(m_mutexUpgradeServer);
    vecServers.reserve(m_mapUpgradeServer.size());
    for (const auto& entry : m_mapUpgradeServer) {
        vecServers.push_back(entry.second);
    }
    return true;
}

int32_t CUpgradeServerManager::GetUpgradeServerCount() {
    boost::shared_lock<boost::shared_mutex> lock(m_mutexUpgradeServer);
    return static_cast<int32_t>(m_mapUpgradeServer.size());
}

bool CUpgradeServerManager::IsInit() const { return m_bInit.load(); }

void CUpgradeServerManager::NotifyObservers(const Param& stParam) {
    TAMBER_DCHECK_ON_NOTIFY_LOOP();
    GetObserverList().NotifyCopy(&orvanedesk::IAbstractUpgradeServerManagerObserver::UpdateUpgradeServerManagerState,
                                 stParam);
}

}  // namespace Tamber
