/*
 * Keeps scripted flags and one change handler under a single mutex. A handler is held from a
 * successful start() until stop(), and its presence is what counts as started. Setting flags does
 * not send a notice; notify() does that separately with the flags it is given.
 */
#include "model/device/FakeReachability.h"

namespace model {

void FakeReachability::setFlags(std::optional<uint32_t> flags) {
    platform::MutexLock l(mutex_);
    flags_ = flags;
}

void FakeReachability::setAnyAddressFlags(std::optional<uint32_t> flags) {
    platform::MutexLock l(mutex_);
    anyFlags_ = flags;
}

void FakeReachability::setStartSucceeds(bool ok) {
    platform::MutexLock l(mutex_);
    startOk_ = ok;
}

bool FakeReachability::notify(uint32_t flags) {
    ChangeHandler handler;
    {
        // The handler is copied under the lock and called after its release, so it may call back
        // into this object, stop() included, without waiting on its own lock.
        platform::MutexLock l(mutex_);
        handler = handler_;
    }
    if (!handler) return false;
    handler(flags);
    return true;
}

bool FakeReachability::started() const {
    platform::MutexLock l(mutex_);
    return static_cast<bool>(handler_);
}

std::optional<uint32_t> FakeReachability::flags() {
    platform::MutexLock l(mutex_);
    return flags_;
}

std::optional<uint32_t> FakeReachability::anyAddressFlags() {
    platform::MutexLock l(mutex_);
    return anyFlags_;
}

bool FakeReachability::start(ChangeHandler onChange) {
    platform::MutexLock l(mutex_);
    if (!startOk_) return false;
    handler_ = std::move(onChange);
    return true;
}

void FakeReachability::stop() {
    platform::MutexLock l(mutex_);
    handler_ = nullptr;
}

}  // namespace model
