/*
 * Checks the life of a clock listener: it runs on each change of a manual clock while its
 * subscription is held, and no more once that has ended. The tests end a subscription by reset, by
 * assigning over it, by destroying it from another thread, and from inside a listener. Counters
 * captured by reference show which calls took place.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Mutex.h"
#include "tests/support/Wait.h"

namespace {

using platform::Clock;
using platform::ManualClock;

TEST(ClockSubscription, CalledWhileHeldAndNeverAfterItEnds) {
    ManualClock clock;
    int calls = 0;
    Clock::Subscription sub = clock.subscribe([&] { ++calls; });
    EXPECT_TRUE(sub.active());
    clock.advance(5);
    clock.set(2'000'000);
    EXPECT_EQ(calls, 2);

    Clock::Subscription moved = std::move(sub);
    EXPECT_FALSE(sub.active());
    clock.advance(1);
    EXPECT_EQ(calls, 3);

    // The listeners add different amounts, so the sum tells who ran: 3 + 100 = 103, while 104
    // would mean that the old one was called too.
    moved = clock.subscribe([&] { calls += 100; });  // the old listener ends here
    clock.advance(1);
    EXPECT_EQ(calls, 103);
    moved.reset();
    moved.reset();
    clock.advance(1);
    EXPECT_EQ(calls, 103);
}

TEST(ClockSubscription, EndingItWaitsForACallInFlight) {
    ManualClock clock;
    platform::Mutex mutex;
    platform::CondVar changed;
    bool released = false;
    std::atomic<int> calls{0};
    std::atomic<bool> entered{false}, finished{false}, resetReturned{false};
    std::atomic<bool> finishedWhenResetReturned{false};

    // Held by pointer so that the ender thread can destroy the subscription itself; sub.reset()
    // there runs its destructor.
    auto sub = std::make_unique<Clock::Subscription>(clock.subscribe([&] {
        // The polling below advances the clock again, and those calls must return at once or the
        // test's main thread would block too.
        if (calls.fetch_add(1) > 0) return;  // only the first call blocks
        entered = true;
        platform::MutexLock lock(mutex);
        changed.wait(mutex, [&]() REQUIRES(mutex) { return released; });
        finished = true;
    }));
    std::thread advancer([&] { clock.advance(1); });
    ASSERT_TRUE(rctest::waitUntil([&] { return entered.load(); }));

    std::thread ender([&] {
        sub.reset();
        finishedWhenResetReturned = finished.load();
        resetReturned = true;
    });
    // Once the listener is gone from the clock, a new advance no longer calls
    // it; the ender is then inside its wait for the first call.
    ASSERT_TRUE(rctest::waitUntil([&] {
        // An advance of 0 still calls a registered listener, so an unchanged count shows that it
        // has been taken off the clock.
        const int before = calls.load();
        clock.advance(0);
        return calls.load() == before;
    }));
    EXPECT_FALSE(resetReturned.load());
    {
        platform::MutexLock lock(mutex);
        released = true;
    }
    changed.notifyAll();
    ender.join();
    advancer.join();
    EXPECT_TRUE(finishedWhenResetReturned.load());
}

TEST(ClockSubscription, EndingItFromInsideTheListenerDoesNotWaitForItself) {
    ManualClock clock;
    int calls = 0;
    // Declared before subscribing because the listener captures it by reference and resets it
    // during the call.
    Clock::Subscription sub;
    sub = clock.subscribe([&] {
        ++calls;
        sub.reset();
    });
    clock.advance(1);
    clock.advance(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sub.active());
}

TEST(ClockSubscription, ARemovedListenerIsNotCalledLaterInTheSamePass) {
    ManualClock clock;
    int secondCalls = 0;
    Clock::Subscription second;
    // Relies on listeners being called in the order they subscribed: the first removes the second
    // before its turn in the same advance.
    Clock::Subscription first = clock.subscribe([&] { second.reset(); });
    second = clock.subscribe([&] { ++secondCalls; });
    clock.advance(1);
    EXPECT_EQ(secondCalls, 0);
}

}  // namespace
