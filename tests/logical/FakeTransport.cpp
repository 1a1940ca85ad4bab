/*
 * Keeps one record per handle under one mutex and moves it from two sides: the C functions at the
 * end stand for the library, and the test fires events through Establish, Lose, Close and Text. An
 * event first updates the handle's connection state, then runs the client's callback on the
 * calling thread with the mutex released, so the callback may send or destroy from inside. Sends
 * are judged against the state that the events left behind. Create must come first, since events
 * and sends on an unknown handle reach no callback and record no frame.
 */
#include "FakeTransport.h"

#include <chrono>

#include "support/Wait.h"

namespace TamberTest {

namespace {
// One value per thread, as a caller reads the error on the thread whose call failed. Successful
// calls leave it as it was, so it means something only straight after a failure.
thread_local int32_t t_iLastError = NET_ERR_NONE;
}

CFakeTransport& CFakeTransport::Instance() {
    static CFakeTransport s_transport;
    return s_transport;
}

// m_iNextHandle is not set back, so a handle from an earlier test is never given out again and a
// late call on it fails as invalid. Call this only when no callback is running and no Destroy is
// waiting, as both go back to the handle's entry afterwards.
void CFakeTransport::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapHandles.clear();
    m_vecAllFrames.clear();
    m_iLastHandle = -1;
    m_iFailNextCreate = 0;
    m_uLastConnection = 0;
}

void CFakeTransport::FailNextCreate(int32_t iErrorCode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_iFailNextCreate = iErrorCode;
}

int32_t CFakeTransport::LastHandle() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iLastHandle;
}

int CFakeTransport::CreatedCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_mapHandles.size());
}

std::string CFakeTransport::Url(int32_t iHandle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    return it != m_mapHandles.end() ? it->second.strUrl : std::string();
}

int CFakeTransport::StartCount(int32_t iHandle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    return it != m_mapHandles.end() ? it->second.iStarts : 0;
}

// An unknown handle counts as destroyed, which includes each handle created before the last Reset.
bool CFakeTransport::IsDestroyed(int32_t iHandle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    return it == m_mapHandles.end() || it->second.bDestroyed;
}

std::vector<std::string> CFakeTransport::Frames(int32_t iHandle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    return it != m_mapHandles.end() ? it->second.vecFrames : std::vector<std::string>();
}

// With nFrames 2 the next two sends go (2, 1, 0) and the third and later ones fail; with 0 the
// very next send fails. A send refused for its connection does not use up the count.
void CFakeTransport::FailSendsAfter(int32_t iHandle, size_t nFrames) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapHandles[iHandle].nFramesUntilFailure = nFrames;
}

std::vector<std::string> CFakeTransport::FailedFrames(int32_t iHandle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    return it != m_mapHandles.end() ? it->second.vecFailedFrames : std::vector<std::string>();
}

std::vector<std::string> CFakeTransport::AllFrames() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecAllFrames;
}

std::vector<uint32_t> CFakeTransport::FrameConnections(int32_t iHandle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    return it != m_mapHandles.end() ? it->second.vecFrameConnections : std::vector<uint32_t>();
}

int CFakeTransport::RefusedSends(int32_t iHandle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    return it != m_mapHandles.end() ? it->second.iRefusedSends : 0;
}

uint32_t CFakeTransport::OpenConnection(int32_t iHandle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    return it != m_mapHandles.end() ? it->second.uOpenConnection : 0;
}

int CFakeTransport::AckedTexts(int32_t iHandle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    return it != m_mapHandles.end() ? it->second.iAckedTexts : 0;
}

// Frames takes the mutex and copies anew on each check, so it is free between checks for the
// sending thread. The count covers the handle's whole life, not just its open connection.
bool CFakeTransport::WaitForFrames(int32_t iHandle, size_t nFrames) const {
    return WaitUntil([&] { return Frames(iHandle).size() >= nFrames; });
}

// The connection is open before the callback runs, so the client can already send from inside it.
// An unknown handle gives 0 and uses up no number.
uint32_t CFakeTransport::Establish(int32_t iHandle) {
    uint32_t uConnectionId = 0;
    {
        // This block ends before Fire, which locks the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapHandles.find(iHandle);
        if (it != m_mapHandles.end()) {
            it->second.bConnected = true;
            uConnectionId = ++m_uLastConnection;
            it->second.uOpenConnection = uConnectionId;
        }
    }
    Fire(iHandle, ESTABLISH_MSG, NET_ERR_NONE, std::string(), uConnectionId);
    return uConnectionId;
}

// Clears the open connection and hands back its old number, because the closing event must still
// name the connection it ends. A second call in a row returns 0.
uint32_t CFakeTransport::EndConnection(int32_t iHandle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    if (it == m_mapHandles.end()) {
        return 0;
    }
    it->second.bConnected = false;
    const uint32_t uEnded = it->second.uOpenConnection;
    it->second.uOpenConnection = 0;
    return uEnded;
}

// The connection has ended before the callback hears of it, so a send made from that callback
// fails with NET_ERR_NOT_CONNECTED.
void CFakeTransport::Lose(int32_t iHandle, int32_t iErrorCode) {
    const uint32_t uEnded = EndConnection(iHandle);
    Fire(iHandle, NO_TYPE, iErrorCode, std::string(), uEnded);
}

void CFakeTransport::Close(int32_t iHandle) {
    const uint32_t uEnded = EndConnection(iHandle);
    Fire(iHandle, CLOSE_MSG, NET_ERR_NONE, std::string(), uEnded);
}

// The number is read at the time of the call; with no connection open the text carries 0.
void CFakeTransport::Text(int32_t iHandle, const std::string& strText) {
    TextOn(iHandle, OpenConnection(iHandle), strText);
}

void CFakeTransport::TextOn(int32_t iHandle, uint32_t uConnectionId, const std::string& strText) {
    Fire(iHandle, TEXT_MSG, NET_ERR_NONE, strText, uConnectionId);
}

// Carries connection 0 and changes no state: a new connection opens only through Establish.
void CFakeTransport::ReconnectSucceeded(int32_t iHandle) {
    Fire(iHandle, RECONN_SUCC, NET_ERR_NONE, std::string(), 0);
}

// Copies the callback and user pointer under the mutex, then calls without it, since the client
// may call back into Send, AckText or Destroy. Events for an unknown or destroyed handle are
// dropped.
void CFakeTransport::Fire(int32_t iHandle, int32_t iType, int32_t iErrorCode, const std::string& strPayload,
                          uint32_t uConnectionId) {
    NET_WEBSOCKETCLIENT_CALLBACK pfnCallback = nullptr;
    void* pUser = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_mapHandles.find(iHandle);
        if (it == m_mapHandles.end() || it->second.bDestroyed) {
            return;
        }
        pfnCallback = it->second.pfnCallback;
        pUser = it->second.pUser;
        // Counted in the same locked block that tests bDestroyed. Either Destroy sees this
        // callback and waits for it, or this event sees the destroyed handle and drops out; no
        // callback can slip between the two.
        ++it->second.iCallbacksRunning;
        it->second.callbackThread = std::this_thread::get_id();
    }
    NET_WEBSOCKETCLIENT_MSG stMsg{};
    stMsg.iHandle = iHandle;
    stMsg.iErrorCode = iErrorCode;
    stMsg.iMsgType = iType;
    stMsg.uiPayloadLen = static_cast<uint32_t>(strPayload.size());
    // Points into the caller's string, so the payload is valid only during the callback. An empty
    // payload is passed as null with length 0.
    stMsg.pPayload = strPayload.empty() ? nullptr : strPayload.data();
    stMsg.uiConnectionId = uConnectionId;
    pfnCallback(iHandle, &stMsg, pUser);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_mapHandles[iHandle].iCallbacksRunning;
    }
    // Wakes a Destroy that waits for the running count to reach 0.
    m_cv.notify_all();
}

// Returns the new handle, counted from 1, or -1 with the thread's last error set. The scripted
// failure is tested before the parameters and clears itself, so it hits exactly one Create.
int32_t CFakeTransport::Create(const NET_WEBSOCKETCLIENT_PARAM* pParam) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_iFailNextCreate != 0) {
        t_iLastError = m_iFailNextCreate;
        m_iFailNextCreate = 0;
        return -1;
    }
    if (pParam == nullptr || pParam->pszUrl == nullptr || pParam->pfnCallback == nullptr) {
        t_iLastError = NET_ERR_INVALID_PARAM;
        return -1;
    }
    const int32_t iHandle = m_iNextHandle++;
    Handle& handle = m_mapHandles[iHandle];
    // Takes the URL by its length, so it need not end in a zero byte.
    handle.strUrl.assign(pParam->pszUrl, pParam->uiUrlLen);
    handle.pfnCallback = pParam->pfnCallback;
    handle.pUser = pParam->pUser;
    m_iLastHandle = iHandle;
    return iHandle;
}

// Only counts the start. No connection opens until the test calls Establish.
int32_t CFakeTransport::Start(int32_t iHandle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    if (it == m_mapHandles.end() || it->second.bDestroyed) {
        t_iLastError = NET_ERR_INVALID_HANDLE;
        return 0;
    }
    ++it->second.iStarts;
    return 1;
}

// Not bound to a connection: the frame goes out on whichever one is open at that moment.
int32_t CFakeTransport::Send(int32_t iHandle, const char* pData, uint32_t uiLen) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    if (it == m_mapHandles.end() || it->second.bDestroyed) {
        t_iLastError = NET_ERR_INVALID_HANDLE;
        return 0;
    }
    return SendLocked(it->second, pData, uiLen);
}

int32_t CFakeTransport::SendOnConnection(int32_t iHandle, uint32_t uConnectionId, const char* pData, uint32_t uiLen) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    if (it == m_mapHandles.end() || it->second.bDestroyed) {
        t_iLastError = NET_ERR_INVALID_HANDLE;
        return 0;
    }
    // The test for 0 is needed because uOpenConnection is also 0 while nothing is open, and the
    // two would otherwise match. If connection 1 is lost and 2 opened, a send still bound to 1 is
    // refused here and leaves no trace in the frame lists.
    if (uConnectionId == 0 || uConnectionId != it->second.uOpenConnection) {
        ++it->second.iRefusedSends;
        t_iLastError = NET_ERR_NOT_CONNECTED;
        return 0;
    }
    return SendLocked(it->second, pData, uiLen);
}

int32_t CFakeTransport::SendLocked(Handle& handle, const char* pData, uint32_t uiLen) {
    if (!handle.bConnected) {
        t_iLastError = NET_ERR_NOT_CONNECTED;
        return 0;
    }
    // The handle stays connected here: the client learns of the dead link only from the failed
    // send, until the test fires Lose.
    if (handle.nFramesUntilFailure == 0) {
        handle.vecFailedFrames.emplace_back(pData, uiLen);
        t_iLastError = NET_ERR_CONNECTION_LOST;
        return 0;
    }
    // SIZE_MAX stands for no limit and must not be counted down.
    if (handle.nFramesUntilFailure != SIZE_MAX) {
        --handle.nFramesUntilFailure;
    }
    // Frame and connection number are added together under the mutex, so the same index in both
    // lists belongs to the same send.
    handle.vecFrames.emplace_back(pData, uiLen);
    handle.vecFrameConnections.push_back(handle.uOpenConnection);
    m_vecAllFrames.emplace_back(pData, uiLen);
    m_cv.notify_all();
    return 1;
}

// The entry stays in the map, so a test can still read the frames and counts of a destroyed
// handle. A second Destroy fails as invalid.
int32_t CFakeTransport::Destroy(int32_t iHandle) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    if (it == m_mapHandles.end() || it->second.bDestroyed) {
        t_iLastError = NET_ERR_INVALID_HANDLE;
        return 0;
    }
    // Set before the wait, which releases the mutex; otherwise new events could start callbacks
    // while this waits for the old ones.
    it->second.bDestroyed = true;
    it->second.bConnected = false;
    // As the library does: no callback of the handle runs once Destroy has returned, except
    // one that called it.
    m_cv.wait(lock, [&] {
        // The thread test lets a callback destroy its own handle; without it the callback would
        // wait for itself to finish.
        return it->second.iCallbacksRunning == 0 || it->second.callbackThread == std::this_thread::get_id();
    });
    return 1;
}

int32_t CFakeTransport::AckText(int32_t iHandle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapHandles.find(iHandle);
    if (it == m_mapHandles.end() || it->second.bDestroyed) {
        t_iLastError = NET_ERR_INVALID_HANDLE;
        return 0;
    }
    ++it->second.iAckedTexts;
    m_cv.notify_all();
    return 1;
}

int32_t CFakeTransport::GetLastError() { return t_iLastError; }

}  // namespace TamberTest

extern "C" {

int32_t NET_WEBSOCKETCLIENT_Create(const NET_WEBSOCKETCLIENT_PARAM* pParam) {
    return TamberTest::CFakeTransport::Instance().Create(pParam);
}

int32_t NET_WEBSOCKETCLIENT_Start(int32_t iHandle) { return TamberTest::CFakeTransport::Instance().Start(iHandle); }

// Anything but a whole message of type 1 with data is turned away before it reaches the transport,
// so it is not recorded and the last error does not change.
int32_t NET_WEBSOCKETCLIENT_Send(int32_t iHandle, int32_t iMsgType, int32_t iFinal, const char* pData, uint32_t uiLen) {
    if (iMsgType != 1 || iFinal != 1 || pData == nullptr) {
        return 0;
    }
    return TamberTest::CFakeTransport::Instance().Send(iHandle, pData, uiLen);
}

int32_t NET_WEBSOCKETCLIENT_SendOnConnection(int32_t iHandle, uint32_t uiConnectionId, int32_t iMsgType,
                                             int32_t iFinal, const char* pData, uint32_t uiLen) {
    if (iMsgType != 1 || iFinal != 1 || pData == nullptr) {
        return 0;
    }
    return TamberTest::CFakeTransport::Instance().SendOnConnection(iHandle, uiConnectionId, pData, uiLen);
}

int32_t NET_WEBSOCKETCLIENT_Destroy(int32_t iHandle) { return TamberTest::CFakeTransport::Instance().Destroy(iHandle); }

// The connection number is dropped, so acknowledgements are counted per handle only.
int32_t NET_WEBSOCKETCLIENT_AckText(int32_t iHandle, uint32_t /*uiConnectionId*/) {
    return TamberTest::CFakeTransport::Instance().AckText(iHandle);
}

int32_t NET_UTILS_GetLastError(void) { return TamberTest::CFakeTransport::GetLastError(); }

}  // extern "C"
