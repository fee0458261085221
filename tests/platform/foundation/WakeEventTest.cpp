#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/foundation/WakeEvent.h"

namespace {

using platform::PollResult;
using platform::PollWithWake;
using platform::WakeEvent;

// A connected pair: writing one end makes the other readable.
struct Pair {
    int fds[2] = {-1, -1};
    Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
    ~Pair() {
        close(fds[0]);
        close(fds[1]);
    }
};

TEST(WakeEvent, NothingPendingTimesOut) {
    Pair pair;
    WakeEvent wake;
    ASSERT_TRUE(wake.Valid());
    EXPECT_EQ(PollWithWake(pair.fds[0], POLLIN, wake, 0).kind, PollResult::kTimedOut);
}

TEST(WakeEvent, ReadinessCarriesTheEvents) {
    Pair pair;
    WakeEvent wake;
    ASSERT_EQ(write(pair.fds[1], "x", 1), 1);
    const PollResult r = PollWithWake(pair.fds[0], POLLIN, wake, 1000);
    EXPECT_EQ(r.kind, PollResult::kReady);
    EXPECT_TRUE(r.revents & POLLIN);
}

TEST(WakeEvent, ASignalWinsOverReadinessAndStaysUntilDrained) {
    Pair pair;
    WakeEvent wake;
    ASSERT_EQ(write(pair.fds[1], "x", 1), 1);
    wake.Signal();
    wake.Signal();
    EXPECT_EQ(PollWithWake(pair.fds[0], POLLIN, wake, 1000).kind, PollResult::kWoken);
    EXPECT_EQ(PollWithWake(pair.fds[0], POLLIN, wake, 1000).kind, PollResult::kWoken);
    wake.Drain();
    EXPECT_EQ(PollWithWake(pair.fds[0], POLLIN, wake, 1000).kind, PollResult::kReady);
}

TEST(WakeEvent, ASignalFromAnotherThreadEndsAnUnlimitedWait) {
    Pair pair;
    WakeEvent wake;
    std::thread signaller([&] { wake.Signal(); });
    EXPECT_EQ(PollWithWake(pair.fds[0], POLLIN, wake, -1).kind, PollResult::kWoken);
    signaller.join();
}

}  // namespace
