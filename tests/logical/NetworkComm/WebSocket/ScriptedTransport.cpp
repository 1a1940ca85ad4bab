/*
 * Records each call the client makes on the transport, with its handle and thread, and lets a test
 * play back events to the callback given at Create. Report numbers an event from the tracked
 * connections and delivers it; ReportOn delivers it with a number of the test's choice. Two
 * mutexes split the work: m_mtx guards the records and is never held during a callback, while
 * m_mtxReport is held for the whole of a delivery so that Destroy can wait for it.
 */
#include "ScriptedTransport.h"

#include <algorithm>

namespace {
thread_local int32_t t_iLastError = 0;
// True on a thread while it runs a callback from Deliver. Destroy reads it to tell a call from
// inside the callback from one on another thread.
thread_local bool t_bReporting = false;
}  // namespace

CScriptedTransport& CScriptedTransport::Instance() {
    static CScriptedTransport s_transport;
    return s_transport;
}

// m_iLastHandle keeps counting, so handles stay unique across tests and an event for an old handle
// finds no parameter block and is dropped.
void CScriptedTransport::Reset() {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_vecCalls.clear();
    m_vecCreated.clear();
    m_vecSent.clear();
    m_vecAcks.clear();
    m_vecLive.clear();
    m_mapOpenConnections.clear();
    m_uLastConnection = 0;
    m_iCreateError = 0;
    m_iSendError = 0;
}

// Hits one Create only, which clears it.
void CScriptedTransport::FailNextCreate(int32_t iError) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_iCreateError = iError;
}

// Stays in force for every later send on any handle until it is set to 0 or Reset is called.
void CScriptedTransport::FailSends(int32_t iError) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_iSendError = iError;
}

// The connection state changes before the callback runs, so a client that sends from its establish
// callback finds the connection open.
void CScriptedTransport::Report(int32_t iHandle, int32_t iType, const char* pPayload, uint32_t uiLen) {
    Deliver(iHandle, NumberEvent(iHandle, iType), iType, pPayload, uiLen);
}

// Leaves the tracked connection alone, so a test can deliver an event with an old number while a
// newer connection is open.
void CScriptedTransport::ReportOn(int32_t iHandle, uint32_t uConnectionId, int32_t iType, const char* pPayload,
                                  uint32_t uiLen) {
    Deliver(iHandle, uConnectionId, iType, pPayload, uiLen);
}

uint32_t CScriptedTransport::OpenConnection(int32_t iHandle) const {
    std::lock_guard<std::mutex> lock(m_mtx);
    auto it = m_mapOpenConnections.find(iHandle);
    return it != m_mapOpenConnections.end() ? it->second : 0;
}

// All handles share one counter. On a fresh transport, establish gives 1, a text then carries 1,
// the close carries 1 and ends it, and a text after that carries 0.
uint32_t CScriptedTransport::NumberEvent(int32_t iHandle, int32_t iType) {
    std::lock_guard<std::mutex> lock(m_mtx);
    uint32_t& uOpen = m_mapOpenConnections[iHandle];
    switch (iType) {
        case ESTABLISH_MSG:
            uOpen = ++m_uLastConnection;
            return uOpen;
        case TEXT_MSG:
            return uOpen;
        case NO_TYPE:
        case CLOSE_MSG: {
            const uint32_t uEnded = uOpen;
            uOpen = 0;
            return uEnded;
        }
        default:
            return 0;
    }
}

// The parameter block outlives Destroy, so an event reported after it still reaches the callback;
// a test can use this to see how the client treats a late event.
void CScriptedTransport::Deliver(int32_t iHandle, uint32_t uConnectionId, int32_t iType, const char* pPayload,
                                 uint32_t uiLen) {
    NET_WEBSOCKETCLIENT_PARAM stParam{};
    if (!FindBlock(iHandle, stParam)) return;
    NET_WEBSOCKETCLIENT_MSG stMsg{};
    stMsg.iHandle = iHandle;
    stMsg.iMsgType = iType;
    stMsg.pPayload = pPayload;
    stMsg.uiPayloadLen = uiLen;
    stMsg.uiConnectionId = uConnectionId;
    // Held while the callback runs, so deliveries on all handles go one at a time. A callback must
    // not call Report or ReportOn itself, as this mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_mtxReport);
    t_bReporting = true;
    stParam.pfnCallback(iHandle, &stMsg, stParam.pUser);
    t_bReporting = false;
}

// Takes the callback from iBlockHandle's block but passes the other arguments on untouched, so a
// test can pair it with a wrong handle, message or user pointer. It runs outside m_mtxReport, so
// Destroy does not wait for it.
void CScriptedTransport::CallCallback(int32_t iBlockHandle, int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG* pMsg,
                                      void* pUser) {
    NET_WEBSOCKETCLIENT_PARAM stParam{};
    if (FindBlock(iBlockHandle, stParam)) stParam.pfnCallback(iHandle, pMsg, pUser);
}

std::vector<CScriptedTransport::Call> CScriptedTransport::Calls() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecCalls;
}

std::vector<CScriptedTransport::Created> CScriptedTransport::Creates() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecCreated;
}

std::vector<CScriptedTransport::Sent> CScriptedTransport::Sends() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecSent;
}

std::vector<CScriptedTransport::Ack> CScriptedTransport::Acks() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecAcks;
}

size_t CScriptedTransport::CountCalls(Call::Kind eKind, int32_t iHandle) const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return static_cast<size_t>(std::count_if(m_vecCalls.begin(), m_vecCalls.end(), [&](const Call& call) {
        return call.eKind == eKind && call.iHandle == iHandle;
    }));
}

// Needs a non-null block with a valid URL, as both are read unchecked. A scripted failure is still
// recorded as a call, with handle -1, but adds no block.
int32_t CScriptedTransport::Create(const NET_WEBSOCKETCLIENT_PARAM* pParam) {
    std::lock_guard<std::mutex> lock(m_mtx);
    if (m_iCreateError != 0) {
        t_iLastError = m_iCreateError;
        m_iCreateError = 0;
        m_vecCalls.push_back({Call::kCreate, -1, std::this_thread::get_id()});
        return -1;
    }
    const int32_t iHandle = ++m_iLastHandle;
    m_vecCalls.push_back({Call::kCreate, iHandle, std::this_thread::get_id()});
    // The URL is copied out by its length because the stored block keeps only the caller's pointer
    // to it.
    m_vecCreated.push_back({iHandle, std::string(pParam->pszUrl, pParam->uiUrlLen), *pParam});
    m_vecLive.push_back(iHandle);
    return iHandle;
}

int32_t CScriptedTransport::Start(int32_t iHandle) {
    // Record locks m_mtx itself, so it has to run before the lock below.
    Record(Call::kStart, iHandle);
    std::lock_guard<std::mutex> lock(m_mtx);
    return std::find(m_vecLive.begin(), m_vecLive.end(), iHandle) != m_vecLive.end() ? 1 : 0;
}

int32_t CScriptedTransport::Send(int32_t iHandle, int32_t iMsgType, int32_t iFinal, const char* pData, uint32_t uiLen) {
    return SendAs(iHandle, false, 0, iMsgType, iFinal, pData, uiLen);
}

int32_t CScriptedTransport::SendOnConnection(int32_t iHandle, uint32_t uConnectionId, int32_t iMsgType,
                                             int32_t iFinal, const char* pData, uint32_t uiLen) {
    return SendAs(iHandle, true, uConnectionId, iMsgType, iFinal, pData, uiLen);
}

// Shared by both kinds of send; bBound says whether the connection number counts. An unbound send
// succeeds even with no connection open, unless an error is scripted.
int32_t CScriptedTransport::SendAs(int32_t iHandle, bool bBound, uint32_t uConnectionId, int32_t iMsgType,
                                   int32_t iFinal, const char* pData, uint32_t uiLen) {
    Record(Call::kSend, iHandle);
    std::lock_guard<std::mutex> lock(m_mtx);
    // A scripted error goes first, so a bound send on a stale connection then reports that error
    // and not NET_ERR_NOT_CONNECTED.
    int32_t iError = m_iSendError;
    if (iError == 0 && bBound) {
        auto it = m_mapOpenConnections.find(iHandle);
        const uint32_t uOpen = it != m_mapOpenConnections.end() ? it->second : 0;
        if (uConnectionId == 0 || uConnectionId != uOpen) iError = NET_ERR_NOT_CONNECTED;
    }
    // Refused sends are recorded too; the last field tells whether the send was accepted.
    m_vecSent.push_back({iHandle, iMsgType, iFinal, std::string(pData, uiLen), bBound, uConnectionId, iError == 0});
    if (iError != 0) {
        t_iLastError = iError;
        return 0;
    }
    return 1;
}

// The call is recorded before the wait, so a test can see that Destroy was entered while a
// callback is still running. It returns 1 once per handle and 0 after that.
int32_t CScriptedTransport::Destroy(int32_t iHandle) {
    Record(Call::kDestroy, iHandle);
    if (!t_bReporting) {
        // Locked and released at once, only to wait until a delivery in progress has ended. A
        // thread inside such a delivery already holds this mutex and would deadlock here.
        std::lock_guard<std::mutex> wait(m_mtxReport);
    }
    std::lock_guard<std::mutex> lock(m_mtx);
    auto it = std::find(m_vecLive.begin(), m_vecLive.end(), iHandle);
    if (it == m_vecLive.end()) return 0;
    m_vecLive.erase(it);
    return 1;
}

// Kept in a list of its own, not among the calls, and accepted for any handle and connection
// number.
int32_t CScriptedTransport::AckText(int32_t iHandle, uint32_t uConnectionId) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_vecAcks.push_back({iHandle, uConnectionId, std::this_thread::get_id()});
    return 1;
}

void CScriptedTransport::Record(Call::Kind eKind, int32_t iHandle) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_vecCalls.push_back({eKind, iHandle, std::this_thread::get_id()});
}

// Copies the block out so that the caller can run the callback without m_mtx, which the client's
// own calls need. Destroyed handles are still found.
bool CScriptedTransport::FindBlock(int32_t iHandle, NET_WEBSOCKETCLIENT_PARAM& stParam) const {
    std::lock_guard<std::mutex> lock(m_mtx);
    for (const Created& created : m_vecCreated) {
        if (created.iHandle == iHandle) {
            stParam = created.stParam;
            return true;
        }
    }
    return false;
}

extern "C" {
int32_t NET_WEBSOCKETCLIENT_Create(const NET_WEBSOCKETCLIENT_PARAM* pParam) {
    return CScriptedTransport::Instance().Create(pParam);
}
int32_t NET_WEBSOCKETCLIENT_Start(int32_t iHandle) { return CScriptedTransport::Instance().Start(iHandle); }
int32_t NET_WEBSOCKETCLIENT_Send(int32_t iHandle, int32_t iMsgType, int32_t iFinal, const char* pData, uint32_t uiLen) {
    return CScriptedTransport::Instance().Send(iHandle, iMsgType, iFinal, pData, uiLen);
}
int32_t NET_WEBSOCKETCLIENT_SendOnConnection(int32_t iHandle, uint32_t uiConnectionId, int32_t iMsgType,
                                             int32_t iFinal, const char* pData, uint32_t uiLen) {
    return CScriptedTransport::Instance().SendOnConnection(iHandle, uiConnectionId, iMsgType, iFinal, pData, uiLen);
}
int32_t NET_WEBSOCKETCLIENT_Destroy(int32_t iHandle) { return CScriptedTransport::Instance().Destroy(iHandle); }
int32_t NET_WEBSOCKETCLIENT_AckText(int32_t iHandle, uint32_t uiConnectionId) {
    return CScriptedTransport::Instance().AckText(iHandle, uiConnectionId);
}
// Gives the calling thread's last scripted or refused-send error. A Start or Destroy that returns
// 0 does not set it.
int32_t NET_UTILS_GetLastError(void) { return t_iLastError; }
}
