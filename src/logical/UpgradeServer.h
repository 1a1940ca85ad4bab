#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvel/Error.h"
#include "corvel/Noncopyable.h"
#include "foundation/ObserverableWrap.h"
#include "logical/Entity.h"
#include "logical/KeyExchangeContext.h"
#include "logical/NetworkComm/WebSocket/IWebSocketClientObserver.h"
#include "logical/NetworkComm/protocol/AESAlgorithm.h"
#include "logical/UpgradeServerErrors.h"
#include "orvanedesk/AddDeviceParam.h"
#include "orvanedesk/DevUpdateParam.h"
#include "orvanedesk/IAbstractUpgradeServerObserver.h"
#include "orvanedesk/ServerInfo.h"
#include "orvanedesk/UpgradeServerInfo.h"

namespace Tamber {

class CMessage;
class CWebSocketClient;

// The engine's object for one upgrade server: its name, address and switches, its WebSocket
// client, the key exchange on each connection, the device operations that use the agreed
// keys, and the notifications to the host's observers of this server.
//
// Threads: the GUI thread connects, disconnects and modifies; the notification loop receives
// the client's events; the work thread sends the key request and runs the device operations;
// host threads read. Fields that cross threads are atomic or guarded below.
class CUpgradeServer : public CEntity,
                       public IWebSocketClientObserver,
                       public Corvel::CObserverableWrap<CUpgradeServer, orvanedesk::IAbstractUpgradeServerObserver>,
                       private Corvel::CNonThreadSafe {
public:
    using Param = orvanedesk::IAbstractUpgradeServerObserver::Param;

    // How long AddDevices waits for the key agreement of a connection when nothing ends the
    // wait earlier: kKeyWaitPolls polls of kKeyWaitPollMs.
    static constexpr int kKeyWaitPollMs = 500;
    static constexpr int kKeyWaitPolls = 60;

    CUpgradeServer(const std::string& strGUID, const std::string& strName, const orvanedesk::ServerInfo& stServerInfo,
                   bool bAutoAdded, bool bEnabled);
    ~CUpgradeServer() override;
    CUpgradeServer(const CUpgradeServer&) = delete;
    CUpgradeServer& operator=(const CUpgradeServer&) = delete;

    bool Connect();
    bool Disconnect();
    void SetEnable(bool bEnabled);
    // False, with nothing changed, when refused or when the row cannot be written
    // (kErrorDatabaseWrite).
    bool Modify(const std::string& strName, const orvanedesk::ServerInfo& stServerInfo);
    // The reconnect timer's and the refresh cell's step, on the GUI thread: connects when the
    // client holds no handle. A link that is down on a handle made for another address or port
    // than the stored ones is dropped first, since the transport's own reconnection keeps the
    // old URL; a connected server keeps its link.
    void RefreshConnection();

    orvanedesk::UpgradeServerInfo GetInfo() const;
    std::string GetName() const;
    std::string GetAddress() const;
    uint16_t GetPort() const;
    bool IsConnected() const;
    bool IsClientOpen() const;
    // True until the server refuses a key exchange, and again after an answer with keys.
    bool IsKeyExchanged() const;
    bool IsEnabled() const;
    bool IsAutoAdded() const;
    Corvel::Error::ErrorCode GetConnectError() const;

    // Work thread: sends the key request that the connection's establishment asked for; does
    // nothing when it was sent already (AddDevices may send it while waiting).
    void RequestExchangePublicKey();

    // Work thread. No login leaves the plug-in unless a share key was agreed on the current
    // connection, and then only on that connection: otherwise the list is dropped (the host
    // sends it again after notification 5). Each request is built, sent and freed before the
    // next is built, so a list costs the memory of one request whatever its length; once a
    // request cannot be sent, the rest of the list is dropped with one Error.
    void AddDevices(const std::vector<orvanedesk::AddDeviceParam>& vecDevices);
    void DelDevices(const std::vector<std::string>& vecGuids);
    // Requests as AddDevices sends them.
    void UpgradeDevices(const std::vector<orvanedesk::DevUpdateParam>& vecOrders);

    // Work thread: a fresh data key encrypted under the agreed share key, as base64; empty on
    // any failure.
    std::string GenerateDataKey();
    // Work thread: the text encrypted under the last data key, as base64; empty on failure.
    std::string EncryptData(const std::string& strText);
    // Work thread: replaces each user name and then password of the devices by its
    // EncryptData, in list order, in the caller's own copy of the list.
    void EncryptLogins(std::vector<orvanedesk::AddDeviceParam>& vecDevices);

    // Notification loop.
    void UpdateWebSocketClientState(const IWebSocketClientObserver::Param& stParam) override;
    void NotifyObservers(const Param& stParam);

    // Ends a device list's wait for the key agreement now, and every later one at once: the
    // plug-in is stopping, and the wait would hold the work thread that it joins.
    void EndKeyWaits();

    // Stops the client's events from reaching this server, waiting for one being delivered.
    // Called while a reference is still held, before the last one may go on a thread other
    // than the notification loop.
    void StopClientEvents();

private:
    // The agreement of the current connection, as the notification loop has seen it.
    enum KeyState {
        kKeyNone,     // no connection, or no answer yet
        kKeyAgreed,   // an answer with keys gave a share key
        kKeyRefused,  // the server refused (10004)
        kKeyFailed,   // the answer gave no share key, or another status
    };

    // What the device operations read of the key exchange, taken at one moment.
    struct KeySnapshot {
        KeyState eState = kKeyNone;
        uint32_t uConnectionId = 0;  // the connection that eState is of
        bool bRequestPending = false;
        std::string strSecuSID;
        unsigned char abyShareKey[KeyExchangeContext::kKeyLength] = {};
        unsigned char abyIV[KeyExchangeContext::kKeyLength] = {};
    };

    void QueueNotification(const Param& stParam);
    void OnEstablished(uint32_t uConnectionId);
    void OnLinkDown();
    void OnText(const IWebSocketClientObserver::Param& stParam);
    void OnKeyAnswer(const std::shared_ptr<CMessage>& pMessage, uint32_t uConnectionId);
    // Ends the answer of the connection's key request without an agreement.
    void SetKeyFailed();

    KeySnapshot TakeKeySnapshot() const;
    // With m_mutexKeyExchange held.
    KeySnapshot TakeKeySnapshotLocked() const;
    // Waits for the agreement of the connection established now, as AddDevices does; false
    // when it ends without one (that connection gone, the server deleted, waits ended).
    bool WaitForShareKey(KeySnapshot& stSnapshot);
    std::string GenerateDataKey(const KeySnapshot& stSnapshot);
    void DropDevices(size_t nDevices, const char* pszReason);
    void DropOrders(size_t nOrders, const char* pszReason);
    // One Error naming this server, what was not sent, how many and why.
    void LogDropped(const char* pszOperation, size_t nDropped, const char* pszWhat, const char* pszReason);
    // The request's text, its records freed once it is built; empty when there is none or no
    // client to send it.
    std::string XmlToSend(const std::shared_ptr<CMessage>& pMessage) const;
    // False when the request could not go out: no client, or the client's send failed. A
    // request that cannot be written as text is skipped and does not count as a failure.
    bool SendRequest(const std::shared_ptr<CMessage>& pMessage);
    // As above, on that connection only; nothing goes out once it is gone.
    bool SendRequest(const std::shared_ptr<CMessage>& pMessage, uint32_t uConnectionId);
    // EncryptLogins with the IV taken once for the whole list.
    void EncryptLogins(std::vector<orvanedesk::AddDeviceParam>& vecDevices, const unsigned char* pbyIV);
    // Encrypts the text under the key and IV set last and writes its base64 into strEncoded,
    // which may be the text itself; empty on failure, which is logged.
    void EncryptText(const std::string& strText, std::string& strEncoded);

    std::atomic<bool> m_bEnabled;
    const bool m_bAutoAdded;
    // Guards the name, the address record and the connect error, which host threads read.
    mutable std::mutex m_mutexInfo;
    std::string m_strName;
    orvanedesk::ServerInfo m_stServerInfo;
    Corvel::Error::ErrorCode m_stConnectError;
    // The address and port that the client's handle was made for (GUI thread).
    orvanedesk::ServerInfo m_stClientEndpoint;

    // Set by the constructor, deleted by the destructor; null when it could not be made.
    CWebSocketClient* const m_pWebSocketClient;

    // Guards the key-exchange context and the connection's agreement, so that the work thread
    // sees a security id and the share key of the same answer together.
    mutable std::mutex m_mutexKeyExchange;
    KeyExchangeContext m_stKeyExchange;
    KeyState m_eKeyState;
    // The connection that the key state, the pending request and the awaited answer are of;
    // 0 while none is established.
    uint32_t m_uKeyConnectionId;
    bool m_bKeyRequestPending;
    // The connection's key request went out and its answer has not come: only then is a key
    // answer taken.
    bool m_bKeyAnswerAwaited;
    // Set once by EndKeyWaits; no wait for a key agreement begins afterwards.
    bool m_bKeyWaitsEnded;
    // Counts the wakes of a waiting device list; notified on m_cvKeyWait after each.
    uint64_t m_uKeyWaitWakes;
    std::condition_variable m_cvKeyWait;
    std::atomic<bool> m_bKeyExchangeOK;

    // Work thread only.
    unsigned char m_abyDataKey[KeyExchangeContext::kKeyLength];
    CAESAlgorithm m_AESAlgorithm;
};

}  // namespace Tamber
