#include "platform/foundation/ClockWaiter.h"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {
// A real wait never runs longer than this: a clock that moves without telling
// its listeners is still looked at now and then.
constexpr int64_t kLongestRealWaitMs = 60'000;
}  // namespace

ClockWaiter::ClockWaiter(Clock& clock) : clock_(clock) {
    jumpsHeard_ = clock_.subscribe([this] {
        {
            MutexLock lock(state_.mutex);
            ++state_.jumps;
        }
        state_.cond.notifyAll();
    });
}

ClockWaiter::~ClockWaiter() = default;

ClockWaiter::Result ClockWaiter::waitUntil(int64_t dueMs, bool endOnJump, uint64_t jumpsSeen) {
    State& s = state_;
    MutexLock lock(s.mutex);
    bool jumped = jumpsSeen != kNoJumpsSeen && s.jumps != jumpsSeen;
    for (;;) {
        if (s.stopped) return Result::Stopped;
        if (s.woken) {
            s.woken = false;
            return Result::Woken;
        }
        // Read under the lock, so a jump after this read is seen by the wait.
        const uint64_t seen = s.jumps;
        const int64_t now = clock_.nowMs();
        if (dueMs != kNever && now >= dueMs) return Result::Due;
        if (jumped && endOnJump) return Result::Jumped;
        // A manual clock's time passes only through a jump, which ends the
        // wait anyway: waking in real time would only add wake-ups.
        const int64_t left = dueMs == kNever || clock_.movesOnlyWhenTold()
                                 ? kLongestRealWaitMs
                                 : std::min(dueMs - now, kLongestRealWaitMs);
        ++s.waits;
        s.cond.waitFor(s.mutex, std::chrono::milliseconds(left),
                       [&]() REQUIRES(s.mutex) { return s.stopped || s.woken || s.jumps != seen; });
        jumped = s.jumps != seen;
    }
}

ClockWaiter::Result ClockWaiter::waitRealMs(int64_t ms) {
    State& s = state_;
    MutexLock lock(s.mutex);
    if (!s.stopped && !s.woken && ms > 0) {
        ++s.waits;
        s.cond.waitFor(s.mutex, std::chrono::milliseconds(std::min(ms, kLongestRealWaitMs)),
                       [&]() REQUIRES(s.mutex) { return s.stopped || s.woken; });
    }
    if (s.stopped) return Result::Stopped;
    if (s.woken) {
        s.woken = false;
        return Result::Woken;
    }
    return Result::Due;
}

void ClockWaiter::wake() {
    {
        MutexLock lock(state_.mutex);
        state_.woken = true;
    }
    state_.cond.notifyAll();
}

void ClockWaiter::stop() {
    {
        MutexLock lock(state_.mutex);
        state_.stopped = true;
    }
    state_.cond.notifyAll();
}

void ClockWaiter::restart() {
    MutexLock lock(state_.mutex);
    state_.stopped = false;
    state_.woken = false;
}

bool ClockWaiter::stopped() const {
    MutexLock lock(state_.mutex);
    return state_.stopped;
}

uint64_t ClockWaiter::jumps() const {
    MutexLock lock(state_.mutex);
    return state_.jumps;
}

uint64_t ClockWaiter::waits() const {
    MutexLock lock(state_.mutex);
    return state_.waits;
}

}  // namespace platform
