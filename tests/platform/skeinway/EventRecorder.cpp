/*
 * Copies each client event into a record of its own under a mutex and wakes the waiting tests,
 * which judge the whole history so far rather than the newest event. Callback hands the library's
 * message to Record, while the waits and GetEvents read the same vector from the test's side.
 */
#include "EventRecorder.h"

#include <algorithm>

void CEventRecorder::Callback(int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG* pMsg, void* pUser) {
    static_cast<CEventRecorder*>(pUser)->Record(iHandle, *pMsg);
}

void CEventRecorder::SetHook(Hook hook) {
    std::lock_guard<std::mutex> lock(m_mtx);
    m_hook = std::move(hook);
}

void CEventRecorder::Record(int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG& stMsg) {
    RecordedEvent stEvent;
    stEvent.iHandle = iHandle;
    stEvent.iType = stMsg.iMsgType;
    stEvent.iError = stMsg.iErrorCode;
    stEvent.uiConnectionId = stMsg.uiConnectionId;
    if (stMsg.pPayload != nullptr) stEvent.strPayload.assign(stMsg.pPayload, stMsg.uiPayloadLen);
    if (stMsg.pszFailedStep != nullptr) stEvent.strFailedStep = stMsg.pszFailedStep;
    if (stMsg.pszReason != nullptr) stEvent.strReason = stMsg.pszReason;
    stEvent.at = std::chrono::steady_clock::now();
    // The hook is copied under the lock and run after its release, because a hook that calls
    // GetEvents or SetHook would otherwise lock the same non-recursive mutex twice.
    Hook hook;
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_vecEvents.push_back(stEvent);
        hook = m_hook;
    }
    m_cv.notify_all();
    if (hook) hook(stEvent);
}

bool CEventRecorder::WaitUntil(const std::function<bool(const Events&)>& pred,
                               std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mtx);
    // pred runs with m_mtx held, so it has to work on the events passed to it and must not call
    // back into the recorder's locking methods.
    return m_cv.wait_for(lock, timeout, [&] { return pred(m_vecEvents); });
}

bool CEventRecorder::WaitForCount(int32_t iType, size_t n, int32_t iHandle,
                                  std::chrono::milliseconds timeout) {
    return WaitUntil([&](const Events& events) { return Count(events, iType, iHandle) >= n; }, timeout);
}

bool CEventRecorder::NothingFor(std::chrono::milliseconds period) {
    std::unique_lock<std::mutex> lock(m_mtx);
    const size_t nBefore = m_vecEvents.size();
    return !m_cv.wait_for(lock, period, [&] { return m_vecEvents.size() != nBefore; });
}

CEventRecorder::Events CEventRecorder::GetEvents() const {
    std::lock_guard<std::mutex> lock(m_mtx);
    return m_vecEvents;
}

size_t CEventRecorder::Count(const Events& events, int32_t iType, int32_t iHandle) {
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const RecordedEvent& e) {
        return e.iType == iType && (iHandle == -1 || e.iHandle == iHandle);
    }));
}
