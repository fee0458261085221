// The one time source of the client. Every interval and deadline reads
// nowMs() (monotonic); wallMs() is only for timestamps that go on the wire or
// to the user. Tests hand a ManualClock to the objects they build and advance
// it, so a 300 s rule runs in microseconds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "platform/foundation/Mutex.h"

namespace platform {

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic milliseconds from an arbitrary origin.
    virtual int64_t nowMs() const = 0;
    // Wall-clock milliseconds since 1970-01-01 UTC.
    virtual int64_t wallMs() const = 0;
    // True for a clock that moves only when told and tells its listeners
    // each time: a wait on it gains nothing from waking in real time.
    virtual bool movesOnlyWhenTold() const { return false; }

    // Listeners are told when time jumps (a manual clock advanced), so that a
    // thread pacing itself with real waits can look at the clock again at once.
    // The steady clock never calls them. Thread-safe.
    using ListenerId = uint64_t;

    // A listener held by its owner: when the subscription ends (destroyed,
    // reset or moved over) the listener is removed and a call in flight on
    // another thread is waited for, so the listener may capture its owner
    // raw. Ending it from inside the listener itself does not wait. The
    // clock must outlive the subscription.
    class Subscription {
      public:
        Subscription() = default;
        ~Subscription() { reset(); }
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

        bool active() const { return clock_ != nullptr; }
        void reset();

      private:
        friend class Clock;
        Subscription(Clock* clock, ListenerId id) : clock_(clock), id_(id) {}
        Clock* clock_ = nullptr;
        ListenerId id_ = 0;
    };
    [[nodiscard]] Subscription subscribe(std::function<void()> onAdvance);

  protected:
    void notifyListeners();

  private:
    ListenerId addListener(std::function<void()> onAdvance);
    struct Call {
        ListenerId id;
        std::thread::id thread;
    };
    void removeListenerAndWait(ListenerId id);
    bool callInFlight(ListenerId id) const REQUIRES(listenersMutex_);

    mutable Mutex listenersMutex_;
    CondVar callEnded_;
    std::map<ListenerId, std::function<void()>> listeners_ GUARDED_BY(listenersMutex_);
    std::vector<Call> calls_ GUARDED_BY(listenersMutex_);
    ListenerId nextListener_ GUARDED_BY(listenersMutex_) = 1;
};

class SteadyClock final : public Clock {
  public:
    int64_t nowMs() const override;
    int64_t wallMs() const override;
};

// A clock that moves only when told. Thread-safe.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(int64_t startMs = 1'000'000, int64_t wallStartMs = 1'765'000'000'000);
    int64_t nowMs() const override;
    int64_t wallMs() const override;
    bool movesOnlyWhenTold() const override { return true; }
    void advance(int64_t ms);
    void set(int64_t nowMs);

  private:
    mutable Mutex mutex_;
    int64_t now_ GUARDED_BY(mutex_);
    int64_t wallOffset_ GUARDED_BY(mutex_);
};

// The process-wide steady clock.
Clock& steadyClock();

}  // namespace platform
