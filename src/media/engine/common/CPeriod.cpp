#include "media/engine/common/CPeriod.h"

#include "platform/foundation/Log.h"

CPeriod::CPeriod(platform::Clock& clock) : clock_(clock), waiter_(clock) {}

CPeriod::~CPeriod() {
    DeleteThreadPeriod();
}

void CPeriod::SetCallback(Callback callback, void* context) {
    context_.store(context);
    callback_.store(callback);
}

int CPeriod::StepFor(int periodMs) {
    for (int n = 9; n > 1; --n) {
        if (periodMs % n == 0) return n;
    }
    return 1;
}

void CPeriod::WakeIdle() {
    if (idle_.load()) waiter_.wake();
}

CPeriod::IdleSleep CPeriod::SleepWhileIdle(int64_t* k) {
    using Result = platform::ClockWaiter::Result;
    IdleCheck check = idleCheck_.load();
    if (!check) return IdleSleep::kNotIdle;
    // A clock already at the next due time (a test's clock moved on) gets
    // its call; one that jumps after this read ends the sleep.
    const uint64_t jumps = waiter_.jumps();
    if (clock_.nowMs() >= startMs_ + *k * int64_t(periodMs_)) return IdleSleep::kNotIdle;
    // The flag goes up before the check reads: whoever adds work after the
    // check sees the flag and wakes the thread.
    idle_.store(true);
    bool idle = false;
    try {
        idle = check(context_.load());
    } catch (...) {
    }
    if (!idle) {
        idle_.store(false);
        return IdleSleep::kNotIdle;
    }
    const Result r = waiter_.waitUntil(platform::ClockWaiter::kNever, true, jumps);
    idle_.store(false);
    if (r == Result::Stopped) return IdleSleep::kStopped;
    // A clock that jumps is a test's: it gets its calls as if never idle.
    if (r == Result::Jumped) return IdleSleep::kClockMoved;
    // The due times passed while idle had nothing to do. One that falls on
    // this very millisecond is kept: a wake taken late, after a test's clock
    // has moved onto the due time, must still bring that call.
    const int64_t period = periodMs_;
    const int64_t ahead = (clock_.nowMs() - startMs_ + period - 1) / period;
    if (ahead > *k) *k = ahead;
    return IdleSleep::kWoken;
}

void CPeriod::Resume() {
    // The time is stored before the flag clears, so the thread never runs
    // unpaused with the pause's due times still ahead of it.
    if (paused_.load()) resumedAtMs_.store(clock_.nowMs());
    paused_.store(false);
    waiter_.wake();
}

int CPeriod::CreateThreadPeriod(int periodMs) {
    if (thread_) return -1;
    periodMs_ = periodMs > 0 ? periodMs : 1;
    exit_.store(false);
    calls_.store(0);
    resumedAtMs_.store(kNoResume);
    startMs_ = clock_.nowMs();
    waiter_.restart();
    thread_ = std::make_unique<CThreadGroup>(CThreadGroup::Joinable);
    if (thread_->Start([this](STRU_THREAD_CONTEXT*) { Run(); }, this, 1, threadName_.c_str(), 0) !=
        1) {
        thread_.reset();
        return -1;
    }
    return 1;
}

void CPeriod::Run() {
    using Result = platform::ClockWaiter::Result;
    const int64_t period = periodMs_;
    const int step = StepFor(periodMs_);
    int64_t k = 0;
    bool behind = false;
    bool clockMoved = false;  // until the next call: no idle sleep
    while (!exit_.load()) {
        // The due times passed while paused are skipped.
        const int64_t resumed = resumedAtMs_.exchange(kNoResume);
        if (resumed != kNoResume) {
            const int64_t passed = (resumed - startMs_) / period + 1;
            if (passed > k) k = passed;
        }
        if (paused_.load()) {
            if (waiter_.waitUntil(platform::ClockWaiter::kNever) == Result::Stopped) break;
            continue;
        }
        // The first call is always made; idle sleeps come after it.
        if (!behind && !clockMoved && k > 0) {
            const IdleSleep s = SleepWhileIdle(&k);
            if (s == IdleSleep::kStopped) break;
            // Woken: look again (a wake may come with nothing to do yet).
            if (s == IdleSleep::kWoken) continue;
            clockMoved = s == IdleSleep::kClockMoved;
        }
        if (paused_.load() || resumedAtMs_.load() != kNoResume) continue;
        Result r;
        if (behind) {
            // The next call was already due: it comes a step of real time later.
            behind = false;
            r = waiter_.waitRealMs(step);
            if (r == Result::Due && clock_.nowMs() < startMs_ + k * period) continue;
        } else {
            r = waiter_.waitUntil(startMs_ + k * period);
        }
        if (r == Result::Stopped) break;
        if (r == Result::Woken) continue;
        ++k;
        // A call due during a pause that has just ended is one of the
        // skipped ones: the loop's top moves past them.
        if (paused_.load() || resumedAtMs_.load() != kNoResume) continue;
        Callback callback = callback_.load();
        if (callback) callback(context_.load());
        calls_.fetch_add(1);
        clockMoved = false;
        behind = clock_.nowMs() >= startMs_ + k * period;
    }
}

void CPeriod::DeleteThreadPeriod() {
    if (!thread_) return;
    exit_.store(true);
    waiter_.stop();
    if (thread_->Join() != 1) RC_LOGE("CPeriod::DeleteThreadPeriod mhThread 线程退出失败");
    thread_.reset();
}
