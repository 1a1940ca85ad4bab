#pragma once

#include <memory>

#include "corvel/CorvelExport.h"
#include "corvel/Noncopyable.h"
#include "corvel/Task.h"

namespace Corvel {

namespace details {
class CMessageLoopCore;
}

// A thread that runs posted tasks one after another in posting order.
// PostTask/PostDelayTask take ownership of the task in every case: a task that cannot
// be queued (loop not running) is deleted at once and false is returned.
class CORVEL_API CMessageLoopBase : private CNoncopyable {
public:
    // Interval after which a delayed task whose IsStillDelay() is true runs again.
    static constexpr int kDelayTaskIntervalMs = 50;

    CMessageLoopBase();
    virtual ~CMessageLoopBase();

    bool PostTask(CTask* pTask);
    bool PostDelayTask(CDelayTask* pTask);

    // Starts the loop's thread; false when it is already running or cannot start.
    bool Start();
    // Stops the thread after the running task; tasks not run yet are deleted unrun.
    // Harmless on a loop that never started; the loop can be started again.
    void Stop();
    bool IsRunning() const;
    // True when called on this loop's own thread.
    bool IsCurrentThread() const;

    // Waits until every task posted before this call has run (delayed re-runs excluded).
    // False on time-out or when the loop is not running.
    bool WaitForIdle(int iTimeoutMs);

private:
    // Shared with the loop's thread, which keeps it until it ends.
    std::shared_ptr<details::CMessageLoopCore> m_pCore;
};

}  // namespace Corvel
