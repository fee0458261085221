/*
 * Drives NetworkStatus with a fake back end and a listener that writes down the hooks it receives.
 * The fixture joins the two to a run loop; flags sent from another thread are queued there, and
 * the hooks fire when the test runs the loop. Tables compare the hook order, the stored type and
 * the cellular state after a series of notices, and separately the answers of direct probes. The
 * remaining tests cover the starting type, starting and stopping, a notice that outlives its
 * receiver, and a number out of range.
 */
#include <gtest/gtest.h>

#include <thread>

#include "model/device/FakeReachability.h"
#include "model/device/NetworkStatus.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

using namespace model;

namespace {

constexpr uint32_t kWifi = kReachabilityReachable;
constexpr uint32_t kCell = kReachabilityReachable | kReachabilityIsWWAN;

// Records every hook in order, with the type observers saw at the notice.
struct Recorder : NetworkStatusListener {
    // A plain back pointer, filled in by the fixture once the object exists. It must be set before
    // a notice arrives, because postNotification reads the type through it.
    NetworkStatus* status = nullptr;
    bool soundTip = true;
    std::vector<std::string> calls;
    // The type is read during the call, so "2 seen 1" shows that the notice goes out before the
    // new type is stored.
    void postNotification(const char* name, int n) override {
        calls.push_back(std::string(name) + " " + std::to_string(n) + " seen " +
                        std::to_string(status->networkType()));
    }
    void isWWANEnd() override { calls.push_back("end"); }
    void isWWANStart() override { calls.push_back("start"); }
    bool getSoundTipWhenWWAN() override { return soundTip; }
    void playSystemSound(int id) override { calls.push_back("sound " + std::to_string(id)); }
    void OnNetWorkStatus(int n) override { calls.push_back("delegate " + std::to_string(n)); }
};

// Member order matters: the loop refers to the clock declared before it, and the status comes
// last, so it is destroyed first, while the loop it was given still exists.
struct Fixture {
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    // The status takes ownership in the constructor, so this pointer is valid only as long as the
    // status lives.
    FakeReachability* fake = new FakeReachability();
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
    std::unique_ptr<NetworkStatus> status;
    explicit Fixture(std::optional<uint32_t> flags = kWifi) {
        // The flags go in before the status is built, because its starting type is derived from
        // them. No value stands for flags that can't be read.
        fake->setFlags(flags);
        status =
            std::make_unique<NetworkStatus>(std::unique_ptr<ReachabilityBackend>(fake), loop, rec);
        rec->status = status.get();
    }
};

struct NoticeCase {
    const char* name;
    std::vector<uint32_t> notices;  // flags from the back end, in order
    bool soundTip;
    std::vector<std::string> lastCalls;  // hooks of the last notice
    int type;
    bool wwan;
};

class ChangeRules : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(ChangeRules, HandlerOnTheMainLoop) {
    Fixture f;
    f.rec->soundTip = GetParam().soundTip;
    ASSERT_EQ(f.status->networkType(), 1);
    ASSERT_TRUE(f.status->startNotifier());
    // Clearing the record before each notice leaves just the hooks of the last one for the
    // comparison below. Joining the thread before the loop runs makes the empty record meaningful:
    // the back end's call has returned by then and still no hook was called.
    for (uint32_t flags : GetParam().notices) {
        f.rec->calls.clear();
        std::thread backend([&] { f.fake->notify(flags); });
        backend.join();
        EXPECT_TRUE(f.rec->calls.empty());  // handed over, not run on the back end's thread
        f.loop.runUntilIdle();
    }
    EXPECT_EQ(f.rec->calls, GetParam().lastCalls);
    EXPECT_EQ(f.status->networkType(), GetParam().type);
    EXPECT_EQ(f.status->isWWANStatu(), GetParam().wwan);
}

const std::string kNote = kReachabilityChangedNotification;

// In ToCellular the type starts at 1 and the flags give 2: the notice goes out, the old period
// ends, a new one starts, the sound plays and the delegate hears 2. The delegate is called only
// when the type differs from the stored one, so SameTypeFirstNotice stops after "end". That "end"
// comes even when no cellular period was running.
INSTANTIATE_TEST_SUITE_P(
    Notices, ChangeRules,
    ::testing::Values(
        NoticeCase{"ToCellular",
                   {kCell},
                   true,
                   {kNote + " 2 seen 1", "end", "start", "sound 4095", "delegate 2"},
                   2,
                   true},
        // Already cellular and told cellular again: the period restarts and
        // the alert plays again, but the hub's delegate hears nothing.
        NoticeCase{"CellularAgain",
                   {kCell, kCell},
                   true,
                   {kNote + " 2 seen 2", "end", "start", "sound 4095"},
                   2,
                   true},
        NoticeCase{"CellularWithoutSoundTip",
                   {kCell},
                   false,
                   {kNote + " 2 seen 1", "end", "start", "delegate 2"},
                   2,
                   true},
        NoticeCase{"SameTypeFirstNotice", {kWifi}, true, {kNote + " 1 seen 1", "end"}, 1, false},
        NoticeCase{"Lost", {0}, true, {kNote + " 0 seen 1", "end", "delegate 0"}, 0, false},
        NoticeCase{"CellularThenWifi",
                   {kCell, kWifi},
                   true,
                   {kNote + " 1 seen 2", "end", "delegate 1"},
                   1,
                   false},
        NoticeCase{"ConnectionRequiredIsNone",
                   {kReachabilityReachable | kReachabilityConnectionRequired},
                   true,
                   {kNote + " 0 seen 1", "end", "delegate 0"},
                   0,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProbeCase {
    const char* name;
    std::optional<uint32_t> flags;
    int answer;
    int typeAfter;  // starting from a type of 2
};

class Probes : public ::testing::TestWithParam<ProbeCase> {};

// The type is preset to 2 so that a changed and an untouched value can be told apart. Cellular
// flags answer 1 here, while a change notice with the same flags gives 2. Unreadable flags answer
// 0 but leave the stored 2 alone.
TEST_P(Probes, NeverAnswerCellular) {
    Fixture f;
    f.status->setNetworkType(2);
    f.fake->setAnyAddressFlags(GetParam().flags);
    EXPECT_EQ(f.status->examineNetWorkStatus(), GetParam().answer);
    EXPECT_EQ(f.status->networkType(), GetParam().typeAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, Probes,
    ::testing::Values(ProbeCase{"Wifi", kWifi, 1, 1}, ProbeCase{"Cellular", kCell, 1, 1},
                      ProbeCase{"None", 0u, 0, 0},
                      ProbeCase{"ConnectionRequired",
                                kReachabilityReachable | kReachabilityConnectionRequired, 0, 0},
                      ProbeCase{"Unreadable", std::nullopt, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Construction follows the probe's rule: cellular flags start at 1, not 2, and unreadable flags
// start at 0.
TEST(NetworkStatus, StartingTypeFromTheFlags) {
    EXPECT_EQ(Fixture(kCell).status->networkType(), 1);
    EXPECT_EQ(Fixture(0u).status->networkType(), 0);
    EXPECT_EQ(Fixture(std::nullopt).status->networkType(), 0);
    EXPECT_FALSE(Fixture().status->isWWANStatu());
}

TEST(NetworkStatus, NoNoticesBeforeStartOrAfterStop) {
    Fixture f;
    // The fake returns false when no handler is registered, which is the case before the start and
    // again after the stop.
    EXPECT_FALSE(f.fake->notify(kCell));
    ASSERT_TRUE(f.status->startNotifier());
    f.status->stopNotifier();
    EXPECT_FALSE(f.fake->notify(kCell));
    f.fake->setStartSucceeds(false);
    EXPECT_FALSE(f.status->startNotifier());
}

TEST(NetworkStatus, NoticeQueuedForAGoneObjectDoesNothing) {
    Fixture f;
    ASSERT_TRUE(f.status->startNotifier());
    f.fake->notify(kCell);
    f.status.reset();
    // The queued task still runs and is counted as one, but it must notice that its object is
    // gone. The recorder is shared with the fixture, so it can be checked afterwards.
    EXPECT_EQ(f.loop.runUntilIdle(), 1u);
    EXPECT_TRUE(f.rec->calls.empty());
}

TEST(NetworkStatus, BadNumberIsDropped) {
    Fixture f;
    // The types in use are 0, 1 and 2. With 7 no hook may fire, and the starting type of 1 must
    // survive.
    f.status->postReachabilityChangedNotification(7);
    EXPECT_TRUE(f.rec->calls.empty());
    EXPECT_EQ(f.status->networkType(), 1);
}

}  // namespace
