// Waits until a due time on a platform::Clock. A real wait covers the time
// left on the clock; a jump of the clock (a manual clock advanced or set)
// makes the waiter look at the clock again at once, so tests that drive a
// manual clock see the wait end without delay. Stop() ends every wait, now
// and later, until Restart(); Wake() ends the current (or next) wait once.
//
// One thread waits at a time; Stop, Restart and Wake may come from any thread.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Mutex.h"

namespace platform {

class ClockWaiter {
  public:
    enum class Result { Due, Woken, Stopped, Jumped };
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

    explicit ClockWaiter(Clock& clock);
    ~ClockWaiter();
    ClockWaiter(const ClockWaiter&) = delete;
    ClockWaiter& operator=(const ClockWaiter&) = delete;

    static constexpr uint64_t kNoJumpsSeen = std::numeric_limits<uint64_t>::max();

    // Returns Due once clock.nowMs() >= dueMs; kNever waits for Wake or Stop.
    // With endOnJump, a jump of the clock short of the due time returns
    // Jumped, for a caller that looks at the new time itself; given
    // jumpsSeen (jumps() read before the caller read the clock), so does a
    // jump that came between that read and this wait.
    Result waitUntil(int64_t dueMs, bool endOnJump = false, uint64_t jumpsSeen = kNoJumpsSeen);
    // Jumps of the clock so far.
    uint64_t jumps() const;
    // Waits ms of real time whatever the clock does (pacing that must not
    // depend on a manual clock being moved); ends early only on Wake or Stop.
    Result waitRealMs(int64_t ms);
    void wake();
    void stop();
    void restart();
    bool stopped() const;
    Clock& clock() const { return clock_; }
    // Real waits begun so far (each one a wake-up of the waiting thread).
    uint64_t waits() const;

  private:
    struct State {
        mutable Mutex mutex;
        CondVar cond;
        bool stopped GUARDED_BY(mutex) = false;
        bool woken GUARDED_BY(mutex) = false;
        uint64_t jumps GUARDED_BY(mutex) = 0;
        uint64_t waits GUARDED_BY(mutex) = 0;
    };

    Clock& clock_;
    State state_;
    // Last: it goes first, and waits for a listener call under way.
    Clock::Subscription jumpsHeard_;
};

}  // namespace platform
