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
// An idle check, when set, says that a call now would do nothing and would
// go on doing nothing until WakeIdle(): after its first call the thread then
// sleeps until woken instead of making those calls, and the first call after
// the wake comes at the first due time not yet passed, as it would have. A
// jump of the clock (a test's manual clock) ends the sleep too and brings
// the calls that fall due, so tests see every call as before.
//
// Created, paused, resumed and deleted from any one controlling thread; the
// callback and the idle check run on the period's own thread and must catch
// their own exceptions. WakeIdle may come from any thread.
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

    explicit CPeriod(platform::Clock& clock = platform::steadyClock());
    virtual ~CPeriod();
    CPeriod(const CPeriod&) = delete;
    CPeriod& operator=(const CPeriod&) = delete;

    void SetCallback(Callback callback, void* context);
    // Called with the callback's context; set before the thread starts.
    void SetIdleCheck(IdleCheck check) { idleCheck_.store(check); }
    // What the idle check reads has changed (work has come in): an idle
    // thread looks again. Cheap when it is not idle.
    void WakeIdle();
    // The thread's name for the system's tools; taken at the next create.
    void SetThreadName(std::string name) { threadName_ = std::move(name); }
    // 1, or -1 when the thread cannot start (or one already runs).
    int CreateThreadPeriod(int periodMs);
    void Resume();
    void Pause() { paused_.store(true); }
    // Sets the exit flag and joins the thread; a period can be created again.
    void DeleteThreadPeriod();

    bool HasThread() const { return thread_ != nullptr; }
    bool IsPaused() const { return paused_.load(); }
    int PeriodMs() const { return periodMs_; }
    // Calls made so far by the current thread.
    uint64_t Calls() const { return calls_.load(); }
    // Times the thread has gone to sleep (its wake-ups), since construction.
    uint64_t Sleeps() const { return waiter_.waits(); }
    // The largest step from 9 down to 1 ms that divides the period: the
    // spacing of catch-up calls.
    static int StepFor(int periodMs);

  protected:
    platform::Clock& clock_;

  private:
    void Run();
    enum class IdleSleep { kNotIdle, kWoken, kClockMoved, kStopped };
    // Sleeps while the idle check answers true; on a wake the due times
    // passed are skipped (k moves past them).
    IdleSleep SleepWhileIdle(int64_t* k);

    int periodMs_ = 1;
    std::atomic<Callback> callback_{nullptr};
    std::atomic<IdleCheck> idleCheck_{nullptr};
    // Set while the thread is (about to be) asleep on an idle answer.
    std::atomic<bool> idle_{false};
    std::atomic<void*> context_{nullptr};
    std::atomic<bool> paused_{false};
    // Clock time of the last resume from a pause; kNoResume once taken.
    static constexpr int64_t kNoResume = INT64_MIN;
    std::atomic<int64_t> resumedAtMs_{kNoResume};
    std::atomic<bool> exit_{false};
    std::atomic<uint64_t> calls_{0};
    int64_t startMs_ = 0;
    std::string threadName_ = "CPeriod";
    platform::ClockWaiter waiter_;
    std::unique_ptr<CThreadGroup> thread_;
};
