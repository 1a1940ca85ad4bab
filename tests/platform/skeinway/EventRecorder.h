#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "skeinway/NetWebSocketClient.h"

struct RecordedEvent {
    int32_t iHandle = -1;
    int32_t iType = 0;
    int32_t iError = 0;
    uint32_t uiConnectionId = 0;
    std::string strPayload;
    std::string strFailedStep;  // "" when the record had none
    std::string strReason;
    std::chrono::steady_clock::time_point at;
};

// Collects the events of the handles whose user pointer it is, for tests to wait on.
class CEventRecorder {
public:
    using Events = std::vector<RecordedEvent>;
    using Hook = std::function<void(const RecordedEvent&)>;

    // Pass as the block's callback, with the recorder as its user pointer.
    static void Callback(int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG* pMsg, void* pUser);

    // Runs inside the callback, on the library's thread, after the event was recorded.
    void SetHook(Hook hook);

    // True once pred holds for the events so far; false when it still fails after timeout.
    bool WaitUntil(const std::function<bool(const Events&)>& pred,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Waits until at least n events of iType (of any handle, or of iHandle) have come.
    bool WaitForCount(int32_t iType, size_t n, int32_t iHandle = -1,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // True when no event comes during the whole period.
    bool NothingFor(std::chrono::milliseconds period);

    Events GetEvents() const;
    static size_t Count(const Events& events, int32_t iType, int32_t iHandle = -1);

private:
    void Record(int32_t iHandle, const NET_WEBSOCKETCLIENT_MSG& stMsg);

    mutable std::mutex m_mtx;
    std::condition_variable m_cv;
    Events m_vecEvents;
    Hook m_hook;
};
