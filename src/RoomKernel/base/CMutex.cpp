/*
 * Wraps a recursive pthread mutex: every Lock by the owner needs its own Unlock before another
 * thread can enter.
 */
#include "RoomKernel/base/CMutex.h"

#include <cassert>

CMutex::CMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&m_mutex, &attr);
    assert(rc == 0);
    (void)rc;
    pthread_mutexattr_destroy(&attr);
}

CMutex::~CMutex() {
    pthread_mutex_destroy(&m_mutex);
}

void CMutex::Lock() {
    pthread_mutex_lock(&m_mutex);
}

void CMutex::Unlock() {
    pthread_mutex_unlock(&m_mutex);
}

int CMutex::TryLock() {
    // The owner also gets 1 here and then owes one more Unlock.
    return pthread_mutex_trylock(&m_mutex) == 0 ? 1 : 0;
}
