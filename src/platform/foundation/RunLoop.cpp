/*
 * Runs posted tasks and timers on one thread, in rounds: the tasks already queued first, then the
 * timers already due. A timer lives in two places that change together, timers_ by id and
 * schedule_ by due time, so both must be edited under the same lock. runUntilIdle() repeats rounds
 * until one runs nothing; run(), runUntil() and advance() wrap it with waiting or with moves of a
 * manual clock. mutex_ guards the queues but is free while a task runs, so tasks may post, add and
 * cancel timers themselves.
 */
#include "platform/foundation/RunLoop.h"

#include <exception>
#include <vector>

#include "platform/foundation/Log.h"

namespace platform {

RunLoop::RunLoop(Clock& clock) : clock_(clock) {
    // A manual clock that jumps must wake a loop waiting for its next timer.
    clockListener_ = clock_.subscribe([this] {
        {
            MutexLock lock(mutex_);
            // A counter rather than a flag: each waiter compares it with the value it saved before
            // sleeping, so nobody has to reset it.
            ++clockTicks_;
        }
        wake_.notifyAll();
    });
}

RunLoop::~RunLoop() {
    // The subscription ends first because its callback uses mutex_ and wake_, which as later
    // members would be destroyed before it.
    clockListener_.reset();
    dropPending();
}

void RunLoop::dropPending() {
    // A task can hold the last reference to an object whose destructor
    // cancels its own delayed calls on this loop (a screen held by an
    // animation's completion): tasks are destroyed while the loop is still
    // whole, outside its lock, until destroying them leaves none behind.
    for (;;) {
        std::deque<Task> posted;
        std::map<TimerId, Timer> timers;
        {
            MutexLock lock(mutex_);
            if (posted_.empty() && timers_.empty()) break;
            posted.swap(posted_);
            timers.swap(timers_);
            schedule_.clear();
        }
    }
}

RunLoop& RunLoop::main() {
    static RunLoop loop(steadyClock());
    return loop;
}

void RunLoop::post(Task task) {
    {
        MutexLock lock(mutex_);
        posted_.push_back(std::move(task));
    }
    wake_.notifyAll();
    // Called with the lock released, since wakeHost() takes mutex_ itself. The notify above
    // reaches a thread waiting in run() or runUntil(), this one a host blocked elsewhere.
    wakeHost();
}

RunLoop::TimerId RunLoop::addTimerLocked(int64_t delayMs, int64_t interval, Task task,
                                         const void* owner, const std::string& key) {
    if (delayMs < 0) delayMs = 0;
    TimerId id = nextTimer_++;
    // Due times are absolute: at clock time 1000 a delay of 250 gives 1250. A second timer for
    // 1250 gets a higher order number, so equal due times run in the order they were added.
    int64_t due = clock_.nowMs() + delayMs;
    timers_.emplace(id, Timer{due, interval, std::move(task), owner, key});
    schedule_.emplace(due, nextOrder_++, id);
    return id;
}

RunLoop::Task RunLoop::removeTimerLocked(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return {};
    // schedule_ is sorted by due time, not id, so finding the entry takes a walk whose cost grows
    // with the number of pending timers.
    for (auto s = schedule_.begin(); s != schedule_.end(); ++s) {
        if (std::get<2>(*s) == id) {
            schedule_.erase(s);
            break;
        }
    }
    // Moved out before the erase, so that what the task holds is not destroyed here under the
    // lock.
    Task task = std::move(it->second.task);
    timers_.erase(it);
    return task;
}

RunLoop::TimerId RunLoop::addTimer(int64_t delayMs, Task task) {
    TimerId id;
    {
        MutexLock lock(mutex_);
        id = addTimerLocked(delayMs, 0, std::move(task), nullptr, {});
    }
    wake_.notifyAll();
    wakeHost();
    return id;
}

RunLoop::TimerId RunLoop::addRepeatingTimer(int64_t intervalMs, Task task) {
    // An interval of 0 marks a one-shot timer in runOnce(), so smaller values are raised to 1.
    if (intervalMs < 1) intervalMs = 1;
    TimerId id;
    {
        MutexLock lock(mutex_);
        id = addTimerLocked(intervalMs, intervalMs, std::move(task), nullptr, {});
    }
    wake_.notifyAll();
    wakeHost();
    return id;
}

// The cancelled tasks are destroyed after the lock is released (declared
// before it): what they hold may call back into the loop as it goes.
void RunLoop::cancelTimer(TimerId id) {
    Task doomed;
    MutexLock lock(mutex_);
    doomed = removeTimerLocked(id);
}

RunLoop::TimerId RunLoop::performAfter(const void* owner, const std::string& key, int64_t delayMs,
                                       Task task) {
    TimerId id;
    {
        MutexLock lock(mutex_);
        id = addTimerLocked(delayMs, 0, std::move(task), owner, key);
    }
    wake_.notifyAll();
    wakeHost();
    return id;
}

void RunLoop::cancelPerform(const void* owner, const std::string& key) {
    std::vector<Task> doomedTasks;
    MutexLock lock(mutex_);
    // Ids are collected first because removeTimerLocked() erases from timers_, which would break
    // the iteration. A null owner matches nothing, so plain timers, stored with a null owner,
    // cannot be cancelled this way.
    std::vector<TimerId> doomed;
    for (auto& [id, t] : timers_)
        if (t.owner == owner && owner != nullptr && t.key == key) doomed.push_back(id);
    for (TimerId id : doomed) doomedTasks.push_back(removeTimerLocked(id));
}

void RunLoop::cancelAllPerforms(const void* owner) {
    std::vector<Task> doomedTasks;
    MutexLock lock(mutex_);
    std::vector<TimerId> doomed;
    for (auto& [id, t] : timers_)
        if (t.owner == owner && owner != nullptr) doomed.push_back(id);
    for (TimerId id : doomed) doomedTasks.push_back(removeTimerLocked(id));
}

size_t RunLoop::pendingTimers() const {
    MutexLock lock(mutex_);
    return timers_.size();
}

std::optional<int64_t> RunLoop::nextTimerDueMs() const {
    MutexLock lock(mutex_);
    if (schedule_.empty()) return std::nullopt;
    return std::get<0>(*schedule_.begin());
}

void RunLoop::setWakeHook(Task hook) {
    MutexLock lock(mutex_);
    // Shared so that wakeHost() can keep the hook alive while calling it unlocked, even if another
    // thread replaces it meanwhile.
    wakeHook_ = hook ? std::make_shared<const Task>(std::move(hook)) : nullptr;
}

void RunLoop::wakeHost() {
    std::shared_ptr<const Task> hook;
    {
        MutexLock lock(mutex_);
        hook = wakeHook_;
    }
    if (hook) (*hook)();
}

void RunLoop::markLoopThread() {
    loopThread_.store(std::this_thread::get_id());
}

// False on every thread until one has been marked, as the initial id belongs to no running thread.
bool RunLoop::isLoopThread() const {
    return loopThread_.load() == std::this_thread::get_id();
}

// An exception ends only the task that threw it; the round goes on and still counts that task as
// run.
static void runGuarded(const RunLoop::Task& task) {
    try {
        task();
    } catch (const std::exception& e) {
        logf(LogLevel::Error, "RunLoop: task threw: %s", e.what());
    } catch (...) {
        logf(LogLevel::Error, "RunLoop: task threw");
    }
}

size_t RunLoop::runOnce() {
    size_t ran = 0;
    std::deque<Task> batch;
    {
        MutexLock lock(mutex_);
        // Taking the whole queue fixes the round's size: a task that reposts itself lands in the
        // next round and cannot keep this one from reaching its timers.
        batch.swap(posted_);
    }
    for (auto& task : batch) {
        runGuarded(task);
        ++ran;
    }
    // Timers due now, in due order. A timer added while these run waits for
    // the next round even when already due.
    int64_t now = clock_.nowMs();
    std::vector<TimerId> due;
    {
        MutexLock lock(mutex_);
        for (auto& s : schedule_) {
            if (std::get<0>(s) > now) break;
            due.push_back(std::get<2>(s));
        }
    }
    for (TimerId id : due) {
        Task task;
        {
            MutexLock lock(mutex_);
            auto it = timers_.find(id);
            if (it == timers_.end()) continue;  // cancelled by an earlier timer
            // Copied, because a repeating timer needs its task again. The copy also keeps shared
            // captures alive when the entry is erased below or the task cancels its own timer.
            task = it->second.task;
            Timer& t = it->second;
            for (auto s = schedule_.begin(); s != schedule_.end(); ++s)
                if (std::get<2>(*s) == id) {
                    schedule_.erase(s);
                    break;
                }
            if (t.interval > 0) {
                // Repeats stay on their grid unless one was missed. With interval 100 and due
                // 1000, a round at 1030 sets 1100; a round at 1250 finds 1100 already past and
                // sets 1350, so missed repeats are skipped, not run in a burst.
                t.due += t.interval;
                if (t.due <= now) t.due = now + t.interval;
                schedule_.emplace(t.due, nextOrder_++, id);
            } else {
                timers_.erase(it);
            }
        }
        runGuarded(task);
        ++ran;
    }
    return ran;
}

size_t RunLoop::runUntilIdle() {
    markLoopThread();
    size_t total = 0;
    // A task that keeps reposting itself would spin forever; stop after a bound.
    for (int round = 0; round < 100000; ++round) {
        size_t ran = runOnce();
        total += ran;
        if (ran == 0) break;
    }
    return total;
}

void RunLoop::advance(int64_t ms) {
    auto* manual = dynamic_cast<ManualClock*>(&clock_);
    markLoopThread();
    if (manual == nullptr) {
        logf(LogLevel::Error, "RunLoop::advance needs a manual clock");
        return;
    }
    int64_t target = manual->nowMs() + ms;
    // Work due now runs before the clock moves, so timers it adds count from the starting time.
    runUntilIdle();
    for (;;) {
        int64_t next = INT64_MAX;
        {
            // Read afresh each turn, so timers added on the way count too. From 0, advancing 100
            // with a repeat of 40 stops at 40 and 80, sees 120 beyond the target, and ends at 100.
            MutexLock lock(mutex_);
            if (!schedule_.empty()) next = std::get<0>(*schedule_.begin());
        }
        if (next > target) break;
        if (next > manual->nowMs()) manual->set(next);
        runUntilIdle();
    }
    if (manual->nowMs() < target) manual->set(target);
    runUntilIdle();
}

void RunLoop::run() {
    markLoopThread();
    for (;;) {
        runUntilIdle();
        // Held from these checks until the wait releases it, so a post or quit() arriving in
        // between is not missed.
        MutexLock lock(mutex_);
        if (quit_) {
            // Cleared so that run() can be called again. A quit() made before run() is kept, and
            // ends it after its first runUntilIdle().
            quit_ = false;
            return;
        }
        if (!posted_.empty()) continue;
        uint64_t ticks = clockTicks_;
        auto ready = [&]() REQUIRES(mutex_) {
            return quit_ || !posted_.empty() || clockTicks_ != ticks;
        };
        if (schedule_.empty()) {
            wake_.wait(mutex_, ready);
        } else {
            int64_t wait = std::get<0>(*schedule_.begin()) - clock_.nowMs();
            if (wait > 0) wake_.waitFor(mutex_, std::chrono::milliseconds(wait), ready);
        }
    }
}

// Does not interrupt anything: run() looks at the flag only once runUntilIdle() has returned.
void RunLoop::quit() {
    {
        MutexLock lock(mutex_);
        quit_ = true;
    }
    wake_.notifyAll();
}

bool RunLoop::runUntil(const std::function<bool()>& done, int64_t realTimeoutMs) {
    markLoopThread();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    for (;;) {
        runUntilIdle();
        // Tested without the lock, so done() may call into the loop. A timeout of 0 still gets one
        // pass of work and a test.
        if (done()) return true;
        MutexLock lock(mutex_);
        if (std::chrono::steady_clock::now() >= deadline) break;
        if (!posted_.empty()) continue;
        // Wake for posts, clock jumps, or the next timer; never past the deadline.
        auto until = deadline;
        // Real time brings no timer of a manual clock closer, so its due times do not shorten the
        // wait.
        if (!schedule_.empty() && dynamic_cast<ManualClock*>(&clock_) == nullptr) {
            int64_t wait = std::get<0>(*schedule_.begin()) - clock_.nowMs();
            auto t =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(wait > 0 ? wait : 0);
            if (t < until) until = t;
        }
        uint64_t ticks = clockTicks_;
        // Conditions that other threads change without posting are checked
        // again at least every few milliseconds.
        auto cap = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
        if (cap < until) until = cap;
        wake_.waitUntil(mutex_, until, [&]() REQUIRES(mutex_) {
            return !posted_.empty() || clockTicks_ != ticks;
        });
    }
    runUntilIdle();
    return done();
}

}  // namespace platform
