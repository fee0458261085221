#include "platform/foundation/Clock.h"

#include <chrono>
#include <vector>

namespace platform {

Clock::ListenerId Clock::addListener(std::function<void()> onAdvance) {
    MutexLock lock(listenersMutex_);
    ListenerId id = nextListener_++;
    listeners_.emplace(id, std::move(onAdvance));
    return id;
}

void Clock::removeListener(ListenerId id) {
    MutexLock lock(listenersMutex_);
    listeners_.erase(id);
}

void Clock::notifyListeners() {
    std::vector<std::function<void()>> copy;
    {
        MutexLock lock(listenersMutex_);
        for (auto& [id, fn] : listeners_) copy.push_back(fn);
    }
    for (auto& fn : copy) fn();
}

int64_t SteadyClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyClock::wallMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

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
