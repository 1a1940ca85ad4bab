#include "tkv/TKV_Mutex.h"

TKV_Mutex::TKV_Mutex() {
    // Error-checking: a second lock by the owner or an unlock by a non-owner fails instead of
    // hanging or corrupting the mutex.
    pthread_mutexattr_t attr;
    ::pthread_mutexattr_init(&attr);
    ::pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    ::pthread_mutex_init(&m_hMutex, &attr);
    ::pthread_mutexattr_destroy(&attr);
}

TKV_Mutex::~TKV_Mutex() { ::pthread_mutex_destroy(&m_hMutex); }

int TKV_Mutex::Lock() { return ::pthread_mutex_lock(&m_hMutex); }

int TKV_Mutex::TryLock() { return ::pthread_mutex_trylock(&m_hMutex); }

int TKV_Mutex::Unlock() { return ::pthread_mutex_unlock(&m_hMutex); }
