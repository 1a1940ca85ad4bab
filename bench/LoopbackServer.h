#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <set>
#include <mutex>
#include <thread>

namespace TamberBench {

// An upgrade server in the benchmark's own process, on a free loopback port: it accepts
// WebSocket connections, answers each key request with a key pair of its own, and otherwise
// only counts the messages it receives and their bytes. Each connection has a thread of its
// own and reads into a buffer made large enough beforehand, so that receiving allocates
// nothing while a benchmark measures the heap.
class CLoopbackServer {
public:
    CLoopbackServer();
    ~CLoopbackServer();
    CLoopbackServer(const CLoopbackServer&) = delete;
    CLoopbackServer& operator=(const CLoopbackServer&) = delete;

    uint16_t Port() const { return m_usPort; }

    // Messages and bytes received so far, key requests left out.
    size_t Messages() const;
    size_t Bytes() const;
    // The bytes of the largest message received so far.
    size_t LargestMessage() const;
    // Waits until at least nMessages have been received; false after 30 s.
    bool WaitForMessages(size_t nMessages) const;

private:
    void Accept();
    void Serve(boost::asio::ip::tcp::socket socket);
    void Exchange(boost::beast::websocket::stream<boost::asio::ip::tcp::socket>& ws);
    void Count(size_t nBytes);

    boost::asio::io_context m_ioc;
    boost::asio::ip::tcp::acceptor m_acceptor;
    uint16_t m_usPort = 0;
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    size_t m_nMessages = 0;
    size_t m_nBytes = 0;
    size_t m_nLargest = 0;
    bool m_bStopping = false;
    std::list<std::thread> m_listConnections;
    // Sockets of the connections being served, shut at the end so that no read waits on.
    std::set<int> m_setOpenSockets;
};

}  // namespace TamberBench
