#include "logical/UpgradeServer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "corvel/GuidUtil.h"
#include "corvel/IdentifyUtil.h"
#include "foundation/PluginLog.h"
#include "foundation/PluginWorkThread.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadCheck.h"
#include "logical/ExchangePublicKeyTask.h"
#include "logical/NetworkComm/WebSocket/WebSocketClient.h"
#include "logical/NetworkComm/protocol/CMessage.h"
#include "logical/NetworkComm/protocol/DHAlgorithm.h"
#include "logical/NetworkComm/protocol/DHShareKeyRsp.h"
#include "logical/NetworkComm/protocol/DeviceUpdateInfosPost.h"
#include "logical/NetworkComm/protocol/NotifyDevUpdateStates.h"
#include "logical/NetworkComm/protocol/ProtocolHelper.h"
#include "logical/NetworkComm/protocol/ResponseStatus.h"
#include "logical/NetworkComm/protocol/ShareKey.h"

namespace Tamber {

namespace {

const char* const kCryptoLogModule = "Tamber";
const char* const kClientLogModule = "mrb";

// What of a received text goes into its log line: the line holds less anyway, and a text of
// many megabytes is not scanned whole for it.
const size_t kLoggedTextBytes = 4096;

orvanedesk::DevUpdateInfoParam ToHostRecord(const DeviceUpdateInfo& stEntry) {
    orvanedesk::DevUpdateInfoParam stInfo;
    stInfo.strGUID = stEntry.Guid;
    stInfo.strName = stEntry.Name;
    stInfo.strUpdatePackageName = stEntry.UpdatePackageName;
    stInfo.strUpdateDescription = stEntry.UpdateDescription;
    stInfo.strUpdatePackageVersion = stEntry.UpdatePackageVersion;
    stInfo.stHistory.iLanguage = stEntry.History.Language;
    stInfo.stHistory.strConfigVersion = stEntry.History.ConfigVersion;
    stInfo.stHistory.strDevTypeName = stEntry.History.DevTypeName;
    stInfo.stHistory.strFirmwareVersion = stEntry.History.FirmwareVersion;
    stInfo.stHistory.strBuildNumber = stEntry.History.BuildNumber;
    return stInfo;
}

orvanedesk::DevUpdateStateParam ToHostRecord(const DevUpdateState& stEntry) {
    orvanedesk::DevUpdateStateParam stState;
    stState.strGUID = stEntry.Guid;
    stState.strName = stEntry.Name;
    stState.strUpdatePackageName = stEntry.UpdatePackageName;
    stState.iProgress = stEntry.Progress;
    stState.iState = stEntry.State;
    stState.iError = stEntry.Error;
    return stState;
}

CProtocolHelper& ProtocolHelper() { return Corvel::CSingleton<CProtocolHelper>::Instance(); }

}  // namespace

CUpgradeServer::CUpgradeServer(const std::string& strGUID, const std::string& strName,
                               const orvanedesk::ServerInfo& stServerInfo, bool bAutoAdded, bool bEnabled)
    : CEntity(strGUID),
      Corvel::CObserverableWrap<CUpgradeServer, orvanedesk::IAbstractUpgradeServerObserver>(this),
      m_bEnabled(bEnabled),
      m_bAutoAdded(bAutoAdded),
      m_strName(strName),
      m_stServerInfo(stServerInfo),
      m_pWebSocketClient(new (std::nothrow) CWebSocketClient()),
      m_eKeyState(kKeyNone),
      m_uKeyConnectionId(0),
      m_bKeyRequestPending(false),
      m_bKeyAnswerAwaited(false),
      m_bKeyWaitsEnded(false),
      m_uKeyWaitWakes(0),
      m_bKeyExchangeOK(true),
      m_AESAlgorithm(128, CAESAlgorithm::kModeECB) {
    std::memset(m_abyDataKey, 0, sizeof(m_abyDataKey));
    if (m_pWebSocketClient != nullptr) {
        m_pWebSocketClient->AddObserver(this);
    }
}

CUpgradeServer::~CUpgradeServer() {
    // A notification of this server running on the loop ends before the members go.
    RevokeAll();
    if (m_pWebSocketClient != nullptr) {
        m_pWebSocketClient->RemoveObserverSync(this);
        delete m_pWebSocketClient;
    }
}

void CUpgradeServer::EndKeyWaits() {
    {
        std::lock_guard<std::mutex> lock(m_mutexKeyExchange);
        m_bKeyWaitsEnded = true;
        ++m_uKeyWaitWakes;
    }
    m_cvKeyWait.notify_all();
}

void CUpgradeServer::StopClientEvents() {
    if (m_pWebSocketClient != nullptr) {
        m_pWebSocketClient->RemoveObserverSync(this);
    }
}

bool CUpgradeServer::Connect() {
    TAMBER_DCHECK_ON_GUI_THREAD();
    if (!IsAlive()) {
        Corvel::Error::SetLastError(kErrorDeletedOrOpen);
        return false;
    }
    if (!IsEnabled()) {
        Corvel::Error::SetLastError(kErrorDisabled);
        return false;
    }
    if (m_pWebSocketClient == nullptr) {
        return false;
    }
    if (!m_pWebSocketClient->IsHandleInvalid()) {
        Corvel::Error::SetLastError(kErrorDeletedOrOpen);
        return false;
    }
    const orvanedesk::ServerInfo stServerInfo = [this] {
        std::lock_guard<std::mutex> lock(m_mutexInfo);
        m_stClientEndpoint = m_stServerInfo;
        return m_stServerInfo;
    }();
    return m_pWebSocketClient->ConnectServer(stServerInfo.strAddress, stServerInfo.usPort);
}

bool CUpgradeServer::Disconnect() {
    TAMBER_DCHECK_ON_GUI_THREAD();
    if (!IsAlive()) {
        Corvel::Error::SetLastError(kErrorDeletedOrOpen);
        return false;
    }
    if (IsClientOpen()) {
        return m_pWebSocketClient->DisconnectServer();
    }
    return true;
}

void CUpgradeServer::RefreshConnection() {
    TAMBER_DCHECK_ON_GUI_THREAD();
    if (IsClientOpen() && !IsConnected()) {
        bool bStale = false;
        {
            std::lock_guard<std::mutex> lock(m_mutexInfo);
            bStale = m_stClientEndpoint != m_stServerInfo;
        }
        if (bStale) {
            Disconnect();
        }
    }
    if (!IsClientOpen()) {
        Connect();
    }
}

void CUpgradeServer::SetEnable(bool bEnabled) {
    TAMBER_DCHECK_ON_GUI_THREAD();
    m_bEnabled.store(bEnabled);
    const bool bOpen = IsClientOpen();
    if (bEnabled && !bOpen) {
        Connect();
    } else if (!bEnabled && bOpen) {
        Disconnect();
    }
}

orvanedesk::UpgradeServerInfo CUpgradeServer::GetInfo() const {
    const bool bConnected = IsConnected();
    std::lock_guard<std::mutex> lock(m_mutexInfo);
    return orvanedesk::UpgradeServerInfo(GetGUID(), m_strName, m_stServerInfo.strAddress, m_stServerInfo.usPort,
                                         bConnected);
}

std::string CUpgradeServer::GetName() const {
    std::lock_guard<std::mutex> lock(m_mutexInfo);
    return m_strName;
}

std::string CUpgradeServer::GetAddress() const {
    std::lock_guard<std::mutex> lock(m_mutexInfo);
    return m_stServerInfo.strAddress;
}

uint16_t CUpgradeServer::GetPort() const {
    std::lock_guard<std::mutex> lock(m_mutexInfo);
    return m_stServerInfo.usPort;
}

bool CUpgradeServer::IsConnected() const {
    return m_pWebSocketClient != nullptr && m_pWebSocketClient->IsConnected();
}

bool CUpgradeServer::IsClientOpen() const {
    return m_pWebSocketClient != nullptr && !m_pWebSocketClient->IsHandleInvalid();
}

bool CUpgradeServer::IsKeyExchanged() const { return m_bKeyExchangeOK.load(); }

bool CUpgradeServer::IsEnabled() const { return m_bEnabled.load(); }

bool CUpgradeServer::IsAutoAdded() const { return m_bAutoAdded; }

Corvel::Error::ErrorCode CUpgradeServer::GetConnectError() const {
    std::lock_guard<std::mutex> lock(m_mutexInfo);
    return m_stConnectError;
}

void CUpgradeServer::NotifyObservers(const Param& stParam) {
    TAMBER_DCHECK_ON_NOTIFY_LOOP();
    GetObserverList().NotifyCopy(&orvanedesk::IAbstractUpgradeServerObserver::UpdateUpgradeServerState, stParam);
}

void CUpgradeServer::QueueNotification(const Param& stParam) { AsyncNotifyObservers(stParam); }

void CUpgradeServer::UpdateWebSocketClientState(const IWebSocketClientObserver::Param& stParam) {
    TAMBER_DCHECK_ON_NOTIFY_LOOP();
    switch (stParam.iType) {
        case IWebSocketClientObserver::EstablishMsg:
            OnEstablished(stParam.uConnectionId);
            break;
        case IWebSocketClientObserver::ErrorMsg: {
            OnLinkDown();
            Param stNotification(GetGUID(), orvanedesk::IAbstractUpgradeServerObserver::ConnectFailed);
            stNotification.stError = stParam.stError;
            QueueNotification(stNotification);
            std::lock_guard<std::mutex> lock(m_mutexInfo);
            m_stConnectError = stParam.stError;
            break;
        }
        case IWebSocketClientObserver::CloseMsg:
            OnLinkDown();
            QueueNotification(Param(GetGUID(), orvanedesk::IAbstractUpgradeServerObserver::Disconnected));
            break;
        case IWebSocketClientObserver::TextMsg:
            OnText(stParam);
            break;
        default:
            break;
    }
}

void CUpgradeServer::OnEstablished(uint32_t uConnectionId) {
    {
        // A new connection: whatever was agreed before does not hold on it.
        std::lock_guard<std::mutex> lock(m_mutexKeyExchange);
        m_eKeyState = kKeyNone;
        m_uKeyConnectionId = uConnectionId;
        m_bKeyRequestPending = true;
        m_bKeyAnswerAwaited = false;
        ++m_uKeyWaitWakes;
    }
    m_cvKeyWait.notify_all();
    QueueNotification(Param(GetGUID(), orvanedesk::IAbstractUpgradeServerObserver::Connected));
    details::CExchangePublicKeyTask* pTask = new (std::nothrow) details::CExchangePublicKeyTask(this);
    if (pTask != nullptr) {
        Corvel::CSingleton<CPluginWorkThread>::Instance().PostTask(pTask);
    }
}

void CUpgradeServer::OnLinkDown() {
    // The security id stays (the next key request clears it) but no longer lets logins out.
    {
        std::lock_guard<std::mutex> lock(m_mutexKeyExchange);
        m_eKeyState = kKeyNone;
        m_uKeyConnectionId = 0;
        m_bKeyRequestPending = false;
        m_bKeyAnswerAwaited = false;
        ++m_uKeyWaitWakes;
    }
    m_cvKeyWait.notify_all();
}

void CUpgradeServer::OnText(const IWebSocketClientObserver::Param& stParam) {
    const std::string& strText = stParam.strText;
    TAMBER_LOG_INFO(kClientLogModule, "IWebSocketClientObserver::TextMsg : [ %.*s ].",
                    static_cast<int>(std::min(strText.size(), kLoggedTextBytes)), strText.data());
    const std::shared_ptr<CMessage> pMessage = ProtocolHelper().ParseMessage(strText);
    if (!pMessage) {
        return;
    }
    const MessageMetaCode& stMeta = pMessage->GetMeta();
    const std::shared_ptr<IPackContent>& pContent = pMessage->GetMessage().Pack.Content;
    if (stMeta.iCommand == kCommandNotifyDeviceNeedUpdate && stMeta.iType == kTypePost) {
        auto pPost = std::dynamic_pointer_cast<DeviceUpdateInfosPost>(pContent);
        if (IsKeyExchanged() && pPost && !pPost->DeviceUpdateInfoList.empty()) {
            Param stNotification(GetGUID(), orvanedesk::IAbstractUpgradeServerObserver::DevUpdateInfos);
            for (const std::shared_ptr<DeviceUpdateInfo>& pEntry : pPost->DeviceUpdateInfoList) {
                stNotification.vecUpdateInfo.push_back(pEntry ? ToHostRecord(*pEntry) : orvanedesk::DevUpdateInfoParam());
            }
            QueueNotification(stNotification);
        }
    } else if (stMeta.iCommand == kCommandNotifyDeviceUpdateStatus && stMeta.iType == kTypePost) {
        auto pPost = std::dynamic_pointer_cast<NotifyDevUpdateStates>(pContent);
        if (pPost && !pPost->DevUpdateStateList.empty()) {
            Param stNotification(GetGUID(), orvanedesk::IAbstractUpgradeServerObserver::DevUpdateStates);
            for (const std::shared_ptr<DevUpdateState>& pEntry : pPost->DevUpdateStateList) {
                stNotification.vecUpdateState.push_back(pEntry ? ToHostRecord(*pEntry) : orvanedesk::DevUpdateStateParam());
            }
            QueueNotification(stNotification);
        }
    } else if (stMeta.iCommand == kCommandExchangePublicKey && stMeta.iType == kTypeRsp) {
        OnKeyAnswer(pMessage, stParam.uConnectionId);
    }
}

void CUpgradeServer::OnKeyAnswer(const std::shared_ptr<CMessage>& pMessage, uint32_t uConnectionId) {
    const std::shared_ptr<IPackContent>& pContent = pMessage->GetMessage().Pack.Content;
    const std::shared_ptr<DHShareKeyRsp> pAnswer = std::dynamic_pointer_cast<DHShareKeyRsp>(pContent);
    const std::shared_ptr<ResponseStatus> pStatus =
        pAnswer ? nullptr : std::dynamic_pointer_cast<ResponseStatus>(pContent);
    if (!pAnswer && !pStatus) {
        return;
    }
    bool bAwaited = false;
    {
        // One answer per request of this connection: a second one, one before the request or
        // one meant for an earlier connection must not replace what was agreed.
        std::lock_guard<std::mutex> lock(m_mutexKeyExchange);
        bAwaited = m_bKeyAnswerAwaited && uConnectionId == m_uKeyConnectionId;
        if (bAwaited) {
            m_bKeyAnswerAwaited = false;
        }
    }
    if (!bAwaited) {
        TAMBER_LOG_WARN(kCryptoLogModule, "Ignored an unsolicited key answer from upgrade server [ %s ].",
                        GetGUID().c_str());
        return;
    }
    if (pAnswer) {
        KeyExchangeContext stDerived;
        const bool bDerived =
            g_pDHAlgorithm && DeriveShareKey(*g_pDHAlgorithm, pAnswer->PublicKey, stDerived.abyDigest, stDerived.abyShareKey);
        if (!bDerived) {
            // No share key, so no agreement: the answer's id is not kept.
            TAMBER_LOG_ERROR(kCryptoLogModule, "Failed to GenerateShareKey.");
            SetKeyFailed();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutexKeyExchange);
            m_stKeyExchange.strSecuSID = pAnswer->SecuSID;
            m_stKeyExchange.strServerPublicKey = pAnswer->PublicKey;
            std::memcpy(m_stKeyExchange.abyDigest, stDerived.abyDigest, sizeof(m_stKeyExchange.abyDigest));
            std::memcpy(m_stKeyExchange.abyShareKey, stDerived.abyShareKey, sizeof(m_stKeyExchange.abyShareKey));
            // The ECB cipher ignores the IV; it only has to be set with the key.
            std::memcpy(m_stKeyExchange.abyIV, stDerived.abyDigest + KeyExchangeContext::kKeyLength,
                        sizeof(m_stKeyExchange.abyIV));
            m_eKeyState = kKeyAgreed;
            m_bKeyExchangeOK.store(true);
            ++m_uKeyWaitWakes;
        }
        m_cvKeyWait.notify_all();
        QueueNotification(Param(GetGUID(), orvanedesk::IAbstractUpgradeServerObserver::KeyExchanged));
    } else if (pStatus->ErrorCode == ResponseStatus::kKeyExchangeRefused) {
        {
            std::lock_guard<std::mutex> lock(m_mutexKeyExchange);
            m_eKeyState = kKeyRefused;
            m_bKeyExchangeOK.store(false);
            ++m_uKeyWaitWakes;
        }
        m_cvKeyWait.notify_all();
        QueueNotification(Param(GetGUID(), orvanedesk::IAbstractUpgradeServerObserver::KeyExchangeRefused));
    } else {
        TAMBER_LOG_ERROR(kCryptoLogModule, "Failt to EXCHANGE_PUBLICKEY. Error Code: [%d].", pStatus->ErrorCode);
        // No agreement will come on this request: a waiting device list stops waiting.
        SetKeyFailed();
    }
}

void CUpgradeServer::SetKeyFailed() {
    {
        std::lock_guard<std::mutex> lock(m_mutexKeyExchange);
        m_eKeyState = kKeyFailed;
        ++m_uKeyWaitWakes;
    }
    m_cvKeyWait.notify_all();
}

void CUpgradeServer::RequestExchangePublicKey() {
    TAMBER_DCHECK_ON_WORK_THREAD();
    KeyExchangeContext stRequest;
    uint32_t uConnectionId = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutexKeyExchange);
        if (!m_bKeyRequestPending) {
            return;
        }
        m_bKeyRequestPending = false;
        // Before the send, so that an answer arriving at once finds it.
        m_bKeyAnswerAwaited = true;
        uConnectionId = m_uKeyConnectionId;
        stRequest = m_stKeyExchange;
    }
    if (g_pDHAlgorithm &&
        !g_pDHAlgorithm->GenerateLocalKeyC(stRequest.strP, stRequest.strG, stRequest.strPublicKey, stRequest.strPrivateKey)) {
        TAMBER_LOG_ERROR(kCryptoLogModule, "Failt to GenerateLocalKeyC.");
    }
    stRequest.strRequestSecuSID = Corvel::GuidUtil::CreateGuid();
    {
        std::lock_guard<std::mutex> lock(m_mutexKeyExchange);
        m_stKeyExchange.strP = stRequest.strP;
        m_stKeyExchange.strG = stRequest.strG;
        m_stKeyExchange.strPublicKey = stRequest.strPublicKey;
        m_stKeyExchange.strPrivateKey = stRequest.strPrivateKey;
        m_stKeyExchange.strRequestSecuSID = stRequest.strRequestSecuSID;
        // The previous agreement ends here.
        m_stKeyExchange.strServerPublicKey.clear();
        m_stKeyExchange.strSecuSID.clear();
    }

    const std::string strTokenInput =
        stRequest.strRequestSecuSID + stRequest.strPublicKey + stRequest.strP + stRequest.strG;
    std::string strToken;
    Corvel::IdentifyUtil::GetTokenValue(strTokenInput.data(), strTokenInput.size(), strToken);
    DHShareKeyReq stKeyRequest;
    stKeyRequest.P = stRequest.strP;
    stKeyRequest.G = stRequest.strG;
    stKeyRequest.PublicKey = stRequest.strPublicKey;
    stKeyRequest.SecuSID = stRequest.strRequestSecuSID;
    stKeyRequest.AESSupports = stRequest.strAESSupports;
    SendRequest(ProtocolHelper().BuildExchangePublicKeyReq(stKeyRequest, strToken), uConnectionId);
}

std::string CUpgradeServer::XmlToSend(const std::shared_ptr<CMessage>& pMessage) const {
    // Sent once: its records go as soon as the document is built from them.
    return pMessage && m_pWebSocketClient != nullptr ? pMessage->TakeXml() : std::string();
}

// A failed send is logged by the client and not repeated.
bool CUpgradeServer::SendRequest(const std::shared_ptr<CMessage>& pMessage) {
    if (m_pWebSocketClient == nullptr) {
        return false;
    }
    const std::string strXml = XmlToSend(pMessage);
    return strXml.empty() || m_pWebSocketClient->SendMsgToServer(strXml);
}

bool CUpgradeServer::SendRequest(const std::shared_ptr<CMessage>& pMessage, uint32_t uConnectionId) {
    if (m_pWebSocketClient == nullptr) {
        return false;
    }
    const std::string strXml = XmlToSend(pMessage);
    return strXml.empty() || m_pWebSocketClient->SendMsgToServer(strXml, uConnectionId);
}

}  // namespace Tamber
