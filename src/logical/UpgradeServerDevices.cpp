// The device operations of CUpgradeServer, all on the work thread.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "corvel/IdentifyUtil.h"
#include "foundation/PluginLog.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadCheck.h"
#include "logical/NetworkComm/WebSocket/WebSocketClient.h"
#include "logical/NetworkComm/protocol/Base64.h"
#include "logical/NetworkComm/protocol/CMessage.h"
#include "logical/NetworkComm/protocol/DHAlgorithm.h"
#include "logical/NetworkComm/protocol/ProtocolHelper.h"
#include "logical/PollWait.h"
#include "logical/UpgradeServer.h"

namespace Tamber {

namespace {

const char* const kLogModule = "Tamber";
const int32_t kDataKeyCipherBufferSize = 256;
const int32_t kTextCipherBufferSize = 1024;
const char* const kRequestNotSent = "a request could not be sent";

// The base64 of the cipher text into strEncoded; empty when the encoder fails.
void ToBase64(const unsigned char* pbyData, int32_t iLength, std::string& strEncoded) {
    if (base64_encode_into(pbyData, iLength, strEncoded) <= 0) {
        strEncoded.clear();
        TAMBER_LOG_ERROR(kLogModule, "Failt to base64_encode.");
    }
}

// Hands the ranges [nBegin, nEnd) of at most iBatchSize entries to fSend, in order, each only
// after fSend has returned for the one before: a request is built, sent and freed before the
// next one is built. Once a range cannot be sent the rest would fail the same way on the lost
// link (one logged frame each), so nothing more is sent; the result is the number of entries
// not sent, 0 when all went.
template <class SendFn>
size_t SendInBatches(size_t nEntries, int32_t iBatchSize, SendFn fSend) {
    const size_t nBatchSize = static_cast<size_t>(iBatchSize);
    for (size_t nBegin = 0; nBegin < nEntries; nBegin += nBatchSize) {
        if (!fSend(nBegin, std::min(nBegin + nBatchSize, nEntries))) {
            return nEntries - nBegin;
        }
    }
    return 0;
}

}  // namespace

CUpgradeServer::KeySnapshot CUpgradeServer::TakeKeySnapshot() const {
    std::lock_guard<std::mutex> lock(m_mutexKeyExchange);
    return TakeKeySnapshotLocked();
}

CUpgradeServer::KeySnapshot CUpgradeServer::TakeKeySnapshotLocked() const {
    KeySnapshot stSnapshot;
    stSnapshot.eState = m_eKeyState;
    stSnapshot.uConnectionId = m_uKeyConnectionId;
    stSnapshot.bRequestPending = m_bKeyRequestPending;
    stSnapshot.strSecuSID = m_stKeyExchange.strSecuSID;
    std::memcpy(stSnapshot.abyShareKey, m_stKeyExchange.abyShareKey, sizeof(stSnapshot.abyShareKey));
    std::memcpy(stSnapshot.abyIV, m_stKeyExchange.abyIV, sizeof(stSnapshot.abyIV));
    return stSnapshot;
}

bool CUpgradeServer::WaitForShareKey(KeySnapshot& stSnapshot) {
    // The connection the list is to go on: an agreement of any other does not protect it.
    const uint32_t uConnectionId = m_pWebSocketClient != nullptr ? m_pWebSocketClient->GetConnectionId() : 0;
    std::unique_lock<std::mutex> lock(m_mutexKeyExchange);
    for (int iPolls = 0;; ++iPolls) {
        // Whatever wakes the wait from here on ends the poll below at once.
        const uint64_t uWakes = m_uKeyWaitWakes;
        if (m_bKeyWaitsEnded || !IsAlive() || uConnectionId == 0 ||
            m_pWebSocketClient->GetConnectionId() != uConnectionId) {
            return false;
        }
        stSnapshot = TakeKeySnapshotLocked();
        // A state of another connection is one the notification loop has not seen end yet.
        if (stSnapshot.uConnectionId == uConnectionId) {
            if (stSnapshot.eState == kKeyAgreed) {
                return true;
            }
            if (stSnapshot.eState == kKeyRefused || stSnapshot.eState == kKeyFailed) {
                return false;
            }
            if (stSnapshot.bRequestPending) {
                // The connection's key task is still queued behind this one: without the
                // request sent from here no answer could come while this task holds the work
                // thread.
                lock.unlock();
                RequestExchangePublicKey();
                lock.lock();
            }
        }
        if (iPolls == kKeyWaitPolls) {
            return false;
        }
        PollWait::WaitPoll(m_cvKeyWait, lock, kKeyWaitPollMs, [&] { return m_uKeyWaitWakes != uWakes; });
    }
}

void CUpgradeServer::DropDevices(size_t nDevices, const char* pszReason) {
    LogDropped("AddDevices", nDevices, "devices", pszReason);
}

void CUpgradeServer::DropOrders(size_t nOrders, const char* pszReason) {
    LogDropped("UpgradeDevices", nOrders, "orders", pszReason);
}

void CUpgradeServer::LogDropped(const char* pszOperation, size_t nDropped, const char* pszWhat,
                                const char* pszReason) {
    if (nDropped == 0) {
        return;
    }
    const std::string strName = GetName();
    const std::string strAddress = GetAddress();
    TAMBER_LOG_ERROR(kLogModule, "Failed to %s to upgrade server [ %s ] (%s, %s:%u): %s. %zu %s dropped.", pszOperation,
                     GetGUID().c_str(), strName.c_str(), strAddress.c_str(), static_cast<unsigned>(GetPort()),
                     pszReason, nDropped, pszWhat);
}

std::string CUpgradeServer::GenerateDataKey() {
    TAMBER_DCHECK_ON_WORK_THREAD();
    return GenerateDataKey(TakeKeySnapshot());
}

std::string CUpgradeServer::GenerateDataKey(const KeySnapshot& stSnapshot) {
    std::memset(m_abyDataKey, 0, sizeof(m_abyDataKey));
    if (!g_pDHAlgorithm ||
        g_pDHAlgorithm->GenerateRandomBytes(m_abyDataKey, sizeof(m_abyDataKey)) != static_cast<int32_t>(sizeof(m_abyDataKey))) {
        TAMBER_LOG_ERROR(kLogModule, "Failed to GenerateRandomBytes.");
        return std::string();
    }
    m_AESAlgorithm.SetKeyAndIV(stSnapshot.abyIV, sizeof(stSnapshot.abyIV), stSnapshot.abyShareKey,
                               sizeof(stSnapshot.abyShareKey));
    unsigned char abyCipher[kDataKeyCipherBufferSize] = {0};
    int32_t iCipherLength = 0;
    if (m_AESAlgorithm.Encrypt(m_abyDataKey, sizeof(m_abyDataKey), abyCipher, sizeof(abyCipher), &iCipherLength) != 0) {
        TAMBER_LOG_ERROR(kLogModule, "Failt to encrtpt datakey.");
        return std::string();
    }
    std::string strDataKey;
    ToBase64(abyCipher, iCipherLength, strDataKey);
    return strDataKey;
}

std::string CUpgradeServer::EncryptData(const std::string& strText) {
    TAMBER_DCHECK_ON_WORK_THREAD();
    unsigned char abyIV[KeyExchangeContext::kKeyLength];
    {
        std::lock_guard<std::mutex> lock(m_mutexKeyExchange);
        std::memcpy(abyIV, m_stKeyExchange.abyIV, sizeof(abyIV));
    }
    m_AESAlgorithm.SetKeyAndIV(abyIV, sizeof(abyIV), m_abyDataKey, sizeof(m_abyDataKey));
    std::string strEncoded;
    EncryptText(strText, strEncoded);
    return strEncoded;
}

void CUpgradeServer::EncryptText(const std::string& strText, std::string& strEncoded) {
    // Not zeroed first: only the cipher bytes that Encrypt writes are read, so clearing 1 KB for
    // every user name and password bought nothing.
    unsigned char abyCipher[kTextCipherBufferSize];
    int32_t iCipherLength = 0;
    // A text of kTextCipherBufferSize bytes or more does not fit once padded.
    if (strText.size() >= static_cast<size_t>(kTextCipherBufferSize) ||
        m_AESAlgorithm.Encrypt(reinterpret_cast<const unsigned char*>(strText.data()),
                               static_cast<int32_t>(strText.size()), abyCipher, sizeof(abyCipher),
                               &iCipherLength) != 0) {
        strEncoded.clear();
        TAMBER_LOG_ERROR(kLogModule, "Failt to encrtpt datakey.");
        return;
    }
    // The text has been read in full, so strEncoded may be the text itself.
    ToBase64(abyCipher, iCipherLength, strEncoded);
}

void CUpgradeServer::EncryptLogins(std::vector<orvanedesk::AddDeviceParam>& vecDevices) {
    EncryptLogins(vecDevices, TakeKeySnapshot().abyIV);
}

void CUpgradeServer::EncryptLogins(std::vector<orvanedesk::AddDeviceParam>& vecDevices, const unsigned char* pbyIV) {
    // One key for every text of the list: Encrypt re-keys its context from it for each text.
    m_AESAlgorithm.SetKeyAndIV(pbyIV, KeyExchangeContext::kKeyLength, m_abyDataKey, sizeof(m_abyDataKey));
    for (orvanedesk::AddDeviceParam& stDevice : vecDevices) {
        EncryptText(stDevice.stLoginInfo.strUserName, stDevice.stLoginInfo.strUserName);
        EncryptText(stDevice.stLoginInfo.strPassword, stDevice.stLoginInfo.strPassword);
    }
}

void CUpgradeServer::AddDevices(const std::vector<orvanedesk::AddDeviceParam>& vecDevices) {
    TAMBER_DCHECK_ON_WORK_THREAD();
    KeySnapshot stSnapshot;
    if (!WaitForShareKey(stSnapshot)) {
        DropDevices(vecDevices.size(), "no share key agreed on the current connection");
        return;
    }
    const std::string strDataKey = GenerateDataKey(stSnapshot);
    if (strDataKey.empty()) {
        DropDevices(vecDevices.size(), "no data key");
        return;
    }
    const std::string strTokenInput = stSnapshot.strSecuSID + strDataKey;
    std::string strToken;
    Corvel::IdentifyUtil::GetTokenValue(strTokenInput.data(), strTokenInput.size(), strToken);

    const CProtocolHelper& helper = Corvel::CSingleton<CProtocolHelper>::Instance();
    const size_t nNotSent = SendInBatches(vecDevices.size(), CProtocolHelper::kAddDevicesBatchSize,
                                          [&](size_t nBegin, size_t nEnd) {
                                              // The batch's own copy, whose texts the request's records take.
                                              std::vector<orvanedesk::AddDeviceParam> vecBatch(
                                                  vecDevices.begin() + static_cast<std::ptrdiff_t>(nBegin),
                                                  vecDevices.begin() + static_cast<std::ptrdiff_t>(nEnd));
                                              EncryptLogins(vecBatch, stSnapshot.abyIV);
                                              return SendRequest(helper.BuildAddDevicesReq(
                                                                     std::move(vecBatch), strToken, strDataKey,
                                                                     stSnapshot.strSecuSID),
                                                                 stSnapshot.uConnectionId);
                                          });
    DropDevices(nNotSent, kRequestNotSent);
}

void CUpgradeServer::DelDevices(const std::vector<std::string>& vecGuids) {
    TAMBER_DCHECK_ON_WORK_THREAD();
    SendRequest(Corvel::CSingleton<CProtocolHelper>::Instance().BuildDelDevicesReq(vecGuids));
}

void CUpgradeServer::UpgradeDevices(const std::vector<orvanedesk::DevUpdateParam>& vecOrders) {
    TAMBER_DCHECK_ON_WORK_THREAD();
    const CProtocolHelper& helper = Corvel::CSingleton<CProtocolHelper>::Instance();
    const size_t nNotSent =
        SendInBatches(vecOrders.size(), CProtocolHelper::kDevUpdateBatchSize, [&](size_t nBegin, size_t nEnd) {
            return SendRequest(helper.BuildSetDevUpdateReq(std::vector<orvanedesk::DevUpdateParam>(
                vecOrders.begin() + static_cast<std::ptrdiff_t>(nBegin),
                vecOrders.begin() + static_cast<std::ptrdiff_t>(nEnd))));
        });
    DropOrders(nNotSent, kRequestNotSent);
}

}  // namespace Tamber
