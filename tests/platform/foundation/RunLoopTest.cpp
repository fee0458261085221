/*
 * Drives a RunLoop through its posted tasks, timers and delayed calls, mostly on a ManualClock so
 * that time moves only when a test says so. Work is queued first and nothing runs until the test
 * runs or advances the loop. The tests with threads use a joined poster or a steady clock. The
 * last ones cover a host that sleeps outside the loop, and tasks whose destruction calls back into
 * it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"

using platform::ManualClock;
using platform::RunLoop;

TEST(RunLoop, PostIsDeferredAndFifo) {
    ManualClock clock;
    RunLoop loop(clock);
    std::vector<int> order;
    loop.post([&] {
        order.push_back(1);
        loop.post([&] { order.push_back(3); });  // posted while running: after 2
    });
    loop.post([&] { order.push_back(2); });
    // post() only queues, even when called on the loop's own thread.
    EXPECT_TRUE(order.empty());
    loop.runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoop, PostsFromOtherThreadsAllRunInTheirOrder) {
    ManualClock clock;
    RunLoop loop(clock);
    std::vector<int> seen;
    std::thread t([&] {
        for (int i = 0; i < 1000; ++i) loop.post([&seen, i] { seen.push_back(i); });
    });
    // All posts are queued before the loop runs, and the tasks run on this thread, so the vector
    // needs no lock.
    t.join();
    loop.runUntilIdle();
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(seen[i], i);
}

TEST(RunLoop, ManualClockTimersFireAtTheirTimeInOrder) {
    ManualClock clock(0);
    RunLoop loop(clock);
    std::vector<std::pair<int, int64_t>> fired;
    // Added out of order on purpose: timers fire by due time, not in the order they were added.
    loop.addTimer(300, [&] { fired.push_back({3, clock.nowMs()}); });
    loop.addTimer(100, [&] { fired.push_back({1, clock.nowMs()}); });
    loop.addTimer(200, [&] { fired.push_back({2, clock.nowMs()}); });
    loop.advance(150);
    ASSERT_EQ(fired.size(), 1u);
    // The clock reads 100 inside the callback although the loop was asked to go to 150: advance()
    // stops at each due time on the way.
    EXPECT_EQ(fired[0], std::make_pair(1, int64_t{100}));
    loop.advance(1000);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[1], std::make_pair(2, int64_t{200}));
    EXPECT_EQ(fired[2], std::make_pair(3, int64_t{300}));
    // 150 plus 1000: after the last timer the clock still goes on to the full time asked for.
    EXPECT_EQ(clock.nowMs(), 1150);
}

TEST(RunLoop, RepeatingTimerAndCancel) {
    ManualClock clock(0);
    RunLoop loop(clock);
    int ticks = 0;
    RunLoop::TimerId id = loop.addRepeatingTimer(30'000, [&] { ++ticks; });
    loop.advance(95'000);
    // Ticks fall at 30,000, 60,000 and 90,000; the next would be at 120,000, past the 95,000
    // reached here.
    EXPECT_EQ(ticks, 3);
    loop.cancelTimer(id);
    loop.advance(100'000);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(RunLoop, TimerCancelledByEarlierTimerDoesNotRun) {
    ManualClock clock(0);
    RunLoop loop(clock);
    bool second = false;
    // Declared before the first timer and captured by reference, because the id is known only once
    // the second timer has been added.
    RunLoop::TimerId b = 0;
    loop.addTimer(10, [&] { loop.cancelTimer(b); });
    b = loop.addTimer(10, [&] { second = true; });
    // Both are due at 10 and the one added first runs first, so it cancels the other when that one
    // is already due.
    loop.advance(10);
    EXPECT_FALSE(second);
}

TEST(RunLoop, DelayedCallsCancelByOwnerAndKey) {
    ManualClock clock(0);
    RunLoop loop(clock);
    int a = 0, b = 0, c = 0;
    // Only the addresses matter, as identities, so neither variable is given a value.
    int ownerA, ownerB;
    loop.performAfter(&ownerA, "hide", 100, [&] { ++a; });
    loop.performAfter(&ownerA, "show", 100, [&] { ++b; });
    loop.performAfter(&ownerB, "hide", 100, [&] { ++c; });
    // Owner and key must both match: the same owner's "show" and the other owner's "hide" still
    // run.
    loop.cancelPerform(&ownerA, "hide");
    loop.advance(200);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    loop.performAfter(&ownerB, "x", 10, [&] { ++c; });
    loop.performAfter(&ownerB, "y", 10, [&] { ++c; });
    loop.cancelAllPerforms(&ownerB);
    loop.advance(20);
    // Both keys of ownerB are cancelled together, so c keeps the 1 from before.
    EXPECT_EQ(c, 1);
}

TEST(RunLoop, RunReturnsOnQuitFromAnotherThread) {
    RunLoop loop;  // steady clock
    std::atomic<int> ran{0};
    std::thread t([&] {
        loop.post([&] { ++ran; });
        loop.post([&] { loop.quit(); });
    });
    // Blocks until quit() is called. The counting task was posted before the quitting one, so it
    // has run by then, even if both arrived before run() began.
    loop.run();
    t.join();
    EXPECT_EQ(ran.load(), 1);
}

TEST(RunLoop, RunUntilWaitsForWorkFromOtherThreads) {
    RunLoop loop;
    std::atomic<bool> done{false};
    std::thread t([&] { loop.post([&] { done = true; }); });
    // The task may come before or during the wait. The result is true because the condition was
    // met, and 5000 only bounds a run in which it never is.
    EXPECT_TRUE(loop.runUntil([&] { return done.load(); }, 5000));
    t.join();
}

TEST(RunLoop, ATaskThatThrowsDoesNotStopTheLoop) {
    ManualClock clock;
    RunLoop loop(clock);
    bool after = false;
    // The exception must not leave runUntilIdle, or the task behind it would be lost.
    loop.post([] { throw std::runtime_error("boom"); });
    loop.post([&] { after = true; });
    loop.runUntilIdle();
    EXPECT_TRUE(after);
}

// A host that waits elsewhere is woken by every post and timer, from any
// thread, and learns when the earliest timer falls due.
TEST(RunLoop, AWaitingHostIsWokenByWorkAndToldWhenTheNextTimerIsDue) {
    ManualClock clock;
    RunLoop loop(clock);
    std::atomic<int> hostWakes{0};
    // With no timer pending there is no due time at all, so a host can tell "wait for a wake" from
    // "due now".
    EXPECT_FALSE(loop.nextTimerDueMs().has_value());
    loop.setWakeHook([&hostWakes] { hostWakes.fetch_add(1); });
    const int64_t start = clock.nowMs();
    const RunLoop::TimerId timer = loop.addTimer(250, [] {});
    EXPECT_EQ(hostWakes.load(), 1);
    EXPECT_EQ(loop.nextTimerDueMs(), start + 250);
    // Moves the clock alone and not the loop, so the timer stays pending and its due time, being
    // absolute, does not change.
    clock.advance(100);
    EXPECT_EQ(loop.nextTimerDueMs(), start + 250);
    std::thread poster([&] { loop.post([] {}); });
    poster.join();
    EXPECT_EQ(hostWakes.load(), 2);
    loop.runUntilIdle();
    EXPECT_EQ(loop.nextTimerDueMs(), start + 250);
    loop.performAfter(&loop, "k", 20, [] {});
    EXPECT_EQ(hostWakes.load(), 3);
    // The clock stands at start + 100, so a delay of 20 is due at start + 120, ahead of the timer
    // at start + 250.
    EXPECT_EQ(loop.nextTimerDueMs(), start + 120);
    loop.cancelPerform(&loop, "k");
    loop.cancelTimer(timer);
    EXPECT_FALSE(loop.nextTimerDueMs().has_value());
    // Once the hook is cleared, a post wakes nobody and the count stays at 3.
    loop.setWakeHook(nullptr);
    loop.post([] {});
    EXPECT_EQ(hostWakes.load(), 3);
}

namespace {
// A screen that cancels its own delayed calls as it goes, held only by a task.
struct SelfCancellingScreen {
    SelfCancellingScreen(RunLoop& l, bool& g) : loop(l), gone(g) {}
    RunLoop& loop;
    bool& gone;
    // Calls back into the loop while the loop is letting go of the task that held this object, so
    // the loop must still be able to answer at that point, even inside its own destructor.
    ~SelfCancellingScreen() {
        loop.cancelAllPerforms(this);
        gone = true;
    }
};
}  // namespace

// Dropping a task (cancelled, or the loop itself destroyed) destroys what it
// holds; that may call back into the loop, which must neither deadlock on its
// own lock nor walk a list it is tearing down.
TEST(RunLoop, ATasksLastHoldMayCallBackIntoTheLoopAsItIsDropped) {
    enum class Drop { CancelTimer, CancelPerform, CancelAllPerforms, DestroyLoop, Post };
    for (Drop drop : {Drop::CancelTimer, Drop::CancelPerform, Drop::CancelAllPerforms,
                      Drop::DestroyLoop, Drop::Post}) {
        SCOPED_TRACE(static_cast<int>(drop));
        ManualClock clock(0);
        // Held by pointer so that the DestroyLoop case can end it while the task is still pending.
        auto loop = std::make_unique<RunLoop>(clock);
        bool gone = false;
        auto screen = std::make_shared<SelfCancellingScreen>(*loop, gone);
        // The screen's own pending call, which its destructor cancels, and
        // two others around it in the loop's lists.
        loop->performAfter(screen.get(), "hide", 300, [] {});
        loop->addTimer(10, [] {});
        // Stands for some other owner. The screen's own address would not do, since its destructor
        // cancels the calls made under it.
        int owner = 0;
        RunLoop::TimerId id = 0;
        if (drop == Drop::Post)
            loop->post([screen] {});
        else if (drop == Drop::CancelTimer || drop == Drop::DestroyLoop)
            id = loop->addTimer(100, [screen] {});
        else
            loop->performAfter(&owner, "done", 100, [screen] {});
        loop->addTimer(500, [] {});
        // Drops the test's own hold, so the copy captured by the task is the last one and the
        // screen dies exactly when the task is dropped.
        screen.reset();
        EXPECT_FALSE(gone);
        switch (drop) {
            case Drop::CancelTimer:
                loop->cancelTimer(id);
                break;
            case Drop::CancelPerform:
                loop->cancelPerform(&owner, "done");
                break;
            case Drop::CancelAllPerforms:
                loop->cancelAllPerforms(&owner);
                break;
            case Drop::DestroyLoop:
                loop.reset();
                break;
            case Drop::Post:
                // Here the task is not cancelled but run, and dropped afterwards. The timers stay
                // put, because the manual clock has not moved.
                loop->runUntilIdle();
                break;
        }
        EXPECT_TRUE(gone);
        // Null in the DestroyLoop case, where there is no loop left to ask.
        if (loop) {
            // Only the two unrelated timers are left.
            EXPECT_EQ(loop->pendingTimers(), 2u);
            loop.reset();
        }
    }
}
