#pragma once

#include "corvel/MessageLoopForNotify.h"
#include "foundation/ObserverList.h"
#include "foundation/ScopedRunnableMethodFactory.h"

namespace Corvel {

// The observable part of an owner T: its observer list and the factory of its queued calls.
// Events are never delivered on the producing thread: AsyncNotifyObservers queues the owner's
// NotifyObservers(const P&) on the host's notification loop, and there the owner runs one pass:
//
//   void CMyOwner::NotifyObservers(const Param& param) {
//       GetObserverList().NotifyCopy(&IMyObserver::UpdateMyState, param);
//   }
//
// NotifyObservers must be accessible to the wrap. The owner calls RevokeAll() first in its
// destructor: a queued call running on the loop at that moment then finishes before the
// owner's members go, and no later one runs.
template <class T, class O>
class CObserverableWrap {
public:
    explicit CObserverableWrap(T* pOwner) : m_methodFactory(pOwner) {}
    ~CObserverableWrap() {}
    CObserverableWrap(const CObserverableWrap&) = delete;
    CObserverableWrap& operator=(const CObserverableWrap&) = delete;

    bool AddObserver(O* pObserver) { return m_observerList.AddObserver(pObserver); }
    bool RemoveObserver(O* pObserver) { return m_observerList.RemoveObserver(pObserver); }
    bool RemoveObserverSync(O* pObserver) { return m_observerList.RemoveObserverSync(pObserver); }

    template <class P>
    void AsyncNotifyObservers(const P& param) {
        CSingleton<CMessageLoopForNotify>::Instance().PostTask(
            m_methodFactory.NewRunnableMethod(static_cast<void (T::*)(const P&)>(&T::NotifyObservers), param));
    }

    void RevokeAll() { m_methodFactory.RevokeAll(); }

    CObserverList<O>& GetObserverList() { return m_observerList; }
    CScopedRunnableMethodFactory<T>& GetMethodFactory() { return m_methodFactory; }

private:
    // Destroyed in reverse: the list first, then the factory (which invalidates the calls).
    CScopedRunnableMethodFactory<T> m_methodFactory;
    CObserverList<O> m_observerList;
};

}  // namespace Corvel
