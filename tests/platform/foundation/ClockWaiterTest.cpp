#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "platform/foundation/ClockWaiter.h"
#include "tests/support/Wait.h"

namespace {

using platform::ClockWaiter;
using Result = platform::ClockWaiter::Result;

// Runs one wait on its own thread and reports how it ended.
struct Waiting {
    Waiting(ClockWaiter& waiter, int64_t due)
        : thread([this, &waiter, due] {
              result.store(static_cast<int>(waiter.waitUntil(due)));
              done.store(true);
          }) {}
    ~Waiting() { thread.join(); }
    std::atomic<bool> done{false};
    std::atomic<int> result{-1};
    std::thread thread;
};

struct JumpCase {
    const char* name;
    int64_t dueAfterMs;
    std::vector<int64_t> advances;  // each one a jump of the manual clock
    bool endsDue;                   // the wait is over after the last jump
};

class ClockWaiterJumps : public ::testing::TestWithParam<JumpCase> {};

TEST_P(ClockWaiterJumps, EndsExactlyWhenTheClockReachesTheDueTime) {
    const JumpCase& c = GetParam();
    platform::ManualClock clock;
    ClockWaiter waiter(clock);
    Waiting w(waiter, clock.nowMs() + c.dueAfterMs);
    // Wait number i + 1 begins once jump i has been looked at.
    for (size_t i = 0; i < c.advances.size(); ++i) {
        ASSERT_TRUE(rctest::waitUntil([&] { return w.done.load() || waiter.waits() > i; }));
        clock.advance(c.advances[i]);
    }
    if (c.endsDue) {
        ASSERT_TRUE(rctest::waitUntil([&] { return w.done.load(); }));
        EXPECT_EQ(w.result.load(), static_cast<int>(Result::Due));
    } else {
        // The last jump was seen (a new wait began) and the wait goes on.
        ASSERT_TRUE(rctest::waitUntil([&] { return waiter.waits() > c.advances.size(); }));
        EXPECT_FALSE(w.done.load());
        waiter.stop();
        ASSERT_TRUE(rctest::waitUntil([&] { return w.done.load(); }));
        EXPECT_EQ(w.result.load(), static_cast<int>(Result::Stopped));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockWaiterJumps,
                         ::testing::Values(JumpCase{"OneJumpPast", 100, {250}, true},
                                           JumpCase{"JumpToTheDueTime", 100, {100}, true},
                                           JumpCase{"TwoJumpsShort", 100, {40, 59}, false},
                                           JumpCase{"SmallJumpsAddUp", 30, {10, 10, 10}, true},
                                           JumpCase{"AlreadyDue", 0, {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClockWaiter, SteadyClockWaitsTheTimeLeft) {
    platform::SteadyClock clock;
    ClockWaiter waiter(clock);
    const int64_t start = clock.nowMs();
    EXPECT_EQ(waiter.waitUntil(start + 5), Result::Due);
    EXPECT_GE(clock.nowMs(), start + 5);
    EXPECT_EQ(waiter.waitUntil(start - 1000), Result::Due);
}

TEST(ClockWaiter, StopEndsAWaitWithoutDueTimeAndEveryLaterOne) {
    platform::ManualClock clock;
    ClockWaiter waiter(clock);
    {
        Waiting w(waiter, ClockWaiter::kNever);
        ASSERT_TRUE(rctest::waitUntil([&] { return waiter.waits() > 0; }));
        clock.advance(1'000'000);  // no due time: a jump alone ends nothing
        ASSERT_TRUE(rctest::waitUntil([&] { return waiter.waits() > 1; }));
        EXPECT_FALSE(w.done.load());
        waiter.stop();
    }
    EXPECT_TRUE(waiter.stopped());
    EXPECT_EQ(waiter.waitUntil(clock.nowMs() + 10), Result::Stopped);
    EXPECT_EQ(waiter.waitUntil(clock.nowMs()), Result::Stopped);
    waiter.restart();
    EXPECT_EQ(waiter.waitUntil(clock.nowMs()), Result::Due);
}

TEST(ClockWaiter, WakeEndsOneWaitAndIsKeptWhenNobodyWaits) {
    platform::ManualClock clock;
    ClockWaiter waiter(clock);
    waiter.wake();  // before the wait: not lost
    EXPECT_EQ(waiter.waitUntil(ClockWaiter::kNever), Result::Woken);
    {
        Waiting w(waiter, clock.nowMs() + 50);
        ASSERT_TRUE(rctest::waitUntil([&] { return waiter.waits() > 0; }));
        waiter.wake();
    }
    // Consumed: the next wait runs to its due time.
    Waiting w(waiter, clock.nowMs() + 50);
    ASSERT_TRUE(rctest::waitUntil([&] { return waiter.waits() > 1; }));
    EXPECT_FALSE(w.done.load());
    clock.advance(50);
    ASSERT_TRUE(rctest::waitUntil([&] { return w.done.load(); }));
    EXPECT_EQ(w.result.load(), static_cast<int>(Result::Due));
}

TEST(ClockWaiter, DestroyedWhileTheClockJumpsFromAnotherThread) {
    platform::ManualClock clock;
    std::atomic<bool> run{true};
    std::thread jumper([&] {
        while (run.load()) clock.advance(1);
    });
    for (int i = 0; i < 200; ++i) {
        ClockWaiter waiter(clock);
        EXPECT_EQ(waiter.waitUntil(clock.nowMs() + 1), Result::Due);
    }
    run.store(false);
    jumper.join();
}

}  // namespace

namespace {

TEST(ClockWaiter, EndOnJumpReturnsAtAJumpShortOfTheDueTime) {
    platform::ManualClock clock;
    ClockWaiter waiter(clock);
    const int64_t due = clock.nowMs() + 100;
    std::atomic<int> result{-1};
    std::thread t([&] { result.store(static_cast<int>(waiter.waitUntil(due, true))); });
    ASSERT_TRUE(rctest::waitUntil([&] { return waiter.waits() > 0; }));
    clock.advance(10);
    ASSERT_TRUE(rctest::waitUntil([&] { return result.load() >= 0; }));
    t.join();
    EXPECT_EQ(result.load(), static_cast<int>(Result::Jumped));
    clock.advance(90);
    EXPECT_EQ(waiter.waitUntil(due, true), Result::Due);
}

// A jump after the caller read the clock but before its wait began is not
// slept through: the caller handed in the jumps it had seen.
TEST(ClockWaiter, AJumpBeforeTheWaitEndsItWhenTheCallerSawFewer) {
    platform::ManualClock clock;
    ClockWaiter waiter(clock);
    const uint64_t seen = waiter.jumps();
    const int64_t due = clock.nowMs() + 100;
    clock.advance(10);
    EXPECT_EQ(waiter.jumps(), seen + 1);
    EXPECT_EQ(waiter.waitUntil(due, true, seen), Result::Jumped);
    // Seen now: the wait goes on until the next jump.
    std::atomic<int> result{-1};
    std::thread t(
        [&] { result.store(static_cast<int>(waiter.waitUntil(due, true, waiter.jumps()))); });
    ASSERT_TRUE(rctest::waitUntil([&] { return waiter.waits() > 0; }));
    EXPECT_EQ(result.load(), -1);
    clock.advance(90);
    ASSERT_TRUE(rctest::waitUntil([&] { return result.load() >= 0; }));
    t.join();
    EXPECT_EQ(result.load(), static_cast<int>(Result::Due));
}

}  // namespace
