#include "logical/NetworkComm/WebSocket/WebSocketClient.h"

#include <boost/asio/ip/address_v6.hpp>
#include <cstring>
#include <new>

#include "corvel/Error.h"
#include "foundation/PluginLog.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadCheck.h"
#include "logical/NetworkComm/WebSocket/CredentialMask.h"
#include "logical/NetworkComm/WebSocket/DestroyWebSocketClientHandleTask.h"

namespace Tamber {
namespace {

constexpr const char* kLogModule = "mrb";

// What the transport is asked for: reconnection on, keep-alive 30 s, handshakes 2 s, a retry
// every 3 s, connection attempts 5 s, and received texts held to its bound until acknowledged.
constexpr uint8_t kAutoReconnect = 1;
constexpr uint8_t kAckTexts = 1;
constexpr uint32_t kKeepAliveMs = 30000;
constexpr uint32_t kHandshakeTimeoutMs = 2000;
constexpr uint32_t kReconnectIntervalMs = 3000;
constexpr uint32_t kConnectTimeoutMs = 5000;

// The transport's frame selection: a text frame that is the whole message.
constexpr int32_t kTextFrame = 1;
constexpr int32_t kWholeMessage = 1;

bool IsIpv6Literal(const std::string& strAddress) {
    boost::system::error_code ec;
    boost::asio::ip::make_address_v6(strAddress, ec);
    return !ec;
}

}  // namespace

CWebSocketClient::CWebSocketClient()
    : Corvel::CObserverableWrap<CWebSocketClient, IWebSocketClientObserver>(this),
      m_iHandle(-1),
      m_bConnected(false),
      m_uConnectionId(0) {}

CWebSocketClient::~CWebSocketClient() {
    // First, so that no queued event (the CloseMsg below included) runs on a client that is
    // half gone; one running on the notification loop now is waited for.
    RevokeAll();
    DestroyHandle();
    // A close report may have taken the handle before DisconnectServer could, and still be
    // running on the transport's thread; no other report can come any more.
    std::lock_guard<std::mutex> lock(m_mtxReceive);
}

bool CWebSocketClient::ConnectServer(const std::string& strAddress, unsigned short usPort) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    DisconnectServer();
    const std::string strUrl = MakeUrl(strAddress, usPort);

    NET_WEBSOCKETCLIENT_PARAM stParam;
    std::memset(&stParam, 0, sizeof(stParam));
    stParam.pszUrl = strUrl.c_str();
    stParam.uiUrlLen = static_cast<uint32_t>(strUrl.size());
    stParam.byAutoReconnect = kAutoReconnect;
    stParam.uiKeepAliveMs = kKeepAliveMs;
    stParam.uiHandshakeTimeoutMs = kHandshakeTimeoutMs;
    stParam.uiReconnectIntervalMs = kReconnectIntervalMs;
    stParam.uiConnectTimeoutMs = kConnectTimeoutMs;
    stParam.pfnCallback = &CWebSocketClient::ReceiveDataCallback;
    stParam.pUser = this;
    stParam.byAckTexts = kAckTexts;

    const int32_t iHandle = NET_WEBSOCKETCLIENT_Create(&stParam);
    m_bConnected = false;
    m_iHandle = iHandle;
    if (iHandle == -1) {
        const int32_t iCode = NET_UTILS_GetLastError();
        Corvel::Error::SetLastError(TransportError(iCode));
        TAMBER_LOG_ERROR(kLogModule, "Failed to ConnectServer. url: %s, error code: %d.", strUrl.c_str(), iCode);
        IWebSocketClientObserver::Param stEvent(IWebSocketClientObserver::ErrorMsg);
        stEvent.stError = Corvel::Error::GetLastError();
        AsyncNotifyObservers(stEvent);
        return false;
    }
    NET_WEBSOCKETCLIENT_Start(iHandle);
    return true;
}

bool CWebSocketClient::DisconnectServer() {
    TAMBER_DCHECK_ON_GUI_THREAD();
    DestroyHandle();
    return true;
}

void CWebSocketClient::DestroyHandle() {
    const int32_t iHandle = m_iHandle.exchange(-1);
    if (iHandle == -1) {
        return;
    }
    // Returns once no report of this handle runs or will run, so the fields below stay.
    NET_WEBSOCKETCLIENT_Destroy(iHandle);
    m_bConnected = false;
    IWebSocketClientObserver::Param stEvent(IWebSocketClientObserver::CloseMsg);
    stEvent.uConnectionId = m_uConnectionId.exchange(0);
    AsyncNotifyObservers(stEvent);
}

bool CWebSocketClient::SendMsgToServer(const std::string& strMsg) {
    TAMBER_DCHECK_ON_WORK_THREAD();
    return Send(strMsg, false, 0);
}

bool CWebSocketClient::SendMsgToServer(const std::string& strMsg, uint32_t uConnectionId) {
    TAMBER_DCHECK_ON_WORK_THREAD();
    return Send(strMsg, true, uConnectionId);
}

bool CWebSocketClient::Send(const std::string& strMsg, bool bBound, uint32_t uConnectionId) {
    const int32_t iHandle = m_iHandle.load();
    if (iHandle == -1 || !m_bConnected) {
        TAMBER_LOG_ERROR(kLogModule, "Connect is not establish.Failed to SendMsgToServer. msg: [ %s ].",
                         details::MaskCredentials(strMsg).c_str());
        Corvel::Error::SetLastError(kErrorNotConnected);
        return false;
    }
    const uint32_t uiLen = static_cast<uint32_t>(strMsg.size());
    // A bound frame is refused by the transport itself once its connection is gone.
    const int32_t iResult =
        bBound ? NET_WEBSOCKETCLIENT_SendOnConnection(iHandle, uConnectionId, kTextFrame, kWholeMessage,
                                                      strMsg.data(), uiLen)
               : NET_WEBSOCKETCLIENT_Send(iHandle, kTextFrame, kWholeMessage, strMsg.data(), uiLen);
    if (iResult == 1) {
        return true;
    }
    const int32_t iCode = NET_UTILS_GetLastError();
    Corvel::Error::SetLastError(TransportError(iCode));
    TAMBER_LOG_ERROR(kLogModule, "Failed to SendMsgToServer. msg: [ %s ], Error Code: [%d].",
                     details::MaskCredentials(strMsg).c_str(), iCode);
    return false;
}

bool CWebSocketClient::IsConnected() const { return m_iHandle.load() != -1 && m_bConnected; }

bool CWebSocketClient::IsHandleInvalid() const { return m_iHandle.load() == -1; }

uint32_t CWebSocketClient::GetConnectionId() const { return m_uConnectionId.load(); }

std::string CWebSocketClient::MakeUrl(const std::string& strAddress, unsigned short usPort) {
    const std::string strHost = IsIpv6Literal(strAddress) ? "[" + strAddress + "]" : strAddress;
    return "ws://" + strHost + ":" + std::to_string(usPort);
}

void CWebSocketClient::ReceiveDataCallback(int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG* pMsg, void* pUser) {
    if (iHandle == -1 || pMsg == nullptr || pUser == nullptr) {
        return;
    }
    static_cast<CWebSocketClient*>(pUser)->ReceiveData(iHandle, pMsg);
}

void CWebSocketClient::ReceiveData(int32_t /*iHandle*/, const NET_WEBSOCKETCLIENT_MSG* pMsg) {
    std::lock_guard<std::mutex> lock(m_mtxReceive);
    switch (pMsg->iMsgType) {
        case NO_TYPE: {
            m_bConnected = false;
            m_uConnectionId = 0;
            IWebSocketClientObserver::Param stEvent(IWebSocketClientObserver::ErrorMsg);
            stEvent.stError = kErrorNotConnected;
            stEvent.uConnectionId = pMsg->uiConnectionId;
            AsyncNotifyObservers(stEvent);
            // Why, in the transport's words; they come from the network, the logger escapes them.
            TAMBER_LOG_WARN(kLogModule, "WebSocketClient connection failed. step: %s, reason: %s.",
                            pMsg->pszFailedStep != nullptr ? pMsg->pszFailedStep : "unknown",
                            pMsg->pszReason != nullptr ? pMsg->pszReason : "unknown");
            TAMBER_LOG_INFO(kLogModule, "WebSocketClient NO_TYPE");
            break;
        }
        case TEXT_MSG:
            ReceiveText(*pMsg);
            break;
        case CLOSE_MSG:
            ReceiveClose(*pMsg);
            break;
        case ESTABLISH_MSG: {
            // The number first: whoever sees the client connected finds it.
            m_uConnectionId = pMsg->uiConnectionId;
            m_bConnected = true;
            IWebSocketClientObserver::Param stEvent(IWebSocketClientObserver::EstablishMsg);
            stEvent.uConnectionId = pMsg->uiConnectionId;
            AsyncNotifyObservers(stEvent);
            TAMBER_LOG_INFO(kLogModule, "WebSocketClient ESTABLISH_MSG");
            break;
        }
        case RECONN_START:
            TAMBER_LOG_INFO(kLogModule, "WebSocketClient RECONN_START");
            break;
        case RECONN_SUCC: {
            // The handle may be gone by now (closed or disconnected): never start -1.
            const int32_t iHandle = m_iHandle.load();
            if (iHandle != -1) {
                NET_WEBSOCKETCLIENT_Start(iHandle);
            }
            TAMBER_LOG_INFO(kLogModule, "WebSocketClient RECONN_SUCC");
            break;
        }
        default:
            break;
    }
}

void CWebSocketClient::ReceiveText(const NET_WEBSOCKETCLIENT_MSG& stMsg) {
    // Every text is acknowledged, one that is not passed on too: here, as this goes.
    QueuedText stText{IWebSocketClientObserver::Param(IWebSocketClientObserver::TextMsg),
                      std::make_shared<const details::CTextReceipt>(stMsg.iHandle, stMsg.uiConnectionId)};
    if (stMsg.pPayload == nullptr || stMsg.uiPayloadLen == 0) {
        return;
    }
    // The payload has no terminating zero of its own.
    char* pBuffer = new (std::nothrow) char[static_cast<size_t>(stMsg.uiPayloadLen) + 1];
    if (pBuffer != nullptr) {
        std::memcpy(pBuffer, stMsg.pPayload, stMsg.uiPayloadLen);
        pBuffer[stMsg.uiPayloadLen] = '\0';
        stText.stParam = IWebSocketClientObserver::Param(IWebSocketClientObserver::TextMsg, pBuffer);
        stText.stParam.uConnectionId = stMsg.uiConnectionId;
        // The queued call holds the receipt from here until it has run or been dropped.
        AsyncNotifyObservers(stText);
    }
    TAMBER_LOG_INFO(kLogModule, "WebSocketClient TEXT_MSG");
    delete[] pBuffer;
}

void CWebSocketClient::ReceiveClose(const NET_WEBSOCKETCLIENT_MSG& stMsg) {
    m_bConnected = false;
    m_uConnectionId = 0;
    // A DisconnectServer that took the handle first destroys it and reports the close itself.
    const int32_t iHandle = m_iHandle.exchange(-1);
    if (iHandle != -1) {
        IWebSocketClientObserver::Param stEvent(IWebSocketClientObserver::CloseMsg);
        stEvent.uConnectionId = stMsg.uiConnectionId;
        AsyncNotifyObservers(stEvent);
        auto* pTask = new (std::nothrow) details::CDestroyWebSocketClientHandleTask(iHandle);
        if (pTask != nullptr) {
            Corvel::CSingleton<CPluginWorkThread>::Instance().PostTask(pTask);
        }
    }
    TAMBER_LOG_INFO(kLogModule, "WebSocketClient CLOSE_MSG");
}

void CWebSocketClient::NotifyObservers(const IWebSocketClientObserver::Param& stParam) {
    TAMBER_DCHECK_ON_NOTIFY_LOOP();
    GetObserverList().NotifyCopy(&IWebSocketClientObserver::UpdateWebSocketClientState, stParam);
}

void CWebSocketClient::NotifyObservers(const QueuedText& stText) { NotifyObservers(stText.stParam); }

}  // namespace Tamber
