/*
 * Keeps a clock's listeners and calls them when a manual clock moves, and reads the real clocks
 * through std::chrono. A subscription holds the id of an entry in the listener map;
 * notifyListeners() records each call with its thread, and ending a subscription waits on those
 * records. The listeners and a manual clock's time have separate mutexes, and advance() and set()
 * change the time before they notify.
 */
#include "platform/foundation/Clock.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace platform {

Clock::ListenerId Clock::addListener(std::function<void()> onAdvance) {
    MutexLock lock(listenersMutex_);
    ListenerId id = nextListener_++;
    listeners_.emplace(id, std::move(onAdvance));
    return id;
}

Clock::Subscription Clock::subscribe(std::function<void()> onAdvance) {
    return Subscription(this, addListener(std::move(onAdvance)));
}

bool Clock::callInFlight(ListenerId id) const {
    const auto self = std::this_thread::get_id();
    // Calls on the asking thread do not count: a listener ending its own subscription would
    // otherwise wait for itself for ever.
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return c.id == id && c.thread != self; });
}

void Clock::removeListenerAndWait(ListenerId id) {
    MutexLock lock(listenersMutex_);
    // Erased before the wait, so no new call can start while the ones under way end.
    listeners_.erase(id);
    callEnded_.wait(listenersMutex_, [&]() REQUIRES(listenersMutex_) { return !callInFlight(id); });
}

void Clock::notifyListeners() {
    std::vector<ListenerId> ids;
    {
        MutexLock lock(listenersMutex_);
        for (auto& [id, fn] : listeners_) ids.push_back(id);
    }
    const auto self = std::this_thread::get_id();
    for (ListenerId id : ids) {
        std::function<void()> fn;
        {
            // Looked up again: a listener removed meanwhile is not called.
            MutexLock lock(listenersMutex_);
            auto it = listeners_.find(id);
            if (it == listeners_.end()) continue;
            // A copy, so that erasing the map entry does not destroy a running function. Lookup
            // and record share one lock: a removal either prevents the call or sees it and waits.
            fn = it->second;
            calls_.push_back({id, self});
        }
        // No lock is held here, so the listener may itself subscribe or end a subscription.
        fn();
        {
            MutexLock lock(listenersMutex_);
            auto it = std::find_if(calls_.begin(), calls_.end(),
                                   [&](const Call& c) { return c.id == id && c.thread == self; });
            if (it != calls_.end()) calls_.erase(it);
        }
        callEnded_.notifyAll();
    }
}

Clock::Subscription::Subscription(Subscription&& other) noexcept
    : clock_(std::exchange(other.clock_, nullptr)), id_(std::exchange(other.id_, 0)) {}

Clock::Subscription& Clock::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        clock_ = std::exchange(other.clock_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Clock::Subscription::reset() {
    if (clock_ == nullptr) return;
    std::exchange(clock_, nullptr)->removeListenerAndWait(id_);
    id_ = 0;
}

int64_t SteadyClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyClock::wallMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The wall clock is kept as an offset: with the default arguments, advance(300'000) moves nowMs()
// to 1'300'000 and wallMs() to 1'765'000'300'000.
ManualClock::ManualClock(int64_t startMs, int64_t wallStartMs)
    : now_(startMs), wallOffset_(wallStartMs - startMs) {}

int64_t ManualClock::nowMs() const {
    MutexLock lock(mutex_);
    return now_;
}

int64_t ManualClock::wallMs() const {
    MutexLock lock(mutex_);
    return now_ + wallOffset_;
}

void ManualClock::advance(int64_t ms) {
    {
        MutexLock lock(mutex_);
        now_ += ms;
    }
    // Called after mutex_ is released, because a listener that reads nowMs() locks it.
    notifyListeners();
}

void ManualClock::set(int64_t nowMs) {
    {
        MutexLock lock(mutex_);
        now_ = nowMs;
    }
    notifyListeners();
}

Clock& steadyClock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace platform
