// The lock of the room client, the account client and the engine: a recursive
// POSIX mutex, so the owning thread may take it again. Any thread may use it.
#pragma once

#include <pthread.h>

#include "platform/foundation/ThreadAnnotations.h"

class CAPABILITY("mutex") CMutex {
  public:
    CMutex();
    ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void Lock() ACQUIRE();
    void Unlock() RELEASE();
    // 1 when the lock was taken, 0 when another thread holds it.
    int TryLock() RC_THREAD_ANNOTATION(try_acquire_capability(1));

  private:
    pthread_mutex_t m_mutex;
};

// Holds a CMutex for the lifetime of the guard. A null mutex is allowed and
// guards nothing.
class SCOPED_CAPABILITY CAutoLock {
  public:
    explicit CAutoLock(CMutex* mutex) ACQUIRE(mutex) : m_mutex(mutex) {
        if (m_mutex) m_mutex->Lock();
    }
    ~CAutoLock() RELEASE() {
        if (m_mutex) m_mutex->Unlock();
    }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

  private:
    CMutex* m_mutex;
};
