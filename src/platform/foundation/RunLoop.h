// The main run loop: the thread that runs screens, managers, timers and every
// callback delivered "on the main thread".
//
// post() may be called from any thread; tasks always run later, on the loop
// thread, in the order posted. Timers and delayed calls read the loop's Clock.
// The thread that calls run(), runUntilIdle() or advance() is the loop thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Mutex.h"

namespace platform {

class RunLoop {
  public:
    using Task = std::function<void()>;
    using TimerId = uint64_t;

    explicit RunLoop(Clock& clock = steadyClock());
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main loop, on the steady clock, made on first use.
    static RunLoop& main();

    Clock& clock() const { return clock_; }

    // Any thread. Never runs the task before returning.
    void post(Task task);

    // Any thread. One-shot and repeating timers; the id cancels them.
    TimerId addTimer(int64_t delayMs, Task task);
    TimerId addRepeatingTimer(int64_t intervalMs, Task task);
    void cancelTimer(TimerId id);

    // Delayed calls that can be cancelled by their owner and a key, as a
    // screen cancels its pending "perform after delay" calls.
    TimerId performAfter(const void* owner, const std::string& key, int64_t delayMs, Task task);
    void cancelPerform(const void* owner, const std::string& key);
    void cancelAllPerforms(const void* owner);

    // Runs until quit() is called (from any thread, or from a task).
    void run();
    void quit();

    // Tests and drivers. Runs posted tasks and due timers until nothing is
    // left to do now; returns how many tasks and timers ran.
    size_t runUntilIdle();
    // Manual clock only: moves the clock forward by ms, stopping at every
    // timer that falls due on the way and running it at its own time.
    void advance(int64_t ms);
    // Runs the loop, waiting for work posted from other threads, until
    // done() is true or realTimeoutMs of real time have passed. Returns done().
    // The default is generous: it only bounds a wait that has already failed,
    // and sanitizer builds on a loaded machine answer loopback peers slowly.
    static constexpr int64_t kDefaultRunUntilTimeoutMs = 30000;
    bool runUntil(const std::function<bool()>& done,
                  int64_t realTimeoutMs = kDefaultRunUntilTimeoutMs);

    // Drops every posted task, timer and delayed call without running them,
    // destroying what they hold while the loop is whole (the destructor does
    // the same). An owner calls it before the objects those may use go.
    void dropPending();

    // Number of timers and delayed calls still pending.
    size_t pendingTimers() const;
    // When the earliest pending timer falls due (the loop clock's ms), if any:
    // a host that waits for its own events sleeps until then and no longer.
    std::optional<int64_t> nextTimerDueMs() const;
    // Any thread. Called after every post and every timer added, outside the
    // loop's lock, so that a host blocked in its own wait (the window's event
    // queue) wakes for the new work. Null removes it.
    void setWakeHook(Task hook);
    bool isLoopThread() const;

  private:
    struct Timer {
        int64_t due;
        int64_t interval;  // 0 = one-shot
        Task task;
        const void* owner;
        std::string key;
    };
    using Schedule = std::set<std::tuple<int64_t, uint64_t, TimerId>>;  // due, order, id

    TimerId addTimerLocked(int64_t delayMs, int64_t interval, Task task, const void* owner,
                           const std::string& key) REQUIRES(mutex_);
    // Takes the timer out and hands back its task, for the caller to destroy
    // once the lock is released.
    Task removeTimerLocked(TimerId id) REQUIRES(mutex_);
    // Runs one round: the tasks posted before it started, then the timers due
    // now. Returns how many ran.
    size_t runOnce();
    void markLoopThread();
    void wakeHost();

    Clock& clock_;
    Clock::Subscription clockListener_;
    mutable Mutex mutex_;
    CondVar wake_;
    std::deque<Task> posted_ GUARDED_BY(mutex_);
    std::map<TimerId, Timer> timers_ GUARDED_BY(mutex_);
    Schedule schedule_ GUARDED_BY(mutex_);
    TimerId nextTimer_ GUARDED_BY(mutex_) = 1;
    uint64_t nextOrder_ GUARDED_BY(mutex_) = 1;
    bool quit_ GUARDED_BY(mutex_) = false;
    uint64_t clockTicks_ GUARDED_BY(mutex_) = 0;
    std::atomic<std::thread::id> loopThread_{};
    std::shared_ptr<const Task> wakeHook_ GUARDED_BY(mutex_);
};

}  // namespace platform
