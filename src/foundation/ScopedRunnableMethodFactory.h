#pragma once

#include <tuple>

#include "corvel/Noncopyable.h"
#include "corvel/Task.h"
#include "foundation/DispatchToMethod.h"
#include "foundation/WeakPtr.h"
#include "foundation/WeakPtrFactory.h"

namespace Corvel {

// Makes queued member calls on the object that holds it: tasks that call one member function
// of that object with their own copy of one argument, and do nothing once the object is gone.
//
// The factory invalidates its calls when it is destroyed, which for a member or base is after
// the rest of its owner is gone. An owner whose calls can run on another thread while it is
// destroyed calls RevokeAll() first in its destructor: that waits for a call running on
// another thread to end, and turns every later one into a no-op.
template <class T>
class CScopedRunnableMethodFactory : private CNoncopyable {
public:
    template <class Method, class Params>
    class RunnableMethod : public CCancelableTask {
    public:
        RunnableMethod(const CWeakPtr<T>& target, Method pMethod, const Params& arguments)
            : m_target(target), m_pMethod(pMethod), m_arguments(arguments) {}
        ~RunnableMethod() override {}

        void Run() override {
            // Held through the call, so that the target's destruction on another thread waits.
            typename CWeakPtr<T>::CScopedUse use(m_target);
            if (T* pTarget = use.get()) {
                DispatchToMethod(pTarget, m_pMethod, m_arguments);
            }
        }

        void Cancel() override { m_target.reset(); }

    private:
        CWeakPtr<T> m_target;
        const Method m_pMethod;
        const Params m_arguments;
    };

    explicit CScopedRunnableMethodFactory(T* pObject) : m_weakFactory(pObject) {}
    ~CScopedRunnableMethodFactory() { m_weakFactory.InvalidateWeakPtrs(); }

    CWeakPtr<T> GetWeakPtr() const { return m_weakFactory.GetWeakPtr(); }

    // A new call of pMethod on the owner with a copy of the argument. The caller posts it to a
    // loop at once; the loop owns it from then on.
    template <class Method, class P>
    CCancelableTask* NewRunnableMethod(Method pMethod, const P& argument) {
        return new RunnableMethod<Method, std::tuple<P>>(GetWeakPtr(), pMethod, std::tuple<P>(argument));
    }

    // Turns every call made so far, and every later one, into a no-op.
    void RevokeAll() { m_weakFactory.InvalidateWeakPtrs(); }

private:
    CWeakPtrFactory<T> m_weakFactory;
};

}  // namespace Corvel
