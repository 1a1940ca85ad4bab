#include "ClientConnection.h"

#include <boost/asio/post.hpp>
#include <limits>
#include <utility>

namespace skeinway {
namespace detail {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// The connection whose callback the calling thread is running, so that a Destroy from inside
// that callback does not wait for itself.
thread_local const CClientConnection* t_pDelivering = nullptr;

// Beast masks client frames through its write buffer; a larger one means fewer passes.
constexpr size_t kWriteBufferBytes = 256u * 1024u;

// Numbers the connections of every handle of the process from one counter, so that an event
// or a frame of one handle's connection can never be taken for another handle's.
std::atomic<uint32_t> g_uLastConnectionId{0};

// The next connection's number; 0 once every number has been used.
uint32_t NextConnectionId() {
    uint32_t uLast = g_uLastConnectionId.load();
    do {
        if (uLast == std::numeric_limits<uint32_t>::max()) return 0;
    } while (!g_uLastConnectionId.compare_exchange_weak(uLast, uLast + 1));
    return uLast + 1;
}

// A time limit that ran out, or else the failure of the step.
int32_t FailureOf(const error_code& ec, int32_t iStepFailure) {
    return ec == beast::error::timeout ? NET_ERR_TIMEOUT : iStepFailure;
}

std::chrono::milliseconds OrDefault(uint32_t uiMs, std::chrono::milliseconds fallback) {
    return uiMs == 0 ? fallback : std::chrono::milliseconds(uiMs);
}

}  // namespace

ConnectionSettings ConnectionSettings::FromParam(const NET_WEBSOCKETCLIENT_PARAM& stParam) {
    ConnectionSettings stDefaults;
    ConnectionSettings stSettings;
    stSettings.bAutoReconnect = stParam.byAutoReconnect != 0;
    stSettings.bAckTexts = stParam.byAckTexts != 0;
    stSettings.keepAlive = OrDefault(stParam.uiKeepAliveMs, stDefaults.keepAlive);
    stSettings.handshakeTimeout = OrDefault(stParam.uiHandshakeTimeoutMs, stDefaults.handshakeTimeout);
    stSettings.reconnectInterval = OrDefault(stParam.uiReconnectIntervalMs, stDefaults.reconnectInterval);
    stSettings.connectTimeout = OrDefault(stParam.uiConnectTimeoutMs, stDefaults.connectTimeout);
    return stSettings;
}

void CClientConnection::CSendWaiter::Complete(int32_t iError) {
    std::lock_guard<std::mutex> lock(m_mtx);
    // The first result wins. After a write OnWrite reports the outcome, and the frame's destructor
    // then calls this again with NET_ERR_NOT_CONNECTED, which must not replace it.
    if (m_bDone) return;
    m_bDone = true;
    m_iError = iError;
    m_cv.notify_all();
}

int32_t CClientConnection::CSendWaiter::Wait() {
    std::unique_lock<std::mutex> lock(m_mtx);
    // The predicate covers a completion that came before the wait began, as well as spurious
    // wake-ups.
    m_cv.wait(lock, [this] { return m_bDone; });
    return m_iError;
}

// Whatever way a frame is dropped, its destruction wakes the sender. Without this a Send whose
// frame never reached the socket would block forever.
CClientConnection::Frame::~Frame() {
    if (pWaiter) pWaiter->Complete(NET_ERR_NOT_CONNECTED);
}

CClientConnection::Session::Session(net::io_context& ioc, uint64_t uSessionId, bool bProbeOnly)
    : resolver(ioc),
      ws(ioc),
      timerCloseDeadline(ioc),
      timerWriteDeadline(ioc),
      uId(uSessionId),
      bProbe(bProbeOnly) {}

CClientConnection::CClientConnection(net::io_context& ioc, int32_t iHandle, WebSocketUrl stUrl,
                                     const ConnectionSettings& stSettings,
                                     NET_WEBSOCKETCLIENT_CALLBACK pfnCallback, void* pUser)
    : m_ioc(ioc),
      m_iHandle(iHandle),
      m_stUrl(std::move(stUrl)),
      m_stSettings(stSettings),
      m_pfnCallback(pfnCallback),
      m_pUser(pUser),
      m_timerRetry(ioc) {}

// True means only that the request was queued; DoStart decides on the I/O thread whether an
// attempt is needed.
bool CClientConnection::Start() {
    const State eState = m_eState.load();
    if (eState == State::kClosed || eState == State::kDestroyed) return false;
    net::post(m_ioc, [self = shared_from_this()] { self->DoStart(); });
    return true;
}

int32_t CClientConnection::Send(const char* pData, uint32_t uiLen) {
    const uint32_t uConnectionId = m_uOpenConnectionId.load();
    if (uConnectionId == 0) {
        return m_eState.load() == State::kClosed ? NET_ERR_CLOSED : NET_ERR_NOT_CONNECTED;
    }
    return SendBound(uConnectionId, pData, uiLen);
}

int32_t CClientConnection::SendOnConnection(uint32_t uConnectionId, const char* pData, uint32_t uiLen) {
    // Only a first test: the I/O thread writes the frame on this connection or not at all.
    if (uConnectionId == 0 || uConnectionId != m_uOpenConnectionId.load()) return NET_ERR_NOT_CONNECTED;
    return SendBound(uConnectionId, pData, uiLen);
}

int32_t CClientConnection::SendBound(uint32_t uConnectionId, const char* pData, uint32_t uiLen) {
    auto pFrame = std::make_unique<Frame>();
    // Counted from the call: time spent behind other frames counts too.
    pFrame->deadline = std::chrono::steady_clock::now() + kSendDeadline;
    std::shared_ptr<CSendWaiter> pWaiter;
    if (t_pDelivering != nullptr) {
        pFrame->strCopy.assign(pData, uiLen);
        pFrame->pData = pFrame->strCopy.data();
    } else {
        // No copy: the caller's bytes stay valid while it waits.
        pWaiter = std::make_shared<CSendWaiter>();
        pFrame->pData = pData;
        pFrame->pWaiter = pWaiter;
    }
    pFrame->nLen = uiLen;
    net::post(m_ioc, [self = shared_from_this(), uConnectionId, pFrame = std::move(pFrame)]() mutable {
        self->EnqueueFrame(uConnectionId, std::move(pFrame));
    });
    return pWaiter ? pWaiter->Wait() : NET_ERR_NONE;
}

void CClientConnection::AckText(uint32_t uConnectionId) {
    net::post(m_ioc, [self = shared_from_this(), uConnectionId] { self->OnAckText(uConnectionId); });
}

void CClientConnection::Destroy() {
    // Inside its own callback this thread already holds m_mtxCallback, and locking it again would
    // deadlock. Elsewhere the lock waits for a running callback to return, and later deliveries
    // see the flag.
    if (t_pDelivering == this) {
        m_bDestroyed = true;
    } else {
        std::lock_guard<std::mutex> lock(m_mtxCallback);
        m_bDestroyed = true;
    }
    net::post(m_ioc, [self = shared_from_this()] { self->DoDestroy(); });
}

void CClientConnection::DoStart() {
    switch (m_eState.load()) {
        // In these states no connection is open or being made. A pending retry timer or probe is
        // given up by BeginSession, so an explicit Start overrides the reconnection cycle.
        case State::kIdle:
        case State::kWaitingRetry:
        case State::kProbing:
        case State::kReachable:
            BeginSession(false);
            break;
        default:  // under way, open, closed or destroyed
            break;
    }
}

void CClientConnection::BeginSession(bool bProbe) {
    // Ends the previous attempt first, so that there is at most one current session and no retry
    // timer left to interfere.
    Abandon();
    m_eState = bProbe ? State::kProbing : State::kConnecting;
    auto pSession = std::make_shared<Session>(m_ioc, ++m_uNextSessionId, bProbe);
    m_pSession = pSession;
    // The limit counts from here, so a slow name resolution uses it up too.
    beast::get_lowest_layer(pSession->ws).expires_after(m_stSettings.connectTimeout);
    // The handler holds both the connection and the session, which keeps them alive until it has
    // run. If resolving takes 4000 ms of a 5000 ms limit, the connect step has about 1000 ms left.
    pSession->resolver.async_resolve(
        m_stUrl.strHost, m_stUrl.strPort,
        [self = shared_from_this(), pSession](const error_code& ec, tcp::resolver::results_type results) {
            self->OnResolve(pSession, ec, results);
        });
}

void CClientConnection::OnResolve(const SessionPtr& pSession, const error_code& ec,
                                  const tcp::resolver::results_type& results) {
    if (!IsCurrent(pSession)) return;
    if (ec) {
        if (pSession->bProbe) {
            ScheduleRetry();
        } else {
            Fail(NET_ERR_RESOLVE_FAILED, 0, "resolve", ec);
        }
        return;
    }
    beast::get_lowest_layer(pSession->ws)
        .async_connect(results, [self = shared_from_this(), pSession](const error_code& ecConnect,
                                                                      const tcp::endpoint&) {
            self->OnConnect(pSession, ecConnect);
        });
}

void CClientConnection::OnConnect(const SessionPtr& pSession, const error_code& ec) {
    if (!IsCurrent(pSession)) return;
    if (pSession->bProbe) {
        if (ec) {
            ScheduleRetry();
            return;
        }
        Abandon();
        m_eState = State::kReachable;
        Deliver(EventOf(RECONN_SUCC, 0));
        return;
    }
    if (ec) {
        Fail(FailureOf(ec, NET_ERR_CONNECT_FAILED), 0, "connect", ec);
        return;
    }

    // From here on the WebSocket layer keeps the time limits.
    beast::get_lowest_layer(pSession->ws).expires_never();
    // Requests and answers are single messages: none should wait for the previous one's ACK.
    error_code ecNoDelay;
    beast::get_lowest_layer(pSession->ws).socket().set_option(tcp::no_delay(true), ecNoDelay);
    pSession->ws.set_option(Timeouts(true));
    pSession->ws.auto_fragment(false);
    pSession->ws.read_message_max(kMaxMessageBytes);
    pSession->ws.write_buffer_bytes(kWriteBufferBytes);
    pSession->ws.text(true);
    pSession->ws.async_handshake(m_stUrl.strHostHeader, m_stUrl.strTarget,
                                 [self = shared_from_this(), pSession](const error_code& ecHandshake) {
                                     self->OnHandshake(pSession, ecHandshake);
                                 });
}

void CClientConnection::OnHandshake(const SessionPtr& pSession, const error_code& ec) {
    if (!IsCurrent(pSession)) return;
    if (ec) {
        Fail(FailureOf(ec, NET_ERR_HANDSHAKE_FAILED), 0, "handshake", ec);
        return;
    }
    const uint32_t uConnectionId = NextConnectionId();
    if (uConnectionId == 0) {
        // Never a number twice: with none left, no connection can be told apart any more.
        Fail(NET_ERR_NO_RESOURCE, 0, "handshake", make_error_code(boost::system::errc::value_too_large));
        return;
    }
    pSession->uConnectionId = uConnectionId;
    m_eState = State::kOpen;
    m_uOpenConnectionId = pSession->uConnectionId;
    Deliver(EventOf(ESTABLISH_MSG, pSession->uConnectionId));
    if (m_bDestroyed) return;
    DoRead(pSession);
}

websocket::stream_base::timeout CClientConnection::Timeouts(bool bKeepAlive) const {
    websocket::stream_base::timeout stTimeout;
    stTimeout.handshake_timeout = m_stSettings.handshakeTimeout;
    stTimeout.idle_timeout = bKeepAlive ? m_stSettings.keepAlive : websocket::stream_base::none();
    stTimeout.keep_alive_pings = bKeepAlive;
    return stTimeout;
}

void CClientConnection::DoRead(const SessionPtr& pSession) {
    pSession->ws.async_read(pSession->buffer,
                            [self = shared_from_this(), pSession](const error_code& ec, size_t nBytes) {
                                self->OnRead(pSession, ec, nBytes);
                            });
}

void CClientConnection::OnRead(const SessionPtr& pSession, const error_code& ec, size_t nBytes) {
    if (!IsCurrent(pSession)) return;
    if (ec == websocket::error::closed) {
        Abandon();
        m_uOpenConnectionId = 0;
        m_eState = State::kClosed;
        Deliver(EventOf(CLOSE_MSG, pSession->uConnectionId));
        return;
    }
    if (ec) {
        Fail(FailureOf(ec, NET_ERR_CONNECTION_LOST), pSession->uConnectionId, "read", ec);
        return;
    }
    // Binary messages are no part of the link and are dropped.
    if (pSession->ws.got_text()) {
        if (m_stSettings.bAckTexts) {
            // Counted first: the callback may acknowledge it at once.
            pSession->queUnacked.push_back(static_cast<uint32_t>(nBytes));
            pSession->uUnackedBytes += nBytes;
        }
        NET_WEBSOCKETCLIENT_MSG stMsg = EventOf(TEXT_MSG, pSession->uConnectionId);
        stMsg.pPayload = static_cast<const char*>(pSession->buffer.data().data());
        stMsg.uiPayloadLen = static_cast<uint32_t>(nBytes);
        Deliver(stMsg);
    }
    pSession->buffer.consume(pSession->buffer.size());
    if (m_bDestroyed || !IsCurrent(pSession)) return;
    ReadOnOrPause(pSession);
}

void CClientConnection::ReadOnOrPause(const SessionPtr& pSession) {
    const bool bOverBound =
        pSession->queUnacked.size() >= kMaxUnackedTexts || pSession->uUnackedBytes >= kMaxUnackedBytes;
    if (bOverBound) {
        if (!pSession->bReadPaused) {
            pSession->bReadPaused = true;
            pSession->ws.set_option(Timeouts(false));
        }
        return;
    }
    if (pSession->bReadPaused) {
        pSession->bReadPaused = false;
        // The read below arms the keep-alive afresh.
        pSession->ws.set_option(Timeouts(true));
    }
    DoRead(pSession);
}

void CClientConnection::OnAckText(uint32_t uConnectionId) {
    const SessionPtr pSession = m_pSession;
    if (!pSession || pSession->uConnectionId != uConnectionId || pSession->queUnacked.empty() ||
        m_eState.load() != State::kOpen) {
        return;
    }
    pSession->uUnackedBytes -= pSession->queUnacked.front();
    pSession->queUnacked.pop_front();
    if (pSession->bReadPaused && IsCurrent(pSession)) ReadOnOrPause(pSession);
}

void CClientConnection::EnqueueFrame(uint32_t uConnectionId, FramePtr pFrame) {
    // A frame whose connection is gone is dropped, which tells its sender so.
    const SessionPtr& pSession = m_pSession;
    if (!pSession || pSession->uConnectionId != uConnectionId || m_eState.load() != State::kOpen) return;
    pSession->queFrames.push_back(std::move(pFrame));
    if (!pSession->bWriting) DoWrite(pSession);
}

void CClientConnection::DoWrite(const SessionPtr& pSession) {
    pSession->bWriting = true;
    const Frame& stFrame = *pSession->queFrames.front();
    pSession->timerWriteDeadline.expires_at(stFrame.deadline);
    pSession->timerWriteDeadline.async_wait([self = shared_from_this(), pSession](const error_code& ec) {
        self->OnWriteDeadline(pSession, ec);
    });
    pSession->ws.async_write(net::buffer(stFrame.pData, stFrame.nLen),
                             [self = shared_from_this(), pSession](const error_code& ec, size_t) {
                                 self->OnWrite(pSession, ec);
                             });
}

void CClientConnection::OnWrite(const SessionPtr& pSession, const error_code& ec) {
    pSession->bWriting = false;
    if (pSession->queFrames.front()->pWaiter) {
        const int32_t iLost = pSession->iWriteFailure != NET_ERR_NONE ? pSession->iWriteFailure : NET_ERR_CONNECTION_LOST;
        pSession->queFrames.front()->pWaiter->Complete(ec ? iLost : NET_ERR_NONE);
    }
    pSession->queFrames.pop_front();
    if (pSession->queFrames.empty()) pSession->timerWriteDeadline.cancel();
    if (!IsCurrent(pSession)) {
        DropQueuedFrames(*pSession);
        return;
    }
    if (ec) {
        Fail(NET_ERR_CONNECTION_LOST, pSession->uConnectionId, "write", ec);
        return;
    }
    if (!pSession->queFrames.empty()) DoWrite(pSession);
}

void CClientConnection::OnWriteDeadline(const SessionPtr& pSession, const error_code& ec) {
    // Cancelled, or re-armed for a later frame after this one had fired.
    if (ec || !IsCurrent(pSession) || !pSession->bWriting ||
        pSession->queFrames.front()->deadline > std::chrono::steady_clock::now()) {
        return;
    }
    // A server that takes nothing more must not hold the sender: the connection counts as
    // lost, and the closed socket ends the write.
    pSession->iWriteFailure = NET_ERR_TIMEOUT;
    Fail(NET_ERR_TIMEOUT, pSession->uConnectionId, "write", beast::error::timeout);
}

void CClientConnection::DropQueuedFrames(Session& session) {
    // The frame being written stays until its write ends.
    while (session.queFrames.size() > (session.bWriting ? 1u : 0u)) session.queFrames.pop_back();
}

void CClientConnection::Fail(int32_t iError, uint32_t uConnectionId, const char* pszStep, const error_code& ec) {
    Abandon();
    m_uOpenConnectionId = 0;
    m_eState = State::kWaitingRetry;
    NET_WEBSOCKETCLIENT_MSG stMsg = EventOf(NO_TYPE, uConnectionId);
    stMsg.iErrorCode = iError;
    const std::string strReason = ec.message();
    stMsg.pszFailedStep = pszStep;
    stMsg.pszReason = strReason.c_str();
    Deliver(stMsg);
    if (m_bDestroyed || !m_stSettings.bAutoReconnect) return;
    ScheduleRetry();
}

void CClientConnection::ScheduleRetry() {
    Abandon();
    m_eState = State::kWaitingRetry;
    // Read after Abandon has raised the counter, so this value belongs to the new wait.
    const uint64_t uStep = m_uStep;
    m_timerRetry.expires_after(m_stSettings.reconnectInterval);
    m_timerRetry.async_wait([self = shared_from_this(), uStep](const error_code& ec) {
        self->OnRetryTimer(uStep, ec);
    });
}

void CClientConnection::OnRetryTimer(uint64_t uStep, const error_code& ec) {
    if (ec || uStep != m_uStep || m_bDestroyed) return;
    m_eState = State::kProbing;
    Deliver(EventOf(RECONN_START, 0));
    // A Start from inside the callback is queued behind this, and restarts from the probe.
    if (m_bDestroyed) return;
    BeginSession(true);
}

void CClientConnection::DoDestroy() {
    const State ePrevious = m_eState.exchange(State::kDestroyed);
    if (ePrevious == State::kOpen && m_pSession) {
        // The abandoned session finishes the close handshake on its own; its pending read then
        // ends and is ignored. The close waits for a frame being written, which a peer that
        // reads nothing holds up for good: past the handshake limit the socket is shut.
        SessionPtr pSession = std::move(m_pSession);
        ++m_uStep;
        DropQueuedFrames(*pSession);
        pSession->timerWriteDeadline.cancel();
        pSession->timerCloseDeadline.expires_after(m_stSettings.handshakeTimeout);
        pSession->timerCloseDeadline.async_wait([pSession](const error_code& ec) {
            if (!ec) beast::get_lowest_layer(pSession->ws).close();
        });
        pSession->ws.async_close(websocket::close_code::normal,
                                 [pSession](const error_code&) { pSession->timerCloseDeadline.cancel(); });
        return;
    }
    Abandon();
}

void CClientConnection::Abandon() {
    ++m_uStep;
    m_timerRetry.cancel();
    if (!m_pSession) return;
    SessionPtr pSession = std::move(m_pSession);
    DropQueuedFrames(*pSession);
    pSession->timerWriteDeadline.cancel();
    pSession->resolver.cancel();
    error_code ec;
    beast::get_lowest_layer(pSession->ws).socket().close(ec);
}

bool CClientConnection::IsCurrent(const SessionPtr& pSession) const {
    // Both parts are needed: a new attempt changes the pointer, while Destroy sets the flag before
    // DoDestroy has detached the session.
    return pSession == m_pSession && !m_bDestroyed;
}

NET_WEBSOCKETCLIENT_MSG CClientConnection::EventOf(int32_t iType, uint32_t uConnectionId) const {
    NET_WEBSOCKETCLIENT_MSG stMsg{};
    stMsg.iHandle = m_iHandle;
    stMsg.iErrorCode = NET_ERR_NONE;
    stMsg.iMsgType = iType;
    stMsg.uiConnectionId = uConnectionId;
    return stMsg;
}

void CClientConnection::Deliver(const NET_WEBSOCKETCLIENT_MSG& stMsg) {
    if (m_bDestroyed) return;
    std::lock_guard<std::mutex> lock(m_mtxCallback);
    if (m_bDestroyed) return;
    const CClientConnection* pOuter = t_pDelivering;
    t_pDelivering = this;
    m_pfnCallback(m_iHandle, &stMsg, m_pUser);
    t_pDelivering = pOuter;
}

}  // namespace detail
}  // namespace skeinway
