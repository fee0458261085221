// The account client end to end against the stand-in server on loopback:
// real sockets and threads, the manual clock for time.
#include <gtest/gtest.h>

#include "tests/omgSDK/RoomKernel/AccountFixture.h"

namespace omgtest {
namespace {

// Checks what the kernel sends and what it reports back. A test starts the server, scripts its
// answers where needed, calls through `base`, then waits for a callback or for a packet to arrive
// before comparing. The kernel's timers follow the manual clock, so heartbeats and resends come
// only after `clock.advance`, while the waits themselves use real time. To show that something did
// not happen, several tests send a later marker request and look at the log or packet count once
// that marker has come through.
TEST_F(AccountTest, LoginSuccessReachesTheReceiverOnTheMainLoop) {
    StartOne();
    server->setLoginAnswer(1, 10001, 0x5A5A1234, "", 1);
    Login();
    ASSERT_TRUE(UntilEvent("OnLoginRet"));
    // Comparing the whole line also proves the thread, since a callback elsewhere would end in "
    // OFF-MAIN".
    EXPECT_EQ(log.events()[0], "OnLoginRet result=1 user=10001 reason= new=1");
    EXPECT_EQ(kernel->GetLoginState(), COMGKernel::kLoggedIn);
    EXPECT_EQ(kernel->GetUserId(), 10001);
    EXPECT_EQ(kernel->GetToken(), 0x5A5A1234u);
    EXPECT_FALSE(kernel->IsAwaitingAnswer());

    auto seen = server->lastLogin();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->name, "alice");
    EXPECT_EQ(seen->layout, 24);
    EXPECT_EQ(seen->digest, "5eb6893fbe62e1ffd356f5bf");  // first 24 digits of MD5("secret")
    EXPECT_EQ(seen->deviceId, "dev-1");
    EXPECT_EQ(seen->version, "3.0.911.0");
    EXPECT_EQ(seen->reserved, "");
    EXPECT_EQ(seen->channel, "7,8");
    EXPECT_EQ(seen->noName, 0);
    EXPECT_EQ(seen->productId, 19u);
    // The login packet repeats the device id in five more fields, and all of them must match the
    // first.
    EXPECT_EQ(seen->deviceIdAgain, std::vector<std::string>(5, "dev-1"));
    auto packet = server->last(102);
    EXPECT_EQ(packet->type, 0);
    EXPECT_EQ(packet->needReply, 1);
    EXPECT_EQ(packet->userId, 0);  // a name that is not a number gives no user id yet
}

TEST_F(AccountTest, LoginFailureIsReportedWithItsReason) {
    StartOne();
    // The reason travels in the GB encoding and the receiver turns it back into UTF-8 for the log
    // line.
    server->setLoginAnswer(3, 0, 0, ls::gb("密码错误"), 1);
    Login();
    ASSERT_TRUE(UntilEvent("OnLoginRet"));
    // The server's answer ends with 1, yet the line must read new=0: the flag is not passed on
    // when the login fails.
    EXPECT_EQ(log.events()[0], "OnLoginRet result=3 user=0 reason=密码错误 new=0");
    EXPECT_EQ(kernel->GetLoginState(), COMGKernel::kNotLoggedIn);
    EXPECT_EQ(kernel->GetToken(), 0u);
}

TEST_F(AccountTest, EmptyNameAndPasswordLogInWithoutAName) {
    StartOne();
    Login("", "");
    ASSERT_TRUE(UntilEvent("OnLoginRet"));
    auto seen = server->lastLogin();
    EXPECT_EQ(seen->noName, 1);
    EXPECT_EQ(seen->digest, "d41d8cd98f00b204e9800998");  // MD5 of zero bytes
}

TEST_F(AccountTest, NumericNameIsTheUserIdAtOnce) {
    StartOne();
    // With no answer coming, the user id can only have been taken from the name.
    server->setReply(ls::AccountServer::Reply::Silent);
    Login("88001", "pw1");
    // Read before any waiting, so `Login` itself must have set the id.
    EXPECT_EQ(kernel->GetUserId(), 88001);
    ASSERT_TRUE(server->waitFor(102, 1));
    EXPECT_EQ(server->last(102)->userId, 88001);
    Login("", "pw1");  // an empty name keeps it
    EXPECT_EQ(kernel->GetUserId(), 88001);
    // A name that is not a number clears the earlier id, unlike the empty name above.
    Login("bob", "pw1");
    EXPECT_EQ(kernel->GetUserId(), 0);
}

TEST_F(AccountTest, SessionCallsReachTheReceiver) {
    StartOne();
    server->setRooms(1, {{ls::gb("大厅"), 1001}, {"two", 1002}});
    ASSERT_TRUE(LoggedIn());
    base->GetUserInfo(10001);
    ASSERT_TRUE(UntilEvent("OnUserInfo"));
    EXPECT_EQ(log.events().back(),
              "OnUserInfo user=10001 name=tester photo=7 sex=1 online=3600 birthday=1990-5-17 "
              "country=86 province=province city=city intro=intro mood=mood blood=AB");
    base->GetStoreRoomList();
    ASSERT_TRUE(UntilEvent("OnStoreRoomList"));
    EXPECT_EQ(log.events().back(), "OnStoreRoomList count=2 1001:大厅 1002:two");
    base->GetUserValue(10001);
    ASSERT_TRUE(UntilEvent("OnUserValue"));
    // The sum is a value of its own from the server, not the total of the entries: 500 + 600 would
    // give 1100, not 1234.
    EXPECT_EQ(log.events().back(), "OnUserValue user=10001 sum=1234 count=2 1/3/500 2/4/600");
    ChangeInfoItem items[] = {{5, "hello"}};
    ChangeInfoList list{1, items};
    base->ChangeSelfInfo(&list);
    ASSERT_TRUE(UntilEvent("OnChgUserInfo"));
    EXPECT_EQ(log.events().back(), "OnChgUserInfo result=1 option=5 user=10001");
    base->StoreRoom(1, 1001, "room");
    // The trailing space is needed. Without it the prefix would also match the "OnStoreRoomList"
    // line logged earlier, and the wait would end at once.
    ASSERT_TRUE(UntilEvent("OnStoreRoom "));
    // The call passes 1 as its first argument while the callback reports op 11, so the op is not
    // simply the request's value echoed.
    EXPECT_EQ(log.events().back(), "OnStoreRoom user=10001 room=1001 op=11 name=room");

    // Every request carries the token and the user id the login gave.
    auto info = server->last(605);
    EXPECT_EQ(info->userId, 10001);
    ls::Reader r(info->payload);
    // Skips the two-byte message number. The reads must follow the payload's order: number, user
    // id, token.
    r.u16();
    EXPECT_EQ(r.i64(), 10001);
    EXPECT_EQ(r.u32(), 0x5A5A1234u);

    // The status change is not tracked; value 0 ends the login state.
    base->ChangeStatus(0, 0);
    ASSERT_TRUE(server->waitFor(401, 1));
    EXPECT_EQ(server->last(401)->needReply, 0);
    EXPECT_EQ(kernel->GetLoginState(), COMGKernel::kNotLoggedIn);
    // Zero also covers the earlier requests: each was answered, so nothing is left waiting.
    EXPECT_EQ(kernel->ReplyTracker().TrackedCount(), 0u);
    for (auto& e : log.events()) EXPECT_EQ(e.find("OFF-MAIN"), std::string::npos) << e;
}

TEST_F(AccountTest, FavouriteRoomsWithAnotherResultGiveNoCallback) {
    StartOne();
    // Result 0 instead of 1; the result, not the empty list, is what suppresses the callback.
    server->setRooms(0, {});
    ASSERT_TRUE(LoggedIn());
    base->GetStoreRoomList();
    ASSERT_TRUE(server->waitFor(801, 1));
    base->GetUserInfo(10001);  // a marker that comes back after the 802
    ASSERT_TRUE(UntilEvent("OnUserInfo"));
    EXPECT_EQ(log.count("OnStoreRoomList"), 0u);
}

TEST_F(AccountTest, EmptyFavouriteListStillCallsBack) {
    StartOne();
    // The same empty list with result 1, which must be reported.
    server->setRooms(1, {});
    ASSERT_TRUE(LoggedIn());
    base->GetStoreRoomList();
    ASSERT_TRUE(UntilEvent("OnStoreRoomList"));
    EXPECT_EQ(log.events().back(), "OnStoreRoomList count=0");
}

TEST_F(AccountTest, LoginTextsAreCutToTheirFields) {
    StartOne();
    // Each text is longer than its field: 60 against 50, 90 against 80, and 25 against 20 for both
    // version and channel.
    const std::string name(60, 'n'), device(90, 'd'), version(25, 'v'), channel(25, 'c');
    base->Login(name.c_str(), "pw1", version.c_str(), device.c_str(), channel.c_str(), 19);
    ASSERT_TRUE(server->waitFor(102, 1));
    auto seen = server->lastLogin();
    EXPECT_EQ(seen->name, std::string(50, 'n'));
    EXPECT_EQ(seen->deviceId, std::string(80, 'd'));
    EXPECT_EQ(seen->version, std::string(20, 'v'));
    EXPECT_EQ(seen->channel, std::string(20, 'c'));
    EXPECT_EQ(seen->deviceIdAgain, std::vector<std::string>(5, std::string(80, 'd')));
}

TEST_F(AccountTest, LoginAnswerOutsideALoginIsIgnored) {
    StartOne();
    ASSERT_TRUE(LoggedIn());
    ls::Writer w;  // a second answer, as if for another login
    // The fields are message number, result, user id, token, reason and new flag. If it were
    // accepted, the token would become 9 and a second "OnLoginRet" would appear.
    w.u16(103).u8(3).i64(5).u32(9).text16("late").u8(0);
    ASSERT_TRUE(server->sendRaw(server->datagram(w.bytes(), 4321, 1, 0, 5)));
    base->GetUserInfo(10001);  // marker
    ASSERT_TRUE(UntilEvent("OnUserInfo"));
    EXPECT_EQ(log.count("OnLoginRet"), 1u);
    EXPECT_EQ(kernel->GetLoginState(), COMGKernel::kLoggedIn);
    EXPECT_EQ(kernel->GetToken(), 0x5A5A1234u);
}

TEST_F(AccountTest, RequestsBeforeAUserIdIsKnownAreNotSent) {
    StartOne();
    // An unanswered login with a name that is not a number leaves the user id at 0, the state in
    // which requests are held back.
    server->setReply(ls::AccountServer::Reply::Silent);
    Login();
    ASSERT_TRUE(server->waitFor(102, 1));
    base->GetUserInfo(5);
    base->GetStoreRoomList();
    base->ChangeStatus(1, 1);
    Login();  // a marker behind them
    ASSERT_TRUE(server->waitFor(102, 2));
    // Exactly the two logins. The clock stands still, so no resend can add to the count.
    EXPECT_EQ(server->packets().size(), 2u);
}

TEST_F(AccountTest, QueryKernelKnowsOnlyTheBaseService) {
    StartOne();
    // Starts as a non-null value, so the null check below proves that the failed query wrote to
    // it.
    void* service = reinterpret_cast<void*>(1);
    EXPECT_FALSE(kernel->QueryKernel(200, &service));
    EXPECT_EQ(service, nullptr);
}

TEST_F(AccountTest, HeartbeatEveryThirtySecondsWhileAUserIdIsKnown) {
    StartOne();
    ASSERT_TRUE(LoggedIn());
    // One millisecond past the 30 s interval.
    clock.advance(30001);
    ASSERT_TRUE(server->waitFor(500, 1));
    auto hb = server->last(500);
    ls::Reader r(hb->payload);
    r.u16();
    EXPECT_EQ(r.i64(), 10001);
    EXPECT_EQ(r.u32(), 0x5A5A1234u);
    EXPECT_EQ(hb->needReply, 1);
    // The answer moves the heartbeat-answer time.
    ASSERT_TRUE(Until([&] { return kernel->GetHeartbeatAnswerTime() == clock.nowMs(); }));
}

TEST_F(AccountTest, NoHeartbeatWithoutAUserId) {
    StartOne();
    server->setReply(ls::AccountServer::Reply::Silent);
    Login("carol", "pw1");
    ASSERT_TRUE(server->waitFor(102, 1));
    clock.advance(30001);  // each step also resends the unanswered login
    ASSERT_TRUE(server->waitFor(102, 2));
    clock.advance(30001);
    ASSERT_TRUE(server->waitFor(102, 3));
    // The re-login after 300 s is the next thing the server hears.
    clock.advance(300000);
    ASSERT_TRUE(server->waitFor(102, 4));
    // The user id stayed 0 throughout, so none of the intervals passed above produced a heartbeat.
    EXPECT_EQ(server->count(500), 0u);
}

TEST_F(AccountTest, ReloginAfterThreeHundredSecondsWithoutAHeartbeatAnswer) {
    StartOne();
    // Only heartbeats go unanswered; logins still get their reply, which the last wait of this
    // test needs.
    server->setReplyFor(500, ls::AccountServer::Reply::Silent);
    ASSERT_TRUE(LoggedIn());
    // Nine steps make 270,009 ms, still short of the limit; the tenth below reaches 300,010 ms.
    for (int i = 0; i < 9; ++i) clock.advance(30001);  // 270 s: heartbeats, no answer
    ASSERT_TRUE(server->waitFor(500, 1));
    EXPECT_EQ(server->count(102), 1u);
    clock.advance(30001);  // past 300 s
    ASSERT_TRUE(server->waitFor(102, 2));
    // The test did not call `Login` again, so the name and digest must come from what the kernel
    // kept of the first one.
    auto seen = server->lastLogin();
    EXPECT_EQ(seen->name, "alice");
    EXPECT_EQ(seen->digest, "5eb6893fbe62e1ffd356f5bf");
    ASSERT_TRUE(UntilEvent("OnLoginRet", 2));
}

TEST_F(AccountTest, AnsweredHeartbeatsKeepTheLogin) {
    StartOne();
    ASSERT_TRUE(LoggedIn());
    // Eleven steps make 330,011 ms, beyond the re-login limit. Each answer is awaited before the
    // next step; otherwise the clock could run ahead of answers still on their way.
    for (size_t i = 1; i <= 11; ++i) {  // 330 s in steps, each heartbeat answered
        clock.advance(30001);
        ASSERT_TRUE(server->waitFor(500, i));
        ASSERT_TRUE(Until([&] { return kernel->GetHeartbeatAnswerTime() == clock.nowMs(); }));
    }
    EXPECT_EQ(server->count(102), 1u);
}

TEST_F(AccountTest, SqueezeStopsTheKernel) {
    StartOne();
    ASSERT_TRUE(LoggedIn());
    ASSERT_TRUE(server->squeeze());
    ASSERT_TRUE(UntilEvent("OnStatusChg"));
    EXPECT_EQ(log.events().back(), "OnStatusChg user=10001 type=0");
    EXPECT_FALSE(kernel->IsStarted());
    // A squeeze leaves the token with all bits set, not 0 as after a failed login.
    EXPECT_EQ(kernel->GetToken(), 0xFFFFFFFFu);
    clock.advance(30001);
    clock.advance(30001);
    EXPECT_FALSE(kernel->IsStarted());  // parked: no heartbeat can go out
    EXPECT_EQ(server->count(500), 0u);
}

TEST_F(AccountTest, StatusMessageWithAnotherValueChangesNothing) {
    StartOne();
    ASSERT_TRUE(LoggedIn());
    ls::Writer w;
    w.u16(401).i64(10001).u8(0).u8(1).u32(0);
    ASSERT_TRUE(server->sendRaw(server->datagram(w.bytes(), 777, 0, 0, 10001)));
    base->GetUserInfo(10001);  // marker
    ASSERT_TRUE(UntilEvent("OnUserInfo"));
    // The marker's answer has arrived by now, so a callback for the earlier status message would
    // already be in the log.
    EXPECT_EQ(log.count("OnStatusChg"), 0u);
    EXPECT_TRUE(kernel->IsStarted());
    EXPECT_EQ(kernel->GetToken(), 0x5A5A1234u);
}

TEST_F(AccountTest, LogoutStopsAndKeepsTheUser) {
    StartOne();
    ASSERT_TRUE(LoggedIn());
    base->Logout();
    // Checked without running the loop, so `Logout` has to stop the kernel before it returns.
    EXPECT_FALSE(kernel->IsStarted());
    EXPECT_EQ(kernel->GetUserId(), 10001);
}

TEST_F(AccountTest, PasswordNeverReachesALogLine) {
    StartOne();
    // Unanswered heartbeats are what lets the automatic re-login happen.
    server->setReplyFor(500, ls::AccountServer::Reply::Silent);
    base->Login("alice", "hunter2-secret", "3.0.911.0", "dev-1", "7,8", 19);
    ASSERT_TRUE(UntilEvent("OnLoginRet"));
    clock.advance(300001);  // the automatic re-login uses the stored password
    ASSERT_TRUE(server->waitFor(102, 2));
    // Waiting for the second result means the log lines read below cover the whole re-login, not
    // just its request.
    ASSERT_TRUE(UntilEvent("OnLoginRet", 2));
    // Not even masked: a masked line would mean the client tried to log a secret.
    for (const auto& line : logs.lines()) {
        EXPECT_EQ(line.find("hunter2-secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("***"), std::string::npos) << line;
    }
    // Without this check an empty capture would let the loop above pass without testing anything.
    EXPECT_GT(logs.lines().size(), 0u);  // the re-login itself is logged
}

}  // namespace
}  // namespace omgtest
