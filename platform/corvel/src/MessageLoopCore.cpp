#include "MessageLoopCore.h"

#include <vector>

namespace Corvel {
namespace details {

CMessageLoopCore::CMessageLoopCore(int iDelayIntervalMs) : m_delayInterval(iDelayIntervalMs) {}

CMessageLoopCore::~CMessageLoopCore() {
    // Only the loop's own thread, ending and releasing it, or a Post that has just queued a task
    // for it can still hold it here.
    if (m_thread.joinable()) {
        // Destroying a joinable std::thread would call std::terminate, and a thread cannot join
        // itself.
        m_thread.detach();
    }
}

bool CMessageLoopCore::Post(CTask* pTask, CDelayTask* pDelay) {
    if (pTask == nullptr) {
        return false;
    }
    // The loop's thread may run the task as soon as the lock is released, and the task may
    // destroy the loop: this reference keeps the core whole for the notify after the unlock.
    const std::shared_ptr<CMessageLoopCore> pSelf = shared_from_this();
    bool bQueued = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bAccepting) {
            m_queue.push_back(Entry{pTask, pDelay, false});
            ++m_uPosted;
            bQueued = true;
        }
    }
    if (!bQueued) {
        delete pTask;
        return false;
    }
    // Signalled after the unlock, so that the woken thread does not at once block on the lock
    // still held here; it looks at the queue under the lock before it waits again.
    m_cvWork.notify_one();
    return true;
}

bool CMessageLoopCore::Start() {
    std::lock_guard<std::mutex> control(m_controlMutex);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bAccepting || std::this_thread::get_id() == m_threadId) {
        return false;
    }
    JoinFinishedThread(lock);
    m_bStopping = false;
    m_bAccepting = true;
    try {
        m_thread = std::thread([pSelf = shared_from_this()] { pSelf->ThreadMain(); });
    } catch (...) {
        m_bAccepting = false;
        return false;
    }
    // The new thread first waits for m_mutex, held here, so no task runs before m_threadId is set.
    m_threadId = m_thread.get_id();
    return true;
}

void CMessageLoopCore::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked before m_controlMutex is taken: another thread may hold that while joining this
        // one, and waiting for it here would deadlock.
        if (std::this_thread::get_id() == m_threadId) {
            // From a task of the loop itself: the thread ends after this task and is joined
            // by the next Start, Stop or the destructor on another thread.
            m_bAccepting = false;
            m_bStopping = true;
            m_cvWork.notify_one();
            m_cvIdle.notify_all();
            return;
        }
    }
    std::lock_guard<std::mutex> control(m_controlMutex);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_bAccepting = false;
    m_bStopping = true;
    m_cvWork.notify_one();
    m_cvIdle.notify_all();
    JoinFinishedThread(lock);
}

void CMessageLoopCore::JoinFinishedThread(std::unique_lock<std::mutex>& lock) {
    if (!m_thread.joinable()) {
        return;
    }
    // Callers hold m_controlMutex, so no second join can start while m_mutex is released. It must
    // be released because the ending thread needs it to finish ThreadMain.
    std::thread thread = std::move(m_thread);
    lock.unlock();
    thread.join();
    lock.lock();
    m_threadId = std::thread::id();
}

bool CMessageLoopCore::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bAccepting;
}

bool CMessageLoopCore::IsCurrentThread() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threadId != std::thread::id() && m_threadId == std::this_thread::get_id();
}

bool CMessageLoopCore::WaitForIdle(int iTimeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_bAccepting || std::this_thread::get_id() == m_threadId) {
        return false;
    }
    // Later posts do not prolong the wait: with 7 posted and 5 done, it ends at 7 done even if an
    // eighth has come in.
    const uint64_t uTarget = m_uPosted;
    m_cvIdle.wait_for(lock, std::chrono::milliseconds(iTimeoutMs),
                      [&] { return m_uDone >= uTarget || !m_bAccepting; });
    return m_uDone >= uTarget && m_bAccepting;
}

void CMessageLoopCore::ThreadMain() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStopping) {
        const Clock::time_point now = Clock::now();
        while (!m_mapDelayed.empty() && m_mapDelayed.begin()->first <= now) {
            CDelayTask* pDelay = m_mapDelayed.begin()->second;
            m_mapDelayed.erase(m_mapDelayed.begin());
            m_queue.push_back(Entry{pDelay, pDelay, true});
        }
        if (m_queue.empty()) {
            if (m_mapDelayed.empty()) {
                m_cvWork.wait(lock);
            } else {
                m_cvWork.wait_until(lock, m_mapDelayed.begin()->first);
            }
            continue;
        }
        const Entry entry = m_queue.front();
        m_queue.pop_front();
        lock.unlock();

        entry.pTask->Run();
        const bool bAgain = entry.pDelay != nullptr && entry.pDelay->IsStillDelay();
        if (!bAgain) {
            delete entry.pTask;
        }

        lock.lock();
        if (bAgain) {
            // Timed from the end of the run: with a 100 ms interval, a run ending at 130 is due
            // again at 230. Added even when stopping, so that the cleanup below deletes it.
            m_mapDelayed.emplace(Clock::now() + m_delayInterval, entry.pDelay);
        }
        if (!entry.bRerun) {
            ++m_uDone;
            m_cvIdle.notify_all();
        }
    }

    // Stopped: the tasks never run are the loop's to delete.
    std::vector<CTask*> vecUnrun;
    for (const Entry& entry : m_queue) {
        vecUnrun.push_back(entry.pTask);
    }
    for (const auto& delayed : m_mapDelayed) {
        vecUnrun.push_back(delayed.second);
    }
    m_queue.clear();
    m_mapDelayed.clear();
    // Keeps the counts level for a next Start. With 5 posted and 3 done, one more post would make
    // the target 6 while m_uDone reached only 4.
    m_uDone = m_uPosted;
    m_cvIdle.notify_all();
    lock.unlock();
    for (CTask* pTask : vecUnrun) {
        delete pTask;
    }
}

}  // namespace details
}  // namespace Corvel
