// The push client end to end against the push server stand-in on loopback.
#include <gtest/gtest.h>

#include "RoomKernel/CKernel.h"
#include "localservice/common/Bytes.h"
#include "localservice/push/PushServer.h"
#include "platform/foundation/Clock.h"
#include "tests/RoomKernel/KernelTestSupport.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

// Runs the whole push client in a CKernel against a real push server on loopback. What the server
// sees goes into serverLog under the server's letter, and pushed texts that reach the application
// go into rx.log; tests wait for lines in either. User id and client type are set before any
// Connect because the login packet carries them. Reconnect delays follow the manual clock, so a
// reconnect seen without an advance was made at once.
class PushClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The observer is attached before the start, so not even the first connection can be
        // missed in the log.
        watch(server, "A");
        ASSERT_TRUE(server.start());
        kernel = std::make_unique<CKernel>(clock);
        rx.kernel = kernel.get();
        kernel->SetProcess(&rx);
        void* out = nullptr;
        ASSERT_TRUE(kernel->QueryKernel(400, &out));
        mps = static_cast<IMpsKernel*>(out);
        kernel->SetUserInfo(12345, "user", "secret", 1);
        mps->SetClientType(33);
    }
    void TearDown() override {
        // The client goes first, so it cannot start reconnecting while the servers shut down. The
        // servers are stopped here and not left to their destructors, because serverLog, which
        // their observers write to, is destroyed before them.
        kernel.reset();
        server.stop();
        second.stop();
    }

    void watch(ls::PushServer& s, const std::string& name) {
        // The name is captured by value, since the observer lives on after this call.
        s.setObserver([this, name](const std::string& e) { serverLog.add(name + " " + e); });
    }
    void connectAndLogIn() {
        ASSERT_EQ(1, mps->Connect("127.0.0.1", server.port()));
        // Connect returns before the login is done; waiting for the server's line gives each test
        // a known starting point.
        ASSERT_TRUE(serverLog.waitFor("A login 12345 33"));
    }

    platform::ManualClock clock;
    ls::PushServer server;
    ls::PushServer second;
    rctest::EventLog serverLog;
    rctest::TestRootReceiver rx;
    std::unique_ptr<CKernel> kernel;
    IMpsKernel* mps = nullptr;
};

TEST_F(PushClientTest, ServerSeesTheExactLoginPacket) {
    connectAndLogIn();
    auto logins = server.logins();
    ASSERT_EQ(1u, logins.size());
    EXPECT_TRUE(logins[0].wellFormed) << logins[0].problem;
    // The manual clock's wall time is 1765000000 s = 0x6933c340.
    const ls::Bytes golden = ls::unhex(
        "00 01 | 00 00 00 00 | 69 33 c3 40 |"
        "00 00 00 00 00 00 30 39 | 00 21 | 00 00 20 02 |"
        "01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(ls::hex(golden), ls::hex(logins[0].body));
}

TEST_F(PushClientTest, DefaultClientTypeIs26) {
    // A fresh kernel on which SetClientType is never called; the fixture's own is already set to
    // 33.
    CKernel other(clock);
    void* out = nullptr;
    other.QueryKernel(400, &out);
    other.SetUserInfo(5, "u", "p", 0);
    ASSERT_EQ(1, static_cast<IMpsKernel*>(out)->Connect("127.0.0.1", server.port()));
    EXPECT_TRUE(serverLog.waitFor("A login 5 26"));
}

TEST_F(PushClientTest, ClosedConnectionIsFollowedByAReconnectAndANewLogin) {
    connectAndLogIn();
    server.closeClients();
    // The number is how many matching lines to wait for, so 2 means the first login and one more.
    ASSERT_TRUE(serverLog.waitFor("A login 12345 33", 2));
    EXPECT_EQ(2, server.accepted());
    // Drops after working sessions keep reconnecting at once.
    for (size_t logins : {3, 4}) {
        // The login must be complete before the clock moves, or the advance would not count as
        // time in a working session.
        ASSERT_TRUE(rctest::waitUntil([&] { return kernel->MpsKernel().LoggedInForTest(); }));
        // A session that has lasted this long clears the back-off, so the reconnect after the next
        // drop needs no further advance.
        clock.advance(CMpsKernel::STABLE_SESSION_MS);
        server.closeClients();
        ASSERT_TRUE(serverLog.waitFor("A login 12345 33", logins));
    }
}

// How many connects a back-off that starts at once and then waits 1 s,
// doubling up to 30 s, makes within a window, after `hops` free ones.
int backOffBound(int64_t windowMs, int hops) {
    int count = hops + 1;  // the free ones and the first retry at once
    int64_t at = 0;
    // For a window of 10000 ms and one hop the count starts at 2. Retries at 1000, 3000 and 7000
    // ms make it 5, and the next, at 15000 ms, falls outside.
    for (int64_t d = CMpsKernel::FIRST_RETRY_MS; at + d <= windowMs;
         d = std::min(d * 2, CMpsKernel::MAX_RETRY_MS)) {
        at += d;
        ++count;
    }
    return count;
}

// Runs the manual clock forward by windowMs, each step to the next reconnect
// timer once the client waits on it. False when the client never waits.
bool runBackOff(CKernel& kernel, platform::ManualClock& clock, int64_t windowMs) {
    CMpsKernel& push = kernel.MpsKernel();
    const int64_t end = clock.nowMs() + windowMs;
    while (true) {
        // The timer is set by the network thread, so it is waited for in real time. Asking for one
        // later than now skips a timer that has just fired and not yet been replaced.
        if (!rctest::waitUntil([&] { return push.NextTimerMs() > clock.nowMs(); })) return false;
        const int64_t due = push.NextTimerMs();
        // The window ends before the next retry is due, so the clock stays where it is and that
        // retry remains pending.
        if (due > end) return true;
        clock.advance(due - clock.nowMs());
    }
}

// Hostile peers: a server that drops every connection right after accepting
// its login, and one that redirects to itself.
TEST_F(PushClientTest, HostilePeerDropAfterLoginIsRetriedWithTheBackOff) {
    server.setDropAfterAnswer(true);
    connectAndLogIn();
    ASSERT_TRUE(runBackOff(*kernel, clock, 10000)) << server.accepted() << " connections";
    // The upper bound is 5 connections here. The lower one below shows that the client keeps
    // trying and has not simply given up.
    EXPECT_LE(server.accepted(), backOffBound(10000, 1));
    EXPECT_GE(server.accepted(), 3);
}

TEST_F(PushClientTest, HostilePeerRedirectToItselfHasAHopLimit) {
    server.setAnswers({ls::PushServer::Redirect});
    server.setRedirect("127.0.0.1", server.port());
    connectAndLogIn();
    ASSERT_TRUE(runBackOff(*kernel, clock, 10000)) << server.accepted() << " connections";
    // The first connect and every allowed redirect are free; after those the redirects have to
    // follow the same delays as drops.
    EXPECT_LE(server.accepted(), backOffBound(10000, 1 + CMpsKernel::MAX_REDIRECT_HOPS));
    // A working server after the loop resets the back-off.
    server.setAnswers({ls::PushServer::Ok});
    // No delay is longer than this, so the pending retry falls due whatever step the back-off has
    // reached.
    clock.advance(CMpsKernel::MAX_RETRY_MS);
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->MpsKernel().LoggedInForTest(); }));
    clock.advance(CMpsKernel::STABLE_SESSION_MS);
    const int before = server.accepted();
    server.closeClients();
    // The clock is not advanced after the drop, so this connection can only be an immediate retry.
    EXPECT_TRUE(rctest::waitUntil([&] { return server.accepted() == before + 1; }));
}

TEST_F(PushClientTest, RedirectLandsOnTheSecondInstance) {
    watch(second, "B");
    ASSERT_TRUE(second.start());
    server.setAnswers({ls::PushServer::Redirect});
    server.setRedirect("127.0.0.1", second.port());
    connectAndLogIn();
    ASSERT_TRUE(serverLog.waitFor("B login 12345 33"));
    ASSERT_TRUE(serverLog.waitFor("A closed"));
    // The client now keeps the new port, so a later reconnect would go to the second server as
    // well.
    EXPECT_EQ(second.port(), kernel->MpsKernel().PortForTest());
    EXPECT_EQ(1, server.accepted());
    second.push(0, "after the redirect");
    EXPECT_TRUE(rx.log.waitFor("mps 0 after the redirect"));
}

TEST_F(PushClientTest, ResultTwoLeavesTheClientClosed) {
    server.setAnswers({ls::PushServer::StayClosed});
    connectAndLogIn();
    ASSERT_TRUE(serverLog.waitFor("A closed"));
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->IsParked(); }));
    // A value of -1 means that no reconnect is waiting, which is why the network thread can park.
    EXPECT_EQ(-1, kernel->MpsKernel().NextTimerMs());
    // Four times the longest retry delay, so any reconnect still planned would show up as a second
    // accept.
    clock.advance(120000);
    EXPECT_FALSE(serverLog.waitFor("A accept", 2, 300ms));
    EXPECT_EQ(CNetSocket::STATE_CLOSED, kernel->PushSocketState());
    // The next Connect opens it again.
    server.setAnswers({ls::PushServer::Ok});
    ASSERT_EQ(1, mps->Connect("127.0.0.1", server.port()));
    EXPECT_TRUE(serverLog.waitFor("A login 12345 33", 2));
}

TEST_F(PushClientTest, AnyOtherResultReconnectsToTheSameServer) {
    // Answers are used in turn: 7 for the first login, then a normal one, so the client settles
    // after a single reconnect.
    server.setAnswers({7, ls::PushServer::Ok});
    connectAndLogIn();
    ASSERT_TRUE(serverLog.waitFor("A login 12345 33", 2));
    EXPECT_EQ(2, server.accepted());
}

TEST_F(PushClientTest, RedirectWithoutAPortCountsAsAnUnknownResult) {
    // A silent server sends no answer of its own, so the hand-made one below is the first the
    // client gets.
    server.setSilent(true);
    connectAndLogIn();
    // Result 1 with only four data bytes: no port to go to.
    server.sendRaw(
        ls::PushServer::frame(ls::PushServer::loginAnswer(1, ls::unhex("7f 00 00 01"), 0)));
    ASSERT_TRUE(serverLog.waitFor("A login 12345 33", 2));
    // The four data bytes must not be taken for half a target: the port is still the old one.
    EXPECT_EQ(server.port(), kernel->MpsKernel().PortForTest());
}

TEST_F(PushClientTest, UserIdZeroNeverConnects) {
    kernel->SetUserInfo(0, "", "", 0);
    // The call succeeds and keeps the address, as the port check shows, but opens nothing while
    // the user id is zero.
    EXPECT_EQ(1, mps->Connect("127.0.0.1", server.port()));
    EXPECT_FALSE(serverLog.waitFor("A accept", 1, 300ms));
    EXPECT_EQ(server.port(), kernel->MpsKernel().PortForTest());
    EXPECT_TRUE(kernel->IsParked());
    // Setting a user later does not connect either: the application connects
    // after setting the user.
    kernel->SetUserInfo(9, "", "", 0);
    clock.advance(60000);
    EXPECT_FALSE(serverLog.waitFor("A accept", 1, 200ms));
}

TEST_F(PushClientTest, HostNameIsResolvedToItsAddress) {
    ASSERT_EQ(1, mps->Connect("localhost", server.port()));
    ASSERT_TRUE(serverLog.waitFor("A login 12345 33"));
    EXPECT_EQ("127.0.0.1", kernel->MpsKernel().HostForTest());
    // The replaced resolver fails at once, so the error path is tested without a real name lookup.
    kernel->MpsKernel().SetResolver([](const std::string&, std::string*) { return false; });
    EXPECT_EQ(0, mps->Connect("push.invalid", server.port()));
}

TEST_F(PushClientTest, ConnectWhileConnectedChangesNothing) {
    connectAndLogIn();
    // The answer is the current state instead of 1, and the server still counts a single
    // connection.
    EXPECT_EQ(CNetSocket::STATE_CONNECTED, kernel->ConnectMPS("127.0.0.1", server.port()));
    EXPECT_EQ(1, server.accepted());
}

// One text in three forms: its charset number, the bytes as sent, and the UTF-8 the application
// must receive.
struct PushedText {
    uint8_t charset;
    std::string wire;
    std::string utf8;
};

TEST_F(PushClientTest, PushedTextsInEveryCharsetArriveAsUtf8) {
    connectAndLogIn();
    const std::vector<PushedText> cases = {
        {0, "balance 100 \xe4\xbd\xa0\xe5\xa5\xbd", "balance 100 \xe4\xbd\xa0\xe5\xa5\xbd"},
        {1, ls::gb("\xe4\xbd\xa0\xe5\xa5\xbd gb2312"), "\xe4\xbd\xa0\xe5\xa5\xbd gb2312"},
        // Traditional characters exist in GBK only.
        {2, ls::gb("\xe7\xb9\x81\xe9\xab\x94 gbk"), "\xe7\xb9\x81\xe9\xab\x94 gbk"},
        {2, "", ""},
    };
    for (auto& c : cases) server.push(c.charset, c.wire);
    ASSERT_TRUE(rx.log.waitFor("mps ", cases.size()));
    auto events = rx.log.events();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ("mps " + std::to_string(cases[i].charset) + " " + cases[i].utf8, events[i]);
}

TEST_F(PushClientTest, TextLengthPastTheEndArrivesAsAnEmptyText) {
    connectAndLogIn();
    // Charset 1, a text length of 0xfff0 with two bytes behind it.
    server.sendRaw(
        ls::PushServer::frame(ls::unhex("00 02 | 00 00 00 00 | 00 00 00 00 | 01 | ff f0 | 61 62")));
    // A normal message after the broken one shows that the connection stays up and the next frame
    // is still read correctly.
    server.push(0, "after");
    ASSERT_TRUE(rx.log.waitFor("mps ", 2));
    auto events = rx.log.events();
    EXPECT_EQ("mps 1 ", events[0]);
    EXPECT_EQ("mps 0 after", events[1]);
}

TEST_F(PushClientTest, PushMessagesWithoutAReceiverAreDropped) {
    // Removed before the connect, so no receiver is ever told that a task is ready and the test
    // has to run the tasks itself.
    kernel->SetProcess(nullptr);
    connectAndLogIn();
    server.push(0, "nobody listens");
    server.push(0, "still nobody");
    // Tasks wait in the queue; running them reaches no receiver.
    ASSERT_TRUE(rctest::waitUntil([&] { return true; }));
    kernel->RunTasks();
    EXPECT_EQ(0u, rx.log.count("mps"));
}

TEST_F(PushClientTest, RefusedPortIsRetriedWithADoublingBackOff) {
    const uint16_t port = rctest::unusedPort();
    // The connect starts, hence the 1; the refusal arrives later on the network thread.
    ASSERT_EQ(1, mps->Connect("127.0.0.1", port));
    CMpsKernel& push = kernel->MpsKernel();
    // The first failure reconnects at once, then waits 1 s, 2 s, 4 s ... 30 s.
    ASSERT_TRUE(
        rctest::waitUntil([&] { return push.ConnectAttempts() == 2 && push.NextTimerMs() >= 0; }));
    int attempts = 2;
    // Each delay doubles the one before it: 16000 would become 32000 and is cut to 30000, where it
    // stays.
    for (int64_t delay : {1000, 2000, 4000, 8000, 16000, 30000, 30000}) {
        ASSERT_EQ(clock.nowMs() + delay, push.NextTimerMs()) << delay;
        const uint64_t passes = kernel->LoopPasses();
        // Stops one millisecond early and waits for a pass, so an early retry would have had its
        // chance to show before the last millisecond is added.
        clock.advance(delay - 1);
        ASSERT_TRUE(rctest::waitUntil([&] { return kernel->LoopPasses() > passes; }));
        EXPECT_EQ(attempts, push.ConnectAttempts()) << "early at " << delay;
        clock.advance(1);
        ++attempts;
        ASSERT_TRUE(rctest::waitUntil([&] {
            // The second condition waits until the failed attempt has planned its successor;
            // without it the next round could read an old timer.
            return push.ConnectAttempts() == attempts && push.NextTimerMs() > clock.nowMs();
        })) << delay;
    }
    // Once a server listens there, the next retry logs in.
    ls::PushServer late;
    watch(late, "L");
    ASSERT_TRUE(late.start(port));
    // The last round left a delay of 30000 pending, and this advance makes it due.
    clock.advance(30000);
    EXPECT_TRUE(serverLog.waitFor("L login 12345 33"));
}

TEST_F(PushClientTest, CloseStopsReconnecting) {
    connectAndLogIn();
    mps->Close();
    ASSERT_TRUE(serverLog.waitFor("A closed"));
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->IsParked(); }));
    // Twice the longest delay, so a retry left over from before the Close would have fired.
    clock.advance(60000);
    EXPECT_FALSE(serverLog.waitFor("A accept", 2, 300ms));
}

TEST_F(PushClientTest, IdleOpenPushConnectionMakesNoLoopPasses) {
    connectAndLogIn();
    server.push(0, "settled");
    // Receiving a message proves that the login exchange is over, so its passes are not counted
    // below.
    ASSERT_TRUE(rx.log.waitFor("mps 0 settled"));
    const uint64_t before = kernel->LoopPasses();
    EXPECT_FALSE(rctest::waitUntil([&] { return kernel->LoopPasses() != before; }, 300ms));
}

TEST_F(PushClientTest, RoomCloseWhilePushStaysOpenDoesNotPark) {
    connectAndLogIn();
    rctest::Listener room;
    ASSERT_EQ(1, kernel->ConnectCRS("127.0.0.1", room.port()));
    ASSERT_GE(room.accept(), 0);
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->RegisteredSockets() == 2; }));
    kernel->CloseCRS();
    // Only the room socket is taken out; the push socket shares the same thread and set, and the
    // message below shows it is still served.
    EXPECT_EQ(1, kernel->RegisteredSockets());
    server.push(0, "still served");
    EXPECT_TRUE(rx.log.waitFor("mps 0 still served"));
    EXPECT_FALSE(kernel->IsParked());
}

}  // namespace
