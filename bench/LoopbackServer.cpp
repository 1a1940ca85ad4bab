/*
 * Runs a WebSocket server on threads inside the process and tallies what it receives. One thread
 * accepts connections and starts a thread for each, which does the handshake and then reads until
 * an error ends it. Key requests are answered; other messages go into totals that one mutex guards
 * and a condition variable announces. The destructor ends the accepting first, then shuts the open
 * sockets and joins their threads.
 */
#include "LoopbackServer.h"

#include <algorithm>

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <string>
#include <sys/socket.h>

#include "FakeServerPeer.h"

namespace TamberBench {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

// Room for the largest device list: receiving then never grows the buffer.
constexpr size_t kReceiveBufferBytes = 4u * 1024u * 1024u;
constexpr size_t kMaxMessageBytes = 64u * 1024u * 1024u;
// Key requests are small; device lists never are, so they are not searched.
constexpr size_t kKeyRequestMaxBytes = 16u * 1024u;

}  // namespace

CLoopbackServer::CLoopbackServer() : m_acceptor(m_ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    m_usPort = m_acceptor.local_endpoint().port();
    m_acceptThread = std::thread([this] { Accept(); });
}

CLoopbackServer::~CLoopbackServer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before the waking connection is made: otherwise Accept could take that connection
        // for a client and go back to waiting, and the join below would not return.
        m_bStopping = true;
    }
    // A connection of its own wakes the accepting thread, which then sees the stop.
    boost::system::error_code ec;
    tcp::socket wake(m_ioc);
    wake.connect(m_acceptor.local_endpoint(), ec);
    m_acceptThread.join();
    m_acceptor.close(ec);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int iSocket : m_setOpenSockets) {
            ::shutdown(iSocket, SHUT_RDWR);
        }
    }
    // Joined without the mutex, because a thread leaving Serve takes it to remove its socket. The
    // list no longer changes here, as only the accepting thread adds to it.
    for (std::thread& thread : m_listConnections) {
        thread.join();
    }
}

size_t CLoopbackServer::Messages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nMessages;
}

size_t CLoopbackServer::LargestMessage() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nLargest;
}

size_t CLoopbackServer::Bytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nBytes;
}

bool CLoopbackServer::WaitForMessages(size_t nMessages) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The total runs from the server's construction, so messages that arrived before the call
    // count, and a total already reached returns at once.
    return m_cv.wait_for(lock, std::chrono::seconds(30), [&] { return m_nMessages >= nMessages; });
}

void CLoopbackServer::Accept() {
    for (;;) {
        boost::system::error_code ec;
        tcp::socket socket(m_ioc);
        m_acceptor.accept(socket, ec);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ec || m_bStopping) {
            return;
        }
        m_listConnections.emplace_back([this, s = std::move(socket)]() mutable { Serve(std::move(s)); });
    }
}

void CLoopbackServer::Serve(tcp::socket socket) {
    const int iSocket = socket.native_handle();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_setOpenSockets.insert(iSocket);
    }
    websocket::stream<tcp::socket> ws(std::move(socket));
    Exchange(ws);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removed while ws still holds the socket open: once it is closed, the system may reuse the
    // number, and the destructor would then shut a descriptor that belongs to something else.
    m_setOpenSockets.erase(iSocket);
}

void CLoopbackServer::Exchange(websocket::stream<tcp::socket>& ws) {
    boost::system::error_code ec;
    ws.read_message_max(kMaxMessageBytes);
    ws.accept(ec);
    if (ec) {
        return;
    }
    ws.text(true);
    TamberTest::CFakeServerPeer peer;
    beast::flat_buffer buffer;
    buffer.reserve(kReceiveBufferBytes);
    for (;;) {
        const size_t nBytes = ws.read(buffer, ec);
        if (ec) {
            return;
        }
        if (nBytes <= kKeyRequestMaxBytes) {
            const std::string strText = beast::buffers_to_string(buffer.data());
            if (strText.find("EXCHANGE_PUBLICKEY") != std::string::npos) {
                const std::string strAnswer = peer.AnswerKeyRequest(strText);
                ws.write(net::buffer(strAnswer), ec);
                // Each read appends to the buffer, so a message is dropped before the next one;
                // consume keeps the reserved room.
                buffer.consume(buffer.size());
                if (ec) {
                    return;
                }
                continue;
            }
        }
        buffer.consume(buffer.size());
        Count(nBytes);
    }
}

void CLoopbackServer::Count(size_t nBytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nMessages;
        m_nBytes += nBytes;
        m_nLargest = std::max(m_nLargest, nBytes);
    }
    m_cv.notify_all();
}

}  // namespace TamberBench
