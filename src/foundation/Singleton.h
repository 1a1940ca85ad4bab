#pragma once

// The generic lazy singleton getter for the plug-in's own service objects. Include this
// header wherever CSingleton<T>::Instance() is called for a plug-in type. The host's
// singletons (logger, notification loop) are explicit specialisations in Corvel.

#include <atomic>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

#include "corvel/Singleton.h"

namespace Corvel {
namespace details {

// Owns the one object; deletes it when the library's statics are torn down.
template <class T>
class CSingletonHolder {
public:
    CSingletonHolder() : m_pObject(nullptr) {}
    ~CSingletonHolder() { delete m_pObject.load(std::memory_order_acquire); }
    CSingletonHolder(const CSingletonHolder&) = delete;
    CSingletonHolder& operator=(const CSingletonHolder&) = delete;

    std::atomic<T*> m_pObject;
};

// The two statics of one getter, made once (thread-safely) before the first use, holder
// first: the tear-down runs in reverse, so the mutex goes first, then the object.
template <class T>
struct CSingletonStatics {
    static CSingletonHolder<T>& Holder() {
        static CSingletonHolder<T> s_holder;
        return s_holder;
    }
    static boost::mutex& CreationMutex() {
        static boost::mutex s_mutex;
        return s_mutex;
    }
};

}  // namespace details

template <class T>
T& CSingleton<T>::Instance() {
    details::CSingletonHolder<T>& holder = details::CSingletonStatics<T>::Holder();
    boost::mutex& creationMutex = details::CSingletonStatics<T>::CreationMutex();
    // Set once, after the object is complete: a reader that sees it sees the whole object.
    T* pObject = holder.m_pObject.load(std::memory_order_acquire);
    if (pObject != nullptr) {
        return *pObject;
    }
    boost::mutex::scoped_lock lock(creationMutex);
    pObject = holder.m_pObject.load(std::memory_order_relaxed);
    if (pObject == nullptr) {
        pObject = new T();
        holder.m_pObject.store(pObject, std::memory_order_release);
    }
    return *pObject;
}

}  // namespace Corvel
