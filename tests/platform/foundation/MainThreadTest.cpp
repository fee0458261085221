/*
 * Checks which thread counts as the main one, and that RC_CHECK_MAIN_THREAD lets work through
 * there and stops the program elsewhere. A small counter guarded by the mainThread capability
 * stands for main-thread state.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/OffMainThread.h"

namespace {

// Main-thread state the analysis checks: written only where the main thread
// has been asserted.
struct MainThreadCounter {
    int value GUARDED_BY(platform::mainThread) = 0;
    void bump() REQUIRES(platform::mainThread) { ++value; }
    void entry() {
        RC_CHECK_MAIN_THREAD();
        bump();
    }
};

}  // namespace

TEST(MainThread, IsTheProcessFirstThreadOnly) {
    EXPECT_TRUE(platform::isMainThread());
    // Starts true, so the false expected below can only have come from the thread.
    bool other = true;
    std::thread([&] { other = platform::isMainThread(); }).join();
    EXPECT_FALSE(other);
}

TEST(MainThread, TheCheckPassesOnTheMainThreadAndTasksPostedFromElsewhere) {
    platform::RunLoop loop;
    MainThreadCounter counter;
    counter.entry();
    // The join puts the task in the queue before the loop runs. The task then runs on this thread,
    // which makes the count 2.
    std::thread([&] { loop.post([&] { counter.entry(); }); }).join();
    loop.runUntilIdle();
    RC_CHECK_MAIN_THREAD();
    EXPECT_EQ(counter.value, 2);
}

TEST(MainThread, ACallFromAnotherThreadStopsTheProgram) {
    MainThreadCounter counter;
    EXPECT_DIES_OFF_MAIN_THREAD(counter.entry());
}
