#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "corvel/Task.h"

namespace Corvel {
namespace details {

// The thread, queue and timing behind CMessageLoopBase. The running thread holds the core, so
// a loop destroyed from one of its own tasks stays whole until that thread has ended.
class CMessageLoopCore : public std::enable_shared_from_this<CMessageLoopCore> {
public:
    explicit CMessageLoopCore(int iDelayIntervalMs);
    ~CMessageLoopCore();
    CMessageLoopCore(const CMessageLoopCore&) = delete;
    CMessageLoopCore& operator=(const CMessageLoopCore&) = delete;

    // Takes the task in every case; pDelay is the same task when it is a delayed one.
    bool Post(CTask* pTask, CDelayTask* pDelay);
    bool Start();
    void Stop();
    bool IsRunning() const;
    bool IsCurrentThread() const;
    bool WaitForIdle(int iTimeoutMs);

private:
    using Clock = std::chrono::steady_clock;

    struct Entry {
        CTask* pTask;
        CDelayTask* pDelay;  // set for a delayed task
        bool bRerun;         // a delayed task's later run: not counted by WaitForIdle
    };

    void ThreadMain();
    void JoinFinishedThread(std::unique_lock<std::mutex>& lock);

    const std::chrono::milliseconds m_delayInterval;

    std::mutex m_controlMutex;  // serialises Start and Stop from threads other than the loop's

    mutable std::mutex m_mutex;
    std::condition_variable m_cvWork;
    std::condition_variable m_cvIdle;
    std::deque<Entry> m_queue;
    std::multimap<Clock::time_point, CDelayTask*> m_mapDelayed;
    bool m_bAccepting = false;  // Start() done, Stop() not yet
    bool m_bStopping = false;   // the thread is asked to end
    std::thread m_thread;
    std::thread::id m_threadId;
    uint64_t m_uPosted = 0;  // first runs posted
    uint64_t m_uDone = 0;    // first runs finished (or dropped at a stop)
};

}  // namespace details
}  // namespace Corvel
