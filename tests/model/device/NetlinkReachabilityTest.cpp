// A network change on this machine reaches the change handler: a veth pair in
// a private network namespace is brought down and up. The namespace belongs
// to one thread of the test (and the programs it starts), so nothing else in
// the process sees it.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "model/device/NetlinkReachability.h"
#include "model/device/NetworkStatus.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/Wait.h"

using namespace model;

namespace {

// The shell discards both output streams, and true comes back only for exit status 0. A child
// process inherits the network namespace of the thread that starts it, so a call made after
// unshare acts on the private namespace.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

struct Seen : NetworkStatusListener {
    std::vector<int> notices;  // main loop only
    void postNotification(const char*, int n) override { notices.push_back(n); }
};

// The work runs on its own thread because unshare moves just the calling thread into the new
// namespace. Problems are gathered in locals and reported after the join: a skip or fatal
// assertion inside the lambda would leave the lambda alone, and the outer test would run on.
TEST(NetlinkReachability, VethDownAndUpReachTheHandler) {
    std::string skipReason;
    std::vector<std::string> failures;
    std::vector<int> notices;
    std::thread inNamespace([&] {
        if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) {
            skipReason = std::string("no private network namespace: ") +
                         (geteuid() != 0 ? "not root" : std::strerror(errno));
            return;
        }
        // A veth end has carrier only while its peer is up too, so both ends are raised before
        // reachability is expected. The chain stops at the first command that fails.
        if (!run("ip link add rcveth0 type veth peer name rcveth1") ||
            !run("ip addr add 10.231.0.1/24 dev rcveth0") || !run("ip link set rcveth1 up") ||
            !run("ip link set rcveth0 up")) {
            skipReason = "ip cannot make a veth pair";
            return;
        }
        platform::RunLoop loop;
        auto seen = std::make_shared<Seen>();
        // The plain pointer lets the flags be polled before NetworkStatus takes ownership. Until
        // that point an early return has to delete the back end by hand; afterwards the unique_ptr
        // frees it.
        auto* backend = new NetlinkReachability({"wwan", "ppp"});
        if (!rctest::waitUntil([&] { return backend->flags() == kReachabilityReachable; })) {
            failures.push_back("the veth never became reachable");
            delete backend;
            return;
        }
        NetworkStatus status(std::unique_ptr<ReachabilityBackend>(backend), loop, seen);
        if (status.networkType() != 1) failures.push_back("probe did not read the veth");
        if (!status.startNotifier()) {
            failures.push_back("startNotifier failed");
            return;
        }
        run("ip link set rcveth0 down");
        // Both conditions are needed: the listener hears the notice before the stored type
        // changes, so a recorded notice alone doesn't show that the handler has finished.
        if (!loop.runUntil([&] { return !seen->notices.empty() && status.networkType() == 0; }))
            failures.push_back("no change notice for the link going down");
        run("ip link set rcveth0 up");
        // Once the wait above has seen type 0, a type of 1 means the second change was handled,
        // and its notice is then already in the list.
        if (!loop.runUntil([&] { return status.networkType() == 1; }))
            failures.push_back("no change notice for the link coming up");
        status.stopNotifier();
        notices = seen->notices;
    });
    inNamespace.join();
    if (!skipReason.empty()) {
        // Where the CI variable is set, a missing privilege or tool counts as a failure, so the
        // test can't drop out there unnoticed.
        if (std::getenv("CI") != nullptr) FAIL() << skipReason;
        GTEST_SKIP() << skipReason;
    }
    for (auto& f : failures) ADD_FAILURE() << f;
    // One link change may bring several notices, so the count has just a lower bound, and the
    // first (0, down) and last (1, up) are compared. Asserting the size first keeps front() and
    // back() off an empty vector.
    ASSERT_GE(notices.size(), 2u);
    EXPECT_EQ(notices.front(), 0);
    EXPECT_EQ(notices.back(), 1);
}

TEST(NetlinkReachability, StopJoinsAtOnce) {
    NetlinkReachability backend({});
    ASSERT_TRUE(backend.start([](uint32_t) {}));
    // A second start while the first is still running is refused, and the repeated stop below must
    // return without harm.
    EXPECT_FALSE(backend.start([](uint32_t) {}));
    backend.stop();
    backend.stop();
    EXPECT_TRUE(backend.flags().has_value());
}

// With only the loopback up (a private namespace of one thread), servers on
// the loopback are reachable; servers elsewhere are not.
TEST(NetlinkReachability, OnlyTheLoopbackUpReachesLoopbackServers) {
    std::string skipReason;
    // Both start without a value, so flags that could not be read stay distinct from flags that
    // were read as 0.
    std::optional<uint32_t> loopbackServers, otherServers;
    std::thread inNamespace([&] {
        if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) {
            skipReason = std::string("no private network namespace: ") +
                         (geteuid() != 0 ? "not root" : std::strerror(errno));
            return;
        }
        if (!run("ip link set lo up")) {
            skipReason = "ip cannot bring the loopback up";
            return;
        }
        NetlinkReachability onLoopback({"wwan"}, /*loopbackTarget=*/true);
        NetlinkReachability elsewhere({"wwan"}, /*loopbackTarget=*/false);
        // The result of the wait isn't needed: after a timeout the flags read next differ from the
        // expected value and the comparison fails.
        rctest::waitUntil([&] { return onLoopback.flags() == kReachabilityReachable; });
        loopbackServers = onLoopback.flags();
        otherServers = elsewhere.flags();
    });
    inNamespace.join();
    if (!skipReason.empty()) {
        if (std::getenv("CI") != nullptr) FAIL() << skipReason;
        GTEST_SKIP() << skipReason;
    }
    EXPECT_EQ(loopbackServers, std::optional<uint32_t>(kReachabilityReachable));
    EXPECT_EQ(otherServers, std::optional<uint32_t>(0u));
}

struct FlagsCase {
    const char* name;
    std::vector<InterfaceState> interfaces;
    bool loopbackTarget;
    uint32_t flags;
};

class ReachabilityFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(ReachabilityFlags, FromTheInterfaces) {
    const FlagsCase& c = GetParam();
    EXPECT_EQ(reachabilityFlagsOf(c.interfaces, {"wwan", "ppp"}, c.loopbackTarget), c.flags);
}

// An interface needs both bits to count: the table's eth0 with IFF_UP alone gives flags of 0.
constexpr unsigned kUp = IFF_UP | IFF_RUNNING;
constexpr unsigned kLoop = IFF_UP | IFF_RUNNING | IFF_LOOPBACK;

// The interface wwan0 matches the prefix "wwan" and so adds the WWAN bit. With the same two
// interfaces and a loopback target, the running lo decides instead, and that bit stays out.
INSTANTIATE_TEST_SUITE_P(
    Table, ReachabilityFlags,
    ::testing::Values(
        FlagsCase{"LoopbackAloneForLoopbackServers", {{"lo", kLoop}}, true, kReachabilityReachable},
        FlagsCase{"LoopbackAloneForOtherServers", {{"lo", kLoop}}, false, 0u},
        FlagsCase{"LoopbackDownForLoopbackServers", {{"lo", IFF_LOOPBACK}}, true, 0u},
        FlagsCase{"EthernetUp", {{"lo", kLoop}, {"eth0", kUp}}, false, kReachabilityReachable},
        FlagsCase{"EthernetNotRunning", {{"eth0", IFF_UP}}, false, 0u},
        FlagsCase{"CellularOnly",
                  {{"lo", kLoop}, {"wwan0", kUp}},
                  false,
                  kReachabilityReachable | kReachabilityIsWWAN},
        FlagsCase{"CellularButServersOnTheLoopback",
                  {{"lo", kLoop}, {"wwan0", kUp}},
                  true,
                  kReachabilityReachable},
        FlagsCase{"NothingAtAll", {}, true, 0u}),
    [](const ::testing::TestParamInfo<FlagsCase>& i) { return std::string(i.param.name); });

struct HostCase {
    const char* host;
    bool loopback;
};

class LoopbackHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(LoopbackHost, IsKnownWithoutALookUp) {
    EXPECT_EQ(isLoopbackHost(GetParam().host), GetParam().loopback) << GetParam().host;
}

INSTANTIATE_TEST_SUITE_P(Table, LoopbackHost,
                         ::testing::Values(HostCase{"127.0.0.1", true}, HostCase{"127.1.2.3", true},
                                           HostCase{"localhost", true}, HostCase{"::1", true},
                                           HostCase{"128.0.0.1", false},
                                           HostCase{"10.0.0.1", false},
                                           HostCase{"chat.example.com", false}, HostCase{"", false},
                                           HostCase{"127.0.0.1.example", false}));

}  // namespace
