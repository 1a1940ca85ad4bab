#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "corvel/Noncopyable.h"
#include "foundation/ObserverableWrap.h"
#include "logical/NetworkComm/WebSocket/IWebSocketClientObserver.h"
#include "logical/NetworkComm/WebSocket/TextReceipt.h"
#include "logical/NetworkComm/WebSocket/WebSocketClientErrors.h"
#include "skeinway/NetWebSocketClient.h"

namespace Tamber {

// The link of one upgrade server: one handle of the WebSocket transport, whose events it turns
// into IWebSocketClientObserver::Param records queued on the notification loop. It knows
// nothing of the protocol and retries nothing itself; on the transport's RECONN_SUCC it starts
// the handle again. Each received text is acknowledged to the transport once its queued event
// has run or has been dropped, so a server cannot queue more than the transport's bound.
//
// Threads: the GUI thread connects and disconnects, the work thread sends, the transport's
// thread runs ReceiveData; the state queries may come from any thread.
class CWebSocketClient : public Corvel::CObserverableWrap<CWebSocketClient, IWebSocketClientObserver>,
                         private Corvel::CNonThreadSafe {
public:
    CWebSocketClient();
    // Closes an open connection; no event of this client reaches an observer afterwards.
    ~CWebSocketClient();
    CWebSocketClient(const CWebSocketClient&) = delete;
    CWebSocketClient& operator=(const CWebSocketClient&) = delete;

    // True when a transport client was created and started; the outcome arrives as an event.
    bool ConnectServer(const std::string& strAddress, unsigned short usPort);
    // Destroys a held handle and queues CloseMsg; always true.
    bool DisconnectServer();
    // The text's bytes, its trailing zero byte included, as one text frame.
    bool SendMsgToServer(const std::string& strMsg);
    // As above, on the connection numbered uConnectionId only: never on a later one.
    bool SendMsgToServer(const std::string& strMsg, uint32_t uConnectionId);

    bool IsConnected() const;
    bool IsHandleInvalid() const;
    // The established connection's number; 0 while none is.
    uint32_t GetConnectionId() const;

    // "ws://" + address + ":" + port; an IPv6 literal goes in brackets.
    static std::string MakeUrl(const std::string& strAddress, unsigned short usPort);

    static void ReceiveDataCallback(int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG* pMsg, void* pUser);
    void ReceiveData(int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG* pMsg);

    // A received text on its way to the observers, with the receipt that releases it.
    struct QueuedText {
        IWebSocketClientObserver::Param stParam;
        std::shared_ptr<const details::CTextReceipt> pReceipt;
    };

    // The queued calls' targets, on the notification loop.
    void NotifyObservers(const IWebSocketClientObserver::Param& stParam);
    void NotifyObservers(const QueuedText& stText);

private:
    // DisconnectServer's work; the destructor's too, on whichever thread destroys the client.
    void DestroyHandle();
    // bBound: only on the connection numbered uConnectionId.
    bool Send(const std::string& strMsg, bool bBound, uint32_t uConnectionId);
    void ReceiveText(const NET_WEBSOCKETCLIENT_MSG& stMsg);
    void ReceiveClose(const NET_WEBSOCKETCLIENT_MSG& stMsg);

    // Whoever takes the handle with one exchange (a close on the transport's thread, or a
    // disconnection) is the one that destroys it; -1 while none is held.
    std::atomic<int32_t> m_iHandle;
    std::atomic<bool> m_bConnected;
    std::atomic<uint32_t> m_uConnectionId;
    // Held by ReceiveData; the destructor takes it once, to wait for a close report that took
    // the handle over and may still be running.
    std::mutex m_mtxReceive;
};

}  // namespace Tamber
