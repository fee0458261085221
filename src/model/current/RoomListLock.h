// The current room's list locks with a lock-order check. The room's rule: no
// list lock of the room is taken while the same thread holds another one
// (the user-list lock in particular is released before any other lock is
// taken). Only a user's own conversation lock may be taken under a room lock
// (room first, user second, never the reverse); that lock is the user's and
// is not counted here.
//
// Every acquisition through RoomListLock checks the thread's held room locks;
// a breach is logged and counted (violations()), so tests and debug runs
// catch an order a later change brings in before it deadlocks.
#pragma once

#include <cstdint>

#include "platform/foundation/Mutex.h"

namespace model {

class RoomLockOrder {
  public:
    // Called before the lock is taken and after it is released.
    static void willLock(const char* name);
    static void didUnlock(const char* name);
    // Room list locks the calling thread holds now.
    static int heldByThisThread();
    // Breaches seen by every thread since the process started.
    static uint64_t violations();
};

class SCOPED_CAPABILITY RoomListLock {
  public:
    RoomListLock(platform::Mutex& m, const char* name) ACQUIRE(m) : m_(m), name_(name) {
        RoomLockOrder::willLock(name_);
        m_.lock();
    }
    ~RoomListLock() RELEASE() {
        m_.unlock();
        RoomLockOrder::didUnlock(name_);
    }
    RoomListLock(const RoomListLock&) = delete;
    RoomListLock& operator=(const RoomListLock&) = delete;

  private:
    platform::Mutex& m_;
    const char* name_;
};

}  // namespace model
