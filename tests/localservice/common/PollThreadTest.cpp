#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>

#include "localservice/common/PollThread.h"
#include "tests/support/Wait.h"

namespace {

TEST(PollThread, StopEndsAnUnlimitedPollAndWakeUpsWaitUntilDrained) {
    ls::PollThread loop;
    std::atomic<int> wakes{0};
    loop.start([&] {
        while (!loop.stopping()) {
            pollfd fd = loop.wakeEntry();
            if (poll(&fd, 1, -1) <= 0) continue;
            if (loop.stopping()) break;
            // Counted once drained: a wake the test gives after seeing the
            // count is never taken by this drain.
            loop.drain();
            ++wakes;
        }
    });
    EXPECT_TRUE(loop.started());
    loop.wake();
    ASSERT_TRUE(rctest::waitUntil([&] { return wakes.load() == 1; }));
    loop.wake();
    ASSERT_TRUE(rctest::waitUntil([&] { return wakes.load() == 2; }));
    loop.stop();
    EXPECT_FALSE(loop.started());
    loop.stop();  // a second stop does nothing

    // Not drained: a signal given while nobody waits is seen by the next poll.
    loop.wake();
    pollfd fd = loop.wakeEntry();
    EXPECT_EQ(poll(&fd, 1, 0), 1);
    loop.drain();
    fd.revents = 0;
    EXPECT_EQ(poll(&fd, 1, 0), 0);
}

}  // namespace
