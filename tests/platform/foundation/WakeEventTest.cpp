/*
 * Checks waiting on descriptors together with an event that another thread can signal. Socket
 * pairs supply the readiness: a byte written to one end makes the other readable. The tests fix
 * the order of precedence, in which a pending signal wins over ready descriptors, and show that a
 * signal stays pending until it is drained. They cover the forms for one descriptor and for
 * several, and the variant that returns a plain number.
 */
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
    // ASSERT cannot be used in a constructor, so a failed socketpair is recorded and the test goes
    // on; the -1 values then keep close from touching a real descriptor.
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
    // A timeout of 0 looks once and returns without waiting.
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
    // Two signals before one drain: the single Drain below must clear both, or the last poll would
    // still report a wake-up.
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
    // The signal may arrive before the wait starts or during it. Both orders end the same way
    // because a signal stays pending; if it were lost, the wait of -1 would never end.
    EXPECT_EQ(PollWithWake(pair.fds[0], POLLIN, wake, -1).kind, PollResult::kWoken);
    signaller.join();
}

TEST(WakeEvent, ManyDescriptorsReportEachOnesEventsBesideAWakeUp) {
    Pair quiet, busy;
    WakeEvent wake;
    ASSERT_EQ(write(busy.fds[1], "x", 1), 1);
    pollfd fds[2] = {{quiet.fds[0], POLLIN, 0}, {busy.fds[0], POLLIN, 0}};
    EXPECT_EQ(PollWithWake(fds, 2, wake, 1000).kind, PollResult::kReady);
    EXPECT_EQ(fds[0].revents, 0);
    EXPECT_TRUE(fds[1].revents & POLLIN);
    // A wake-up still wins, and what was ready beside it is said.
    wake.Signal();
    // Cleared by hand so that the POLLIN checked below must come from the next call.
    fds[1].revents = 0;
    EXPECT_EQ(PollWithWake(fds, 2, wake, 1000).kind, PollResult::kWoken);
    EXPECT_TRUE(fds[1].revents & POLLIN);
    wake.Drain();
    char c;
    // Taking the only byte out leaves nothing to read, so the next poll can time out.
    ASSERT_EQ(read(busy.fds[0], &c, 1), 1);
    EXPECT_EQ(PollWithWake(fds, 2, wake, 0).kind, PollResult::kTimedOut);
    // The POLLIN left by the call before must be gone even though this one timed out.
    EXPECT_EQ(fds[1].revents, 0);
}

TEST(WakeEvent, WaitReadyTakesAnAbsentWakeEvent) {
    Pair pair;
    WakeEvent wake;
    // The plain result is 0 for a timeout, 1 for readiness and -1 for a wake-up, even with data
    // waiting.
    EXPECT_EQ(platform::WaitReady(pair.fds[0], POLLIN, 0, nullptr), 0);
    ASSERT_EQ(write(pair.fds[1], "x", 1), 1);
    EXPECT_EQ(platform::WaitReady(pair.fds[0], POLLIN, 1000, nullptr), 1);
    wake.Signal();
    EXPECT_EQ(platform::WaitReady(pair.fds[0], POLLIN, 1000, &wake), -1);
}

}  // namespace
