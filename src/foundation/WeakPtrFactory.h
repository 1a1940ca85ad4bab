#pragma once

#include "corvel/Noncopyable.h"
#include "corvel/WeakReference.h"
#include "foundation/WeakPtr.h"

namespace Corvel {

// Hands out weak pointers to the object that holds it. The holder invalidates them, before
// this factory is destroyed, when its object goes.
template <class T>
class CWeakPtrFactory : private CNoncopyable {
public:
    explicit CWeakPtrFactory(T* ptr) : m_ptr(ptr) {}
    ~CWeakPtrFactory() {}

    CWeakPtr<T> GetWeakPtr() const { return CWeakPtr<T>(m_owner.GetRef(), m_ptr); }

    // Every weak pointer handed out, and every one handed out later, reads null. Waits for
    // the uses of the target running on other threads to end.
    void InvalidateWeakPtrs() { m_owner.Invalidate(); }

    bool HasWeakPtrs() const { return m_owner.HasRefs(); }

private:
    details::CWeakReferenceOwner m_owner;
    T* const m_ptr;
};

}  // namespace Corvel
