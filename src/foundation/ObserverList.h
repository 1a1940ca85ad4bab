#pragma once

#include <algorithm>
#include <atomic>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <cstddef>
#include <list>
#include <thread>

#include "corvel/Noncopyable.h"

namespace Corvel {

// Observers of one owner, in registration order (the same observer may stand twice).
// Observers may be added and removed from any thread, also while a notify pass runs.
//
// A pass holds the notify mutex through every observer call. From inside such a call, on the
// notifying thread, and on the same list:
// - RemoveObserver is the operation to use: the removed observer is not called again by the
//   running pass and is gone when it ends;
// - AddObserver does not wait for the mutex (which this thread holds): the observer is added
//   when the pass ends and is not called by it;
// - RemoveObserverSync does not wait either: it acts as RemoveObserver, so the observer is
//   not called again by the pass and is gone when the pass ends.
// The list may be destroyed from inside an observer call of its own pass on the notifying
// thread: the pass then stops at once.
template <class O>
class CObserverList : private CNoncopyable {
public:
    CObserverList() : m_nPending(0), m_notifyingThread(std::thread::id()), m_pbPassListDestroyed(nullptr) {}

    ~CObserverList() {
        if (IsNotifyingThread() && m_pbPassListDestroyed != nullptr) {
            // Destroyed by an observer of a running pass: that pass stops, and gives the
            // notify mutex back here since it will never reach its end.
            *m_pbPassListDestroyed = true;
            m_notifyingThread.store(std::thread::id(), std::memory_order_relaxed);
            m_notifyMutex.unlock();
        }
        m_listObservers.clear();
    }

    bool AddObserver(O* pObserver) {
        if (pObserver == nullptr) {
            return false;
        }
        if (IsNotifyingThread()) {
            m_listAddedInPass.push_back(pObserver);
            return true;
        }
        boost::mutex::scoped_lock lock(m_notifyMutex);
        m_listObservers.push_back(pObserver);
        return true;
    }

    // Never waits for a pass: while one runs (or another thread holds the list for a moment)
    // the removal is queued, and the pass that finds the observer skips and removes it.
    // It may return while the observer is still inside its call.
    bool RemoveObserver(O* pObserver) {
        if (pObserver == nullptr) {
            return false;
        }
        if (!IsNotifyingThread() && m_notifyMutex.try_lock()) {
            EraseFirst(m_listObservers, pObserver);
            m_notifyMutex.unlock();
            return true;
        }
        QueueRemoval(pObserver);
        return true;
    }

    // Returns once no pass of this list runs, the observer then being out of the list and
    // not being called (on the notifying thread itself: see the class comment).
    bool RemoveObserverSync(O* pObserver) {
        if (IsNotifyingThread()) {
            if (pObserver != nullptr) {
                QueueRemoval(pObserver);
            }
            return true;
        }
        boost::mutex::scoped_lock pendingLock(m_pendingMutex);
        while (!m_notifyMutex.try_lock()) {
            // Gives the pending mutex back while waiting, so the pass is not held up.
            pendingLock.unlock();
            boost::this_thread::sleep(boost::get_system_time() + boost::posix_time::microseconds(10000));
            pendingLock.lock();
        }
        EraseFirst(m_listObservers, pObserver);
        m_notifyMutex.unlock();
        return true;
    }

    // One notify pass: calls pMethod on every observer with the record. Must not be called
    // from inside an observer call of a pass of the same list.
    template <class Method, class P>
    void Notify(Method pMethod, const P& param) {
        boost::mutex::scoped_lock notifyLock(m_notifyMutex);
        bool bListDestroyed = false;
        m_pbPassListDestroyed = &bListDestroyed;
        m_notifyingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);

        for (auto it = m_listObservers.begin(); it != m_listObservers.end();) {
            if (m_nPending.load(std::memory_order_acquire) != 0 && TakePendingRemoval(*it)) {
                it = m_listObservers.erase(it);
                continue;
            }
            ((*it)->*pMethod)(param);
            if (bListDestroyed) {
                notifyLock.release();  // already unlocked by the destructor
                return;
            }
            ++it;
        }

        m_listObservers.splice(m_listObservers.end(), m_listAddedInPass);
        {
            boost::mutex::scoped_lock pendingLock(m_pendingMutex);
            for (O* pPending : m_listPending) {
                EraseFirst(m_listObservers, pPending);
            }
            m_listPending.clear();
            m_nPending.store(0, std::memory_order_release);
        }
        m_notifyingThread.store(std::thread::id(), std::memory_order_relaxed);
        m_pbPassListDestroyed = nullptr;
    }

    // The pass on a copy of the record.
    template <class Method, class P>
    void NotifyCopy(Method pMethod, P param) {
        Notify(pMethod, param);
    }

private:
    static bool EraseFirst(std::list<O*>& list, O* pObserver) {
        auto it = std::find(list.begin(), list.end(), pObserver);
        if (it == list.end()) {
            return false;
        }
        list.erase(it);
        return true;
    }

    bool IsNotifyingThread() const {
        return m_notifyingThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

    void QueueRemoval(O* pObserver) {
        boost::mutex::scoped_lock lock(m_pendingMutex);
        m_listPending.push_back(pObserver);
        m_nPending.store(m_listPending.size(), std::memory_order_release);
    }

    // Called by the pass when removals are pending: whether pObserver was among them.
    bool TakePendingRemoval(O* pObserver) {
        boost::mutex::scoped_lock lock(m_pendingMutex);
        if (!EraseFirst(m_listPending, pObserver)) {
            return false;
        }
        m_nPending.store(m_listPending.size(), std::memory_order_release);
        return true;
    }

    std::list<O*> m_listObservers;
    boost::mutex m_notifyMutex;  // held by a pass from start to end, and by AddObserver
    std::list<O*> m_listPending;
    boost::mutex m_pendingMutex;  // guards m_listPending

    // Read by the pass without the pending mutex.
    std::atomic<std::size_t> m_nPending;
    // The thread running a pass (none outside a pass): read by every operation to detect
    // a call from inside that pass.
    std::atomic<std::thread::id> m_notifyingThread;
    // Guarded by the notify mutex: additions made from inside a pass, and the running
    // pass's flag for a destruction from inside it.
    std::list<O*> m_listAddedInPass;
    bool* m_pbPassListDestroyed;
};

}  // namespace Corvel
