/*
 * Keeps a stack of held lock names for each thread, and logs and counts a lock taken while another
 * is held. willLock() pushes before the lock is taken and didUnlock() pops after its release. A
 * breach is reported but does not stop the lock from being taken.
 */
#include "model/current/RoomListLock.h"

#include <atomic>

#include "platform/foundation/Log.h"

namespace model {

namespace {

constexpr int kMaxTracked = 8;

struct HeldLocks {
    const char* names[kMaxTracked] = {};
    int count = 0;
};

thread_local HeldLocks held;
std::atomic<uint64_t> breaches{0};

}  // namespace

void RoomLockOrder::willLock(const char* name) {
    if (held.count > 0) {
        breaches.fetch_add(1, std::memory_order_relaxed);
        platform::logf(platform::LogLevel::Error,
                       "LRCurrentRoomItem: lock order broken: %s taken while %s is held", name,
                       held.names[held.count - 1]);
    }
    if (held.count < kMaxTracked) held.names[held.count] = name;
    ++held.count;
}

void RoomLockOrder::didUnlock(const char* name) {
    (void)name;
    if (held.count > 0) --held.count;
}

int RoomLockOrder::heldByThisThread() {
    return held.count;
}

uint64_t RoomLockOrder::violations() {
    return breaches.load(std::memory_order_relaxed);
}

}  // namespace model
