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

int64_t CPeriod::CallTimeFor(int64_t ms) const {
    const int64_t start = startMs_.load(), period = periodMs_.load();
    if (ms <= start) return start;
    if (ms >= kNoWork - period) return kNoWork;
    return start + (ms - start + period - 1) / period * period;
}

void CPeriod::WakeFor(int64_t dueMs) {
    const int64_t until = sleepUntil_.load();
    if (until == kAwake) return;
    // Work that falls due at the call slept until, or later, changes nothing.
    if (dueMs == kNoWork || (dueMs != INT64_MIN && CallTimeFor(dueMs) >= until)) return;
    wakesSent_.fetch_add(1);
    waiter_.wake();
}

CPeriod::IdleSleep CPeriod::SleepUntilWork(int64_t* k) {
    using Result = platform::ClockWaiter::Result;
    IdleCheck idleCheck = idleCheck_.load();
    DueCheck dueCheck = dueCheck_.load();
    if (!idleCheck && !dueCheck) return IdleSleep::kNotIdle;
    const int64_t start = startMs_.load(), period = periodMs_.load();
    const int64_t next = start + *k * period;
    // A clock already at the next due time (a test's clock moved on) gets
    // its call; one that jumps after this read ends the sleep.
    const uint64_t jumps = waiter_.jumps();
    if (clock_.nowMs() >= next) return IdleSleep::kNotIdle;
    // The mark goes up before the check reads: whoever adds work after the
    // check sees it and wakes the thread.
    sleepUntil_.store(kNoWork);
    int64_t due = next;
    try {
        if (dueCheck)
            due = dueCheck(context_.load());
        else if (idleCheck(context_.load()))
            due = kNoWork;
    } catch (...) {
        due = next;
    }
    const int64_t until = due == kNoWork ? kNoWork : CallTimeFor(due);
    if (until <= next) {
        sleepUntil_.store(kAwake);
        return IdleSleep::kNotIdle;
    }
    sleepUntil_.store(until);
    const Result r = waiter_.waitUntil(until, true, jumps);
    sleepUntil_.store(kAwake);
    if (r == Result::Stopped) return IdleSleep::kStopped;
    // A clock that jumps is a test's: it gets its calls as if never idle.
    if (r == Result::Jumped) return IdleSleep::kClockMoved;
    if (r == Result::Due) {
        // The call found work for: made now, at its own due time.
        *k = (until - start) / period;
        return IdleSleep::kDue;
    }
    // Woken: the due times passed had nothing to do. One that falls on this
    // very millisecond is kept: a wake taken late, after a test's clock has
    // moved onto the due time, must still bring that call.
    const int64_t ahead = (clock_.nowMs() - start + period - 1) / period;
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
    periodMs_.store(periodMs > 0 ? periodMs : 1);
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
    const int64_t period = periodMs_.load();
    const int64_t startMs = startMs_.load();
    const int step = StepFor(int(period));
    int64_t k = 0;
    bool behind = false;
    bool clockMoved = false;  // until the next call: no idle sleep
    while (!exit_.load()) {
        // The due times passed while paused are skipped.
        const int64_t resumed = resumedAtMs_.exchange(kNoResume);
        if (resumed != kNoResume) {
            const int64_t passed = (resumed - startMs) / period + 1;
            if (passed > k) k = passed;
        }
        if (paused_.load()) {
            if (waiter_.waitUntil(platform::ClockWaiter::kNever) == Result::Stopped) break;
            continue;
        }
        // The first call is always made; idle sleeps come after it.
        if (!behind && !clockMoved && k > 0) {
            const IdleSleep s = SleepUntilWork(&k);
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
            if (r == Result::Due && clock_.nowMs() < startMs + k * period) continue;
        } else {
            r = waiter_.waitUntil(startMs + k * period);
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
        behind = clock_.nowMs() >= startMs + k * period;
    }
}

void CPeriod::DeleteThreadPeriod() {
    if (!thread_) return;
    exit_.store(true);
    waiter_.stop();
    if (thread_->Join() != 1) RC_LOGE("CPeriod::DeleteThreadPeriod mhThread 线程退出失败");
    thread_.reset();
}
