#pragma once

#include <pthread.h>

#include "tkv/TkvExport.h"

// The runtime's mutex: not recursive, error-checking.
class TKV_API TKV_Mutex {
public:
    TKV_Mutex();
    ~TKV_Mutex();
    TKV_Mutex(const TKV_Mutex&) = delete;

    // 0 on success, else the system's error number.
    int Lock();
    // EBUSY when another owner holds it.
    int TryLock();
    int Unlock();

    // Copies the other mutex object's state field for field. Nothing calls it; a copy of a
    // mutex that is locked or waited on is not a usable mutex.
    TKV_EXPORTED_INLINE TKV_Mutex& operator=(const TKV_Mutex& other) {
        m_hMutex = other.m_hMutex;
        return *this;
    }

private:
    pthread_mutex_t m_hMutex;
};
