#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "RoomKernel/base/CEvent.h"

namespace {

using std::chrono::steady_clock;

TEST(CEvent, InitReturnsOneAndDestroyClearsTheFlag) {
    CEvent event;
    EXPECT_FALSE(event.IsInitialised());
    EXPECT_EQ(event.Init(), 1);
    EXPECT_TRUE(event.IsInitialised());
    event.Destroy();
    EXPECT_FALSE(event.IsInitialised());
    event.Destroy();  // twice is harmless
}

TEST(CEvent, SetBeforeWaitIsNotLostAndIsConsumedOnce) {
    CEvent event;
    event.Init();
    event.Set();
    EXPECT_EQ(event.Wait(-1), 0);
    EXPECT_EQ(event.Wait(50), -1);  // the pending flag was consumed
}

TEST(CEvent, TimedWaitWithoutSetTimesOutAndASetIsStillSeen) {
    CEvent event;
    event.Init();
    EXPECT_EQ(event.Wait(0), -1);
    EXPECT_EQ(event.WaitUntil(steady_clock::now() - std::chrono::milliseconds(1)), -1);
    EXPECT_EQ(event.Wait(10), -1);
    event.Set();  // a time-out leaves the event usable
    EXPECT_EQ(event.WaitUntil(steady_clock::now() - std::chrono::milliseconds(1)), 0);
}

TEST(CEvent, SetFromAnotherThreadWakesAnInfiniteWait) {
    CEvent event;
    event.Init();
    std::atomic<int> result{1};
    std::thread waiter([&] { result = event.Wait(-1); });
    event.Set();  // before or after the wait began: either way it wakes
    waiter.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(CEvent, SetWakesEveryWaiter) {
    CEvent event;
    event.Init();
    std::atomic<int> woken{0};
    std::atomic<int> waiting{0};
    std::thread a([&] {
        ++waiting;
        if (event.Wait(10000) == 0) ++woken;
    });
    std::thread b([&] {
        ++waiting;
        if (event.Wait(10000) == 0) ++woken;
    });
    // Keep setting until both are through; a Set before a waiter started is
    // kept for it, so this ends quickly whatever the interleaving.
    while (woken.load() < 2) {
        event.Set();
        std::this_thread::yield();
    }
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST(CEvent, ManualResetStaysSignalledUntilReset) {
    CEvent event(CEvent::ManualReset);
    event.Init();
    event.Set();
    EXPECT_EQ(event.Wait(0), 0);
    EXPECT_EQ(event.Wait(-1), 0);
    event.Reset();
    EXPECT_EQ(event.Wait(20), -1);
}

TEST(CEvent, AutoResetDropsAPendingSetOnReset) {
    CEvent event;
    event.Set();
    event.Reset();
    EXPECT_EQ(event.Wait(20), -1);
}

}  // namespace
