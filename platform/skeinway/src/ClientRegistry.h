#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "ClientConnection.h"

namespace skeinway {
namespace detail {

// The library's one I/O thread and its table of live handles. Its lock is never held while a
// callback runs.
class CClientRegistry {
public:
    static CClientRegistry& Instance();

    CClientRegistry(const CClientRegistry&) = delete;
    CClientRegistry& operator=(const CClientRegistry&) = delete;

    // The new handle, or -1 with iError set.
    int32_t Create(WebSocketUrl stUrl, const ConnectionSettings& stSettings,
                   NET_WEBSOCKETCLIENT_CALLBACK pfnCallback, void* pUser, int32_t& iError);
    std::shared_ptr<CClientConnection> Find(int32_t iHandle);
    // Takes the handle out of the table; null when it is not there.
    std::shared_ptr<CClientConnection> Remove(int32_t iHandle);

private:
    CClientRegistry();
    // At unload: no callback runs after this, and the I/O thread is joined.
    ~CClientRegistry();

    boost::asio::io_context m_ioc;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    std::mutex m_mtx;
    std::map<int32_t, std::shared_ptr<CClientConnection>> m_mapClients;
    int32_t m_iLastHandle = 0;
    std::thread m_thread;
};

}  // namespace detail
}  // namespace skeinway
