/*
 * Numbers connections, keeps them in a table by handle and runs their shared io_context on one
 * thread. Create, Find and Remove hold the mutex just for the table work. They hand out shared
 * pointers or handles, so a connection in use on one thread outlives its removal by another.
 */
#include "ClientRegistry.h"

#include <limits>
#include <new>
#include <utility>

#include "skeinway/NetUtils.h"

namespace skeinway {
namespace detail {

CClientRegistry& CClientRegistry::Instance() {
    static CClientRegistry s_registry;
    return s_registry;
}

CClientRegistry::CClientRegistry()
    : m_work(boost::asio::make_work_guard(m_ioc)), m_thread([this] {
          // A callback that throws must not take the other handles' thread down.
          for (;;) {
              // The work guard keeps run() from returning while nothing is pending. After an
              // exception run() may be called again without a restart.
              try {
                  m_ioc.run();
                  return;
              } catch (...) {
              }
          }
      }) {}

CClientRegistry::~CClientRegistry() {
    std::map<int32_t, std::shared_ptr<CClientConnection>> mapClients;
    {
        // Emptied under the lock but destroyed outside it: Destroy waits for a running callback,
        // which may itself need this mutex.
        std::lock_guard<std::mutex> lock(m_mtx);
        mapClients.swap(m_mapClients);
    }
    for (auto& entry : mapClients) entry.second->Destroy();
    m_work.reset();
    m_ioc.stop();
    m_thread.join();
}

int32_t CClientRegistry::Create(WebSocketUrl stUrl, const ConnectionSettings& stSettings,
                                NET_WEBSOCKETCLIENT_CALLBACK pfnCallback, void* pUser, int32_t& iError) {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_iLastHandle == std::numeric_limits<int32_t>::max()) {
        iError = NET_ERR_NO_RESOURCE;
        return -1;
    }
    try {
        // Handles start at 1 and are not reused, so a stale one cannot reach a newer connection.
        // The counter moves only after the insert, so a failed allocation uses up no number.
        const int32_t iHandle = m_iLastHandle + 1;
        auto pConnection = std::make_shared<CClientConnection>(m_ioc, iHandle, std::move(stUrl),
                                                               stSettings, pfnCallback, pUser);
        m_mapClients.emplace(iHandle, std::move(pConnection));
        m_iLastHandle = iHandle;
        return iHandle;
    } catch (const std::bad_alloc&) {
        iError = NET_ERR_NO_RESOURCE;
        return -1;
    }
}

std::shared_ptr<CClientConnection> CClientRegistry::Find(int32_t iHandle) {
    std::lock_guard<std::mutex> lock(m_mtx);
    auto it = m_mapClients.find(iHandle);
    return it == m_mapClients.end() ? nullptr : it->second;
}

std::shared_ptr<CClientConnection> CClientRegistry::Remove(int32_t iHandle) {
    std::lock_guard<std::mutex> lock(m_mtx);
    auto it = m_mapClients.find(iHandle);
    if (it == m_mapClients.end()) return nullptr;
    std::shared_ptr<CClientConnection> pConnection = std::move(it->second);
    m_mapClients.erase(it);
    return pConnection;
}

}  // namespace detail
}  // namespace skeinway
