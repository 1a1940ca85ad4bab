#pragma once

namespace Corvel {

// An owning handle on a counted object: holds exactly one reference while not null.
// A handle is not guarded: one that several threads reach is guarded by its holder.
template <class T>
class CScopedRefPtr {
public:
    CScopedRefPtr() : m_ptr(nullptr) {}

    CScopedRefPtr(T* ptr) : m_ptr(ptr) {
        if (m_ptr != nullptr) {
            m_ptr->AddRef();
        }
    }

    CScopedRefPtr(const CScopedRefPtr& other) : CScopedRefPtr(other.m_ptr) {}

    // From a handle on a derived class.
    template <class U>
    CScopedRefPtr(const CScopedRefPtr<U>& other) : CScopedRefPtr(other.get()) {}

    ~CScopedRefPtr() {
        if (m_ptr != nullptr) {
            m_ptr->Release();
        }
    }

    // The new object gains its reference before the old one loses its own, so assigning a
    // handle to itself, or to the object it already holds, never deletes that object. The
    // handle holds the new pointer before the old object can be deleted, so a destructor
    // that reaches this handle sees the new value.
    CScopedRefPtr& operator=(T* ptr) {
        if (ptr != nullptr) {
            ptr->AddRef();
        }
        T* pOld = m_ptr;
        m_ptr = ptr;
        if (pOld != nullptr) {
            pOld->Release();
        }
        return *this;
    }

    CScopedRefPtr& operator=(const CScopedRefPtr& other) { return *this = other.m_ptr; }

    template <class U>
    CScopedRefPtr& operator=(const CScopedRefPtr<U>& other) {
        return *this = other.get();
    }

    T* get() const { return m_ptr; }
    operator T*() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }

    void swap(CScopedRefPtr& other) {
        T* pTemp = m_ptr;
        m_ptr = other.m_ptr;
        other.m_ptr = pTemp;
    }

private:
    T* m_ptr;
};

}  // namespace Corvel
