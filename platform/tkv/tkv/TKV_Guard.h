#pragma once

#include "tkv/TKV_Mutex.h"
#include "tkv/TkvExport.h"

// Scoped lock on a TKV_Mutex: locked from construction until Release() or destruction.
class TKV_Guard {
public:
    TKV_EXPORTED_INLINE explicit TKV_Guard(TKV_Mutex* pMutex) : m_pMutex(pMutex) {
        if (m_pMutex != nullptr) {
            m_pMutex->Lock();
        }
    }

    TKV_EXPORTED_INLINE ~TKV_Guard() { Release(); }

    // Unlocks early; a later Release() or the destructor does nothing.
    TKV_EXPORTED_INLINE void Release() {
        if (m_pMutex != nullptr) {
            m_pMutex->Unlock();
            m_pMutex = nullptr;
        }
    }

    // Copies the other guard's pointer only: no lock, no unlock. Nothing calls it; two guards
    // on one mutex would unlock it twice.
    TKV_EXPORTED_INLINE TKV_Guard& operator=(const TKV_Guard& other) {
        m_pMutex = other.m_pMutex;
        return *this;
    }

    TKV_Guard(const TKV_Guard&) = delete;

private:
    TKV_Mutex* m_pMutex;
};
