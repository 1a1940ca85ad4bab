#pragma once

#include <atomic>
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

    // How long AddDevices waits for the key agreement of a connection: kKeyWaitPolls sleeps of
    // kKeyWaitPollMs.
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
    // connection: otherwise the list is dropped (the host sends it again after notification 5).
    // Each request is built, sent and freed before the next is built, so a list costs the
    // memory of one request whatever its length; once a request cannot be sent, the rest of
    // the list is dropped with one Error.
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
        bool bRequestPending = false;
        std::string strSecuSID;
        unsigned char abyShareKey[KeyExchangeContext::kKeyLength] = {};
        unsigned char abyIV[KeyExchangeContext::kKeyLength] = {};
    };

    void QueueNotification(const Param& stParam);
    void OnEstablished();
    void OnLinkDown();
    void OnText(const std::string& strText);
    void OnKeyAnswer(const std::shared_ptr<CMessage>& pMessage);

    KeySnapshot TakeKeySnapshot() const;
    // Waits for the agreement of the current connection as AddDevices does; false when it
    // ends without one.
    bool WaitForShareKey(KeySnapshot& stSnapshot);
    std::string GenerateDataKey(const KeySnapshot& stSnapshot);
    void DropDevices(size_t nDevices, const char* pszReason);
    void DropOrders(size_t nOrders, const char* pszReason);
    // One Error naming this server, what was not sent, how many and why.
    void LogDropped(const char* pszOperation, size_t nDropped, const char* pszWhat, const char* pszReason);
    // False when the request could not go out: no client, or the client's send failed. A
    // request that cannot be written as text is skipped and does not count as a failure.
    bool SendRequest(const std::shared_ptr<CMessage>& pMessage);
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

    // Set by the constructor, deleted by the destructor; null when it could not be made.
    CWebSocketClient* const m_pWebSocketClient;

    // Guards the key-exchange context and the connection's agreement, so that the work thread
    // sees a security id and the share key of the same answer together.
    mutable std::mutex m_mutexKeyExchange;
    KeyExchangeContext m_stKeyExchange;
    KeyState m_eKeyState;
    bool m_bKeyRequestPending;
    std::atomic<bool> m_bKeyExchangeOK;

    // Work thread only.
    unsigned char m_abyDataKey[KeyExchangeContext::kKeyLength];
    CAESAlgorithm m_AESAlgorithm;
};

}  // namespace Tamber
