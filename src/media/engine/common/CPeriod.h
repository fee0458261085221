// A periodic thread: calls its callback every period milliseconds of the
// engine's clock. Call k is due at start + k x period; the thread sleeps
// until that due time (one wake-up per call) and wakes at once when the
// clock jumps, so a test that advances a manual clock sees the tick without
// delay. A late thread catches up with one call per period missed, one per
// step of real time (the largest step from 9 down to 1 ms that divides the
// period), so a consumer behind it is not flooded. While paused the thread
// sleeps until resumed; the due times that pass meanwhile are skipped, not
// caught up.
//
// A due check, when set, says when a call would next have work (the clock
// time its work falls due, or kNoWork for none until woken): after its first
// call the thread then sleeps past the due times without work and makes the
// call at the first due time at or after that time, as it would have made it
// anyway. Work that comes in meanwhile (WakeFor with its due time) wakes it
// only when it falls due before the call the thread sleeps until. An idle
// check is the simpler form: true when there is no work until woken
// (WakeIdle). A jump of the clock (a test's manual clock) ends the sleep too
// and brings the calls that fall due, so tests see every call as before.
//
// Created, paused, resumed and deleted from any one controlling thread; the
// callback and the checks run on the period's own thread and must catch
// their own exceptions. WakeFor and WakeIdle may come from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "RoomKernel/base/CThreadGroup.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ClockWaiter.h"

class CPeriod {
  public:
    using Callback = void (*)(void* context);
    using IdleCheck = bool (*)(void* context);
    // The clock time at which a call would next have work, kNoWork for none.
    using DueCheck = int64_t (*)(void* context);
    static constexpr int64_t kNoWork = platform::ClockWaiter::kNever;

    explicit CPeriod(platform::Clock& clock = platform::steadyClock());
    virtual ~CPeriod();
    CPeriod(const CPeriod&) = delete;
    CPeriod& operator=(const CPeriod&) = delete;

    void SetCallback(Callback callback, void* context);
    // Called with the callback's context; set before the thread starts.
    void SetIdleCheck(IdleCheck check) { idleCheck_.store(check); }
    void SetDueCheck(DueCheck check) { dueCheck_.store(check); }
    // What the idle check reads has changed (work has come in): an idle
    // thread looks again. Cheap when it is not idle.
    void WakeIdle() { WakeFor(INT64_MIN); }
    // Work due at dueMs has come in: a thread asleep until a later call
    // looks again. Cheap when it would not help.
    void WakeFor(int64_t dueMs);
    // The thread sleeps past due times without work (until woken, or until
    // the call it has found work for).
    bool WaitsForWork() const { return sleepUntil_.load() != kAwake; }
    // The call time the thread sleeps until, kNoWork when idle until woken,
    // INT64_MIN when it does not sleep for want of work.
    int64_t SleepsUntil() const { return sleepUntil_.load(); }
    // The thread's name for the system's tools; taken at the next create.
    void SetThreadName(std::string name) { threadName_ = std::move(name); }
    // 1, or -1 when the thread cannot start (or one already runs).
    int CreateThreadPeriod(int periodMs);
    void Resume();
    void Pause() { paused_.store(true); }
    // Sets the exit flag and joins the thread; a period can be created again.
    void DeleteThreadPeriod();

    platform::Clock& clock() const { return clock_; }
    bool HasThread() const { return thread_ != nullptr; }
    bool IsPaused() const { return paused_.load(); }
    int PeriodMs() const { return int(periodMs_.load()); }
    // Calls made so far by the current thread.
    uint64_t Calls() const { return calls_.load(); }
    // Times the thread has gone to sleep (its wake-ups), since construction.
    uint64_t Sleeps() const { return waiter_.waits(); }
    // Wakes WakeFor and WakeIdle have sent, since construction.
    uint64_t WakesSent() const { return wakesSent_.load(); }
    // The largest step from 9 down to 1 ms that divides the period: the
    // spacing of catch-up calls.
    static int StepFor(int periodMs);

  protected:
    platform::Clock& clock_;

  private:
    static constexpr int64_t kAwake = INT64_MIN;
    void Run();
    enum class IdleSleep { kNotIdle, kWoken, kDue, kClockMoved, kStopped };
    // Sleeps past the due times the checks find no work for; on a wake the
    // due times passed are skipped (k moves past them), and when the call
    // slept until falls due k is its index.
    IdleSleep SleepUntilWork(int64_t* k);
    // The first call time at or after ms.
    int64_t CallTimeFor(int64_t ms) const;

    std::atomic<int64_t> periodMs_{1};
    std::atomic<Callback> callback_{nullptr};
    std::atomic<IdleCheck> idleCheck_{nullptr};
    std::atomic<DueCheck> dueCheck_{nullptr};
    // While the thread is (about to be) asleep for want of work: the call
    // time it sleeps until (kNoWork: until woken); kAwake otherwise.
    std::atomic<int64_t> sleepUntil_{kAwake};
    std::atomic<void*> context_{nullptr};
    std::atomic<bool> paused_{false};
    // Clock time of the last resume from a pause; kNoResume once taken.
    static constexpr int64_t kNoResume = INT64_MIN;
    std::atomic<int64_t> resumedAtMs_{kNoResume};
    std::atomic<bool> exit_{false};
    std::atomic<uint64_t> calls_{0};
    std::atomic<uint64_t> wakesSent_{0};
    std::atomic<int64_t> startMs_{0};
    std::string threadName_ = "CPeriod";
    platform::ClockWaiter waiter_;
    std::unique_ptr<CThreadGroup> thread_;
};
