#pragma once

#include <atomic>
#include <condition_variable>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "TcpStream.h"
#include "WebSocketUrl.h"
#include "skeinway/NetWebSocketClient.h"

namespace skeinway {
namespace detail {

struct ConnectionSettings {
    bool bAutoReconnect = true;
    bool bAckTexts = false;
    std::chrono::milliseconds keepAlive{30000};
    std::chrono::milliseconds handshakeTimeout{2000};
    std::chrono::milliseconds reconnectInterval{3000};
    std::chrono::milliseconds connectTimeout{5000};

    // The block's values, with its zeros replaced by the defaults above.
    static ConnectionSettings FromParam(const NET_WEBSOCKETCLIENT_PARAM& stParam);
};

// One handle: its connection attempts, the established stream, the reconnection cycle and the
// delivery of its events. The public members may be called from any thread; everything else
// runs on the I/O thread.
class CClientConnection : public std::enable_shared_from_this<CClientConnection> {
public:
    // Largest message received; a larger one loses the connection.
    static constexpr size_t kMaxMessageBytes = 64u * 1024u * 1024u;
    // With acknowledgements: no read starts while a connection has this many texts, or this
    // many bytes of texts, outstanding.
    static constexpr size_t kMaxUnackedTexts = 64;
    static constexpr uint64_t kMaxUnackedBytes = 16u * 1024u * 1024u;
    // A frame not written this long after its Send loses the connection.
    static constexpr std::chrono::seconds kSendDeadline{5};

    CClientConnection(boost::asio::io_context& ioc, int32_t iHandle, WebSocketUrl stUrl,
                      const ConnectionSettings& stSettings, NET_WEBSOCKETCLIENT_CALLBACK pfnCallback,
                      void* pUser);
    CClientConnection(const CClientConnection&) = delete;
    CClientConnection& operator=(const CClientConnection&) = delete;

    // False once the peer has closed the connection.
    bool Start();
    // Sends the bytes as one text frame on the open connection and returns once it has been
    // written (NET_ERR_NONE) or could not be (the reason). Inside a callback, where the I/O
    // thread cannot wait for itself, it copies the bytes and returns once they are queued.
    int32_t Send(const char* pData, uint32_t uiLen);
    // As Send, on the connection numbered uConnectionId only.
    int32_t SendOnConnection(uint32_t uConnectionId, const char* pData, uint32_t uiLen);
    // The consumer is done with one text of that connection.
    void AckText(uint32_t uConnectionId);
    // Returns when no callback of this handle runs (but the caller's own) or will run; the
    // close handshake goes on on the I/O thread.
    void Destroy();

private:
    enum class State { kIdle, kConnecting, kOpen, kWaitingRetry, kProbing, kReachable, kClosed, kDestroyed };

    // Wakes a sender when its frame is written or given up.
    class CSendWaiter {
    public:
        void Complete(int32_t iError);
        int32_t Wait();

    private:
        std::mutex m_mtx;
        std::condition_variable m_cv;
        bool m_bDone = false;
        int32_t m_iError = NET_ERR_NONE;
    };

    // A frame to write: the waiting sender's own bytes, or a copy of them. One that is dropped
    // unwritten tells its sender so.
    struct Frame {
        ~Frame();
        const char* pData = nullptr;
        size_t nLen = 0;
        std::chrono::steady_clock::time_point deadline;
        std::string strCopy;
        std::shared_ptr<CSendWaiter> pWaiter;
    };
    using FramePtr = std::unique_ptr<Frame>;

    // One connection attempt or reachability probe with everything its pending operations use,
    // so that an abandoned one can finish on its own.
    struct Session {
        Session(boost::asio::io_context& ioc, uint64_t uSessionId, bool bProbeOnly);
        boost::asio::ip::tcp::resolver resolver;
        boost::beast::websocket::stream<CTcpStream> ws;
        boost::beast::flat_buffer buffer;
        std::deque<FramePtr> queFrames;  // the front one is being written while bWriting
        boost::asio::steady_timer timerCloseDeadline;
        boost::asio::steady_timer timerWriteDeadline;  // of the frame being written
        const uint64_t uId;
        const bool bProbe;  // only tells whether the server can be reached
        uint32_t uConnectionId = 0;  // its number once established
        bool bWriting = false;
        int32_t iWriteFailure = NET_ERR_NONE;  // set when the write deadline ended it
        // Sizes of the texts delivered and not yet acknowledged, oldest first, and their sum.
        std::deque<uint32_t> queUnacked;
        uint64_t uUnackedBytes = 0;
        bool bReadPaused = false;
    };
    using SessionPtr = std::shared_ptr<Session>;

    void DoStart();
    void BeginSession(bool bProbe);
    void OnResolve(const SessionPtr& pSession, const boost::system::error_code& ec,
                   const boost::asio::ip::tcp::resolver::results_type& results);
    void OnConnect(const SessionPtr& pSession, const boost::system::error_code& ec);
    void OnHandshake(const SessionPtr& pSession, const boost::system::error_code& ec);
    void DoRead(const SessionPtr& pSession);
    // Reads on, or pauses while the consumer has too many texts outstanding.
    void ReadOnOrPause(const SessionPtr& pSession);
    void OnAckText(uint32_t uConnectionId);
    // The WebSocket time limits; without the keep-alive while reading is paused.
    boost::beast::websocket::stream_base::timeout Timeouts(bool bKeepAlive) const;
    void OnRead(const SessionPtr& pSession, const boost::system::error_code& ec, size_t nBytes);
    int32_t SendBound(uint32_t uConnectionId, const char* pData, uint32_t uiLen);
    void EnqueueFrame(uint32_t uConnectionId, FramePtr pFrame);
    void DoWrite(const SessionPtr& pSession);
    void OnWrite(const SessionPtr& pSession, const boost::system::error_code& ec);
    void OnWriteDeadline(const SessionPtr& pSession, const boost::system::error_code& ec);
    // Ends the current attempt or connection (uConnectionId: the established one, else 0)
    // with the reason: the step that failed and the error it failed with.
    void Fail(int32_t iError, uint32_t uConnectionId, const char* pszStep, const boost::system::error_code& ec);
    void ScheduleRetry();
    void OnRetryTimer(uint64_t uStep, const boost::system::error_code& ec);
    void DoDestroy();
    void Abandon();
    static void DropQueuedFrames(Session& session);
    bool IsCurrent(const SessionPtr& pSession) const;
    // An event of this handle with nothing more in it.
    NET_WEBSOCKETCLIENT_MSG EventOf(int32_t iType, uint32_t uConnectionId) const;
    void Deliver(const NET_WEBSOCKETCLIENT_MSG& stMsg);

    boost::asio::io_context& m_ioc;
    const int32_t m_iHandle;
    const WebSocketUrl m_stUrl;
    const ConnectionSettings m_stSettings;
    const NET_WEBSOCKETCLIENT_CALLBACK m_pfnCallback;
    void* const m_pUser;

    // Written on the I/O thread, read by Start and Send.
    std::atomic<State> m_eState{State::kIdle};
    std::atomic<uint32_t> m_uOpenConnectionId{0};  // 0 while no connection is open

    // Held while a callback of this handle runs; Destroy takes it to wait for that callback.
    std::mutex m_mtxCallback;
    std::atomic<bool> m_bDestroyed{false};

    // I/O thread only.
    SessionPtr m_pSession;
    uint64_t m_uNextSessionId = 0;
    uint64_t m_uStep = 0;  // bumped whenever the current activity is given up
    boost::asio::steady_timer m_timerRetry;
};

}  // namespace detail
}  // namespace skeinway
