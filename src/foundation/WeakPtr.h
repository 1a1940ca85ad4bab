#pragma once

#include "corvel/WeakReference.h"

namespace Corvel {

// A non-owning pointer that reads null once its factory's owner has been invalidated or the
// pointer has been reset. Reading it (get) does not keep the target alive; CScopedUse does,
// against a destruction on another thread.
template <class T>
class CWeakPtr : public details::CWeakPtrBase {
public:
    CWeakPtr() : m_ptr(nullptr) {}
    CWeakPtr(const details::CWeakReference& ref, T* ptr) : details::CWeakPtrBase(ref), m_ptr(ptr) {}
    CWeakPtr(const CWeakPtr& other) : details::CWeakPtrBase(other), m_ptr(other.m_ptr) {}
    CWeakPtr& operator=(const CWeakPtr& other) {
        details::CWeakPtrBase::operator=(other);
        m_ptr = other.m_ptr;
        return *this;
    }
    ~CWeakPtr() {}

    T* get() const { return m_ref.IsValid() ? m_ptr : nullptr; }
    operator T*() const { return get(); }

    void reset() {
        m_ref = details::CWeakReference();
        m_ptr = nullptr;
    }

    // The target for the lifetime of this object: null when it was already gone; otherwise
    // its destruction on another thread waits until this use has ended.
    class CScopedUse {
    public:
        explicit CScopedUse(const CWeakPtr& weakPtr)
            : m_use(weakPtr.m_ref), m_ptr(m_use.IsValid() ? weakPtr.m_ptr : nullptr) {}
        CScopedUse(const CScopedUse&) = delete;
        CScopedUse& operator=(const CScopedUse&) = delete;

        T* get() const { return m_ptr; }

    private:
        details::CWeakReference::CScopedUse m_use;
        T* const m_ptr;
    };

private:
    T* m_ptr;
};

}  // namespace Corvel
