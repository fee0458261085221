// The reply tracker on a manual clock: a tracked request is resent when more
// than its time-out (in whole seconds) has passed, at most its retries times,
// then forgotten; a removed one is never resent; Stop joins its threads.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "omgSDK/RoomKernel/base/pack/CNeedReplyPackMng.h"
#include "platform/foundation/Clock.h"
#include "tests/support/Wait.h"

namespace {

class RecordingService : public IOKernelService {
  public:
    void SendData(int64_t, const char*, int, int, unsigned, int, uint16_t) override {}
    void SendPack(CSendPack* pack) override {
        log.add("resend " + std::to_string(pack->musSequence));
    }
    int Start() override { return 1; }
    int Stop() override { return 0; }
    rctest::EventLog log;
};

CSendPack Request(uint16_t sequence, int retries = 2, int timeout = 5) {
    CSendPack p;
    p.musSequence = sequence;
    p.mbyNeedReply = 1;
    p.miRetriesLeft = retries;
    p.miTimeout = timeout;
    p.mPayload = {0x66, 0x00};
    return p;
}

struct TrackerTest : testing::Test {
    platform::ManualClock clock{1'000'000};
    RecordingService service;
    CNeedReplyPackMng tracker{&service, clock};
    platform::Clock::Subscription wakes = clock.subscribe([this] { tracker.Wake(); });

    // Moves the clock and waits until the tracker has looked at it.
    void Advance(int64_t ms) { clock.advance(ms); }
};

TEST_F(TrackerTest, ResendsTwiceThenGivesUp) {
    tracker.Start();
    CSendPack p = Request(42);
    tracker.AddNeedReplyPack(&p);
    Advance(5000);  // exactly 5 s: not yet due ("more than" the time-out)
    Advance(999);
    EXPECT_EQ(tracker.TrackedCount(), 1u);
    Advance(1);  // 6 s
    ASSERT_TRUE(service.log.waitFor("resend 42", 1));
    Advance(6000);
    ASSERT_TRUE(service.log.waitFor("resend 42", 2));
    Advance(6000);
    ASSERT_TRUE(rctest::waitUntil([&] { return tracker.TrackedCount() == 0; }));
    EXPECT_EQ(tracker.ResendQueueLength(), 0u);
    EXPECT_EQ(service.log.count("resend 42"), 2u);
    tracker.Stop();
}

TEST_F(TrackerTest, RemovedRequestIsNotResent) {
    tracker.Start();
    CSendPack a = Request(1), b = Request(2);
    tracker.AddNeedReplyPack(&a);
    tracker.AddNeedReplyPack(&b);
    tracker.RemoveNeedReplyPack(1);
    Advance(6000);
    ASSERT_TRUE(service.log.waitFor("resend 2", 1));
    tracker.Stop();
    EXPECT_EQ(service.log.count("resend 1"), 0u);
}

TEST_F(TrackerTest, StopForgetsEverythingAndCanStartAgain) {
    for (int i = 0; i < 50; ++i) {
        tracker.Start();
        EXPECT_TRUE(tracker.IsStarted());
        CSendPack p = Request(static_cast<uint16_t>(i + 1));
        tracker.AddNeedReplyPack(&p);
        tracker.Stop();
        EXPECT_FALSE(tracker.IsStarted());
        EXPECT_EQ(tracker.TrackedCount(), 0u);
    }
}

TEST_F(TrackerTest, SameSequenceReplacesTheCopy) {
    CSendPack a = Request(7, 2), b = Request(7, 0);
    tracker.AddNeedReplyPack(&a);
    tracker.AddNeedReplyPack(&b);
    EXPECT_EQ(tracker.TrackedCount(), 1u);
    tracker.Start();
    Advance(6000);  // retries 0: dropped, not resent
    ASSERT_TRUE(rctest::waitUntil([&] { return tracker.TrackedCount() == 0; }));
    tracker.Stop();
    EXPECT_EQ(service.log.count("resend"), 0u);
}

// On the steady clock nothing jumps: the check thread, asleep with nothing
// tracked, must look again when a request comes and wake when it falls due.
TEST(TrackerSteadyClock, ARequestAddedToAnIdleTrackerIsResentWhenDue) {
    RecordingService service;
    CNeedReplyPackMng tracker{&service, platform::steadyClock()};
    tracker.Start();
    ASSERT_TRUE(rctest::waitUntil([&] { return tracker.CheckSleepsIdle(); }));
    CSendPack first = Request(5, 1, 0);  // due once a whole second has passed
    tracker.AddNeedReplyPack(&first);
    ASSERT_TRUE(service.log.waitFor("resend 5", 1));
    // Given up after its one retry: nothing tracked, the thread sleeps.
    ASSERT_TRUE(rctest::waitUntil([&] { return tracker.CheckSleepsIdle(); }));
    EXPECT_EQ(tracker.TrackedCount(), 0u);
    CSendPack second = Request(6, 1, 0);
    tracker.AddNeedReplyPack(&second);
    ASSERT_TRUE(service.log.waitFor("resend 6", 1));
    tracker.Stop();
}

}  // namespace
