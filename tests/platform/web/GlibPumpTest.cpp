// The GLib pump: GLib work, whoever adds it, runs on the run loop's thread,
// woken by the context (other threads) or by a nudge (the loop thread).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/web/GlibPump.h"

namespace {

using platform::web::GlibPump;

constexpr int64_t kWaitMs = 20000;

struct Seen {
    std::atomic<int> runs{0};
    std::atomic<bool> onLoopThread{true};
    std::thread::id loopThread;
};

gboolean record(gpointer data) {
    auto* seen = static_cast<Seen*>(data);
    if (std::this_thread::get_id() != seen->loopThread) seen->onLoopThread = false;
    ++seen->runs;
    return G_SOURCE_REMOVE;
}

class GlibPumpTest : public ::testing::Test {
  protected:
    platform::RunLoop loop;
    std::shared_ptr<GlibPump> pump = GlibPump::forLoop(loop);
    Seen seen;
    void SetUp() override {
        ASSERT_TRUE(pump->isRunning());
        seen.loopThread = std::this_thread::get_id();
    }
};

TEST_F(GlibPumpTest, WorkAddedByAnotherThreadRunsOnTheLoopThread) {
    std::thread other([this] {
        for (int i = 0; i < 20; ++i) g_idle_add(record, &seen);
    });
    other.join();
    ASSERT_TRUE(loop.runUntil([&] { return seen.runs == 20; }, kWaitMs));
    EXPECT_TRUE(seen.onLoopThread);
}

TEST_F(GlibPumpTest, WorkAddedOnTheLoopThreadRunsAfterANudge) {
    // Let the watcher start waiting first, then add work from a loop task.
    ASSERT_TRUE(loop.runUntil([&] { return pump->isWaiting(); }, kWaitMs));
    loop.post([this] {
        g_timeout_add(1, record, &seen);
        pump->nudge();
    });
    ASSERT_TRUE(loop.runUntil([&] { return seen.runs == 1; }, kWaitMs));
    EXPECT_TRUE(seen.onLoopThread);
}

TEST_F(GlibPumpTest, OnePumpPerLoopAndItEndsWhileWaiting) {
    EXPECT_EQ(GlibPump::forLoop(loop), pump);
    ASSERT_TRUE(loop.runUntil([&] { return pump->isWaiting(); }, kWaitMs));
    pump.reset();  // the watcher is in its wait: it is woken and joined
    g_idle_add(record, &seen);
    loop.runUntilIdle();
    EXPECT_EQ(seen.runs, 0);  // nobody pumps now
    auto again = GlibPump::forLoop(loop);
    ASSERT_TRUE(loop.runUntil([&] { return seen.runs == 1; }, kWaitMs));
}

}  // namespace
