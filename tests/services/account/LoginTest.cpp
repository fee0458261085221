// Logins, the 20 s guard, the login result and log-out, on the fake kernel
// and the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/foundation/FileUtil.h"
#include "tests/services/account/AccountBridgeFixture.h"
#include "tests/support/OffMainThread.h"

namespace accounttest {
namespace {

using M = LROMGWebClientManager;
using Lines = std::vector<std::string>;

class LoginTest : public BridgeFixture {};

// ---- the edge cases of logging in, one row each -------------------------------

struct Edge {
    // Becomes the tail of the test's name, so two rows must not share one and letters, digits and
    // underscores are the allowed characters.
    const char* name;
    // Runs inside the test body on that row's own fixture object, so rows share no state. An
    // ASSERT that fails in here returns from the lambda alone, which is why the lambdas return
    // void.
    std::function<void(LoginTest&)> run;
};

// The rows reach the fixture from outside the class, through a LoginTest reference, so the members
// they use have to be accessible there.
class LoginEdge : public LoginTest, public ::testing::WithParamInterface<Edge> {};

TEST_P(LoginEdge, Holds) {
    GetParam().run(*this);
}

const Edge kEdges[] = {
    {"NoNetworkNeitherBindsNorArms",
     [](LoginTest& t) {
         // With the network off the refusal has to come before any side effect: no process is set,
         // no kernel exists, no timer waits on the loop.
         t.network = false;
         EXPECT_EQ(t.bridge->login(), M::kNoNetwork);
         EXPECT_EQ(t.fake.setProcessCount(), 0);
         EXPECT_EQ(t.bridge->baseKernel(), nullptr);
         EXPECT_FALSE(t.bridge->hasGuardTimer());
         EXPECT_EQ(t.home.loop.pendingTimers(), 0u);
         EXPECT_TRUE(t.fake.calls().empty());
     }},
    {"EmptyPasswordIs100ForType0",
     [](LoginTest& t) {
         // An empty password and an absent one count alike, and an empty name gives the same 100
         // even though a password is there.
         EXPECT_EQ(t.bridge->loginWithUserName(std::string("alice"), std::string(), 0), 100);
         EXPECT_EQ(t.bridge->loginWithUserName(std::string("alice"), std::nullopt, 0), 100);
         EXPECT_EQ(t.bridge->loginWithUserName(std::string(""), std::string("pw"), 0), 100);
         EXPECT_TRUE(t.fake.calls().empty());
     }},
    {"EmptyPasswordIs102ForType1",
     [](LoginTest& t) {
         // The last argument alone changes the code: the same empty password gives 100 with 0 and
         // 102 with 1.
         EXPECT_EQ(t.bridge->loginWithUserName(std::string("alice"), std::string(), 1), 102);
         EXPECT_TRUE(t.fake.calls().empty());
     }},
    {"SavedLoginAfterLogOutByHandStartsNothing",
     [](LoginTest& t) {
         t.home.defaults.setString("UDID", "alice");
         t.home.credentials.set("alice", "pw-alice-1");
         // Name and password are both stored, so this flag is the one thing that can hold the
         // login back.
         t.home.defaults.setBool("isLogOut", true);
         EXPECT_EQ(t.bridge->loginWithSaveUser(), M::kNothingStarted);
         EXPECT_TRUE(t.fake.calls().empty());
         EXPECT_FALSE(t.bridge->hasGuardTimer());
     }},
    {"SavedLoginWithoutPasswordStartsNothing",
     [](LoginTest& t) {
         t.home.defaults.setString("UDID", "alice");
         EXPECT_EQ(t.bridge->loginWithSaveUser(), M::kNothingStarted);
         EXPECT_TRUE(t.fake.calls().empty());
     }},
    {"SavedLoginSendsTheStoredPassword",
     [](LoginTest& t) {
         t.home.defaults.setString("UDID", "alice");
         t.home.credentials.set("alice", "pw-alice-1");
         EXPECT_EQ(t.bridge->loginWithSaveUser(), M::kStarted);
         // The fake logs the password's length instead of its text ("pw-alice-1" has 10
         // characters), so the text itself is compared separately through lastPassword().
         EXPECT_EQ(t.fake.count("Login alice password=<10 chars> 3.0.911.0"), 1u);
         EXPECT_EQ(t.fake.lastPassword(), "pw-alice-1");
     }},
    {"SavedLoginWithoutNameIsAGuestAtOnceThenTheServersIdInPlace",
     [](LoginTest& t) {
         EXPECT_EQ(t.bridge->loginWithSaveUser(), M::kStarted);
         // The guest exists before the kernel has answered: the id is computed from the device
         // identifier, and the delegate hears type 1 with it straight away.
         const int64_t localId = model::guestUserIDOf(t.home.deviceIdentifier);
         EXPECT_EQ(t.heard->take(),
                   (Lines{"OnLoginWithType 1 " + std::to_string(localId) + " 游客手动"}));
         auto item = t.user();
         ASSERT_TRUE(item);
         EXPECT_TRUE(item->isGuest.get());
         EXPECT_EQ(item->name(), "游客");
         // The kernel still gets a login, with an empty name and an empty password, to obtain the
         // server's id.
         EXPECT_EQ(t.fake.count("Login  password=<0 chars>"), 1u);
         t.LoginReply(1, 777);
         // Code that holds the item since the local login must see the new id, so the pointer has
         // to stay the same and just the fields change.
         EXPECT_EQ(t.user(), item);  // changed in place
         EXPECT_EQ(item->ID.get(), 777);
         EXPECT_EQ(item->userName.get(), "777");
         EXPECT_EQ(t.home.defaults.getString("guestUserName"), "777");
         EXPECT_TRUE(t.heard->lines.empty());  // no second delegate call
         EXPECT_EQ(t.takeHooks().back(), "createRoomObject");
         // A registered user's follow-ups are not sent for a guest.
         t.home.loop.advance(1000);
         // The 1000 ms are well past the half second after which a registered user's follow-ups go
         // out, so a wrongly sent one would be counted here.
         EXPECT_EQ(t.fake.count("GetUserInfo"), 0u);
     }},
    {"FailedServerGuestLoginRetriesExactlyOnceAfter60s",
     [](LoginTest& t) {
         ASSERT_EQ(t.bridge->loginWithGuest(), M::kStarted);
         t.LoginReply(2, 0, "refused");
         EXPECT_TRUE(t.heard->lines.empty());
         // Clears the first attempt from the log, so the counts below see the retry alone.
         t.fake.takeCalls();
         // The two steps enclose the deadline: one millisecond short of it nothing is sent, and
         // the last millisecond brings the retry.
         t.home.loop.advance(M::kGuestRetryMs - 1);
         EXPECT_EQ(t.fake.count("Login"), 0u);
         t.home.loop.advance(1);
         EXPECT_EQ(t.fake.count("Login"), 1u);
         t.home.loop.advance(10 * M::kGuestRetryMs);  // the new attempt is guarded, not retried
         EXPECT_EQ(t.fake.count("Login"), 1u);
     }},
    {"AnswerAfterTheGuardFiredIsANormalAnswer",
     [](LoginTest& t) {
         ASSERT_EQ(t.bridge->loginWithUserName(std::string("alice"), std::string("pw-alice-1")),
                   M::kStarted);
         // With no answer the guard reports type 1000 and id 0, marks the bridge as timed out and
         // sends the kernel a Logout.
         t.home.loop.advance(M::kLoginGuardMs);
         EXPECT_EQ(t.heard->take(),
                   (Lines{"OnLoginWithType 1000 0 连接服务器超时，请您稍后重新尝试！"}));
         EXPECT_FALSE(t.bridge->isLogin);
         EXPECT_TRUE(t.bridge->isOutTime);
         EXPECT_EQ(t.fake.count("Logout"), 1u);
         // The time-out does not close the door: this late success still logs in and reaches the
         // delegate like one that came in time.
         t.LoginReply(1, 10001);
         EXPECT_TRUE(t.bridge->isLogin);
         EXPECT_EQ(t.heard->take(), (Lines{"OnLoginWithType 1 10001 "}));
     }},
    {"GuestIdOfTheDeviceHasAtMost9DigitsAndStartsWith909",
     [](LoginTest& t) {
         // The empty identifier is in the list on purpose, since a device without one still needs
         // a valid guest id.
         for (const char* device : {"02:00:00:00:00:01", "a4:5e:60:c1:22:9f", ""}) {
             t.home.deviceIdentifier = device;
             const std::string id = std::to_string(t.bridge->guestUserID());
             EXPECT_LE(id.size(), 9u) << device;
             // rfind with position 0 can match at the start alone, which makes this a "starts
             // with" check.
             EXPECT_EQ(id.rfind("909", 0), 0u) << device;
         }
         // A stored guest name wins over the computed id and is taken as it is: 123456 does not
         // start with 909.
         t.home.defaults.setString("guestUserName", "123456");
         EXPECT_EQ(t.bridge->guestUserID(), 123456);
     }},
};

INSTANTIATE_TEST_SUITE_P(Edges, LoginEdge, ::testing::ValuesIn(kEdges),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the guard timer ---------------------------------------------------------

TEST_F(LoginTest, GuardFiresAt20sNotBefore) {
    ASSERT_EQ(bridge->loginWithUserName(std::string("alice"), std::string("pw-alice-1")),
              M::kStarted);
    EXPECT_TRUE(bridge->hasGuardTimer());
    // Stopping one millisecond early proves the guard is not early; the single step after it
    // proves it is not late.
    home.loop.advance(M::kLoginGuardMs - 1);
    EXPECT_TRUE(heard->lines.empty());
    home.loop.advance(1);
    EXPECT_EQ(heard->lines.size(), 1u);
    EXPECT_FALSE(bridge->hasGuardTimer());
    // The full log-out: the outside logins, the room, the kernel.
    EXPECT_EQ(takeHooks(),
              (Lines{"sendPromotion", "roomLogOut",  // the login's reset
                     "karvotolviLogOut", "LogOutRoom", "sendPromotion", "roomLogOut"}));
}

TEST_F(LoginTest, ALoginFromAnotherThreadStopsTheProgram) {
    // Login has to be called on the main thread; from another one the process ends instead of
    // returning an error code.
    EXPECT_DIES_OFF_MAIN_THREAD(
        bridge->loginWithUserName(std::string("alice"), std::string("pw-alice-1")));
}

TEST_F(LoginTest, AnswerInTimeCancelsTheGuard) {
    ASSERT_EQ(bridge->loginWithUserName(std::string("alice"), std::string("pw-alice-1")),
              M::kStarted);
    // The answer arrives with 1 ms left, the latest moment before the guard would fire; ten more
    // guard periods then show that the timer is really gone.
    home.loop.advance(M::kLoginGuardMs - 1);
    LoginReply(1, 10001);
    home.loop.advance(10 * M::kLoginGuardMs);
    // The success must come first and the time-out line must be absent; other lines may follow, as
    // the clock has run past the follow-ups.
    const Lines h = heard->take();
    EXPECT_EQ(h.front(), "OnLoginWithType 1 10001 ");
    EXPECT_EQ(
        std::count(h.begin(), h.end(), "OnLoginWithType 1000 0 连接服务器超时，请您稍后重新尝试！"),
        0);
}

// ---- a successful login --------------------------------------------------------

TEST_F(LoginTest, SuccessMakesTheUserAndSendsTheFollowUpsHalfASecondLater) {
    // Set beforehand so that the check for false below proves the login cleared it.
    home.defaults.setBool("isLogOut", true);
    ASSERT_EQ(bridge->loginWithUserName(std::string("alice"), std::string("pw-alice-1")),
              M::kStarted);
    EXPECT_EQ(fake.takeCalls(),
              (Lines{"Login alice password=<10 chars> 3.0.911.0 02:00:00:00:00:01 9001,9002 19"}));
    // The last argument is the is-new byte, which isNew below reflects.
    LoginReply(1, 10001, "", 1);
    auto item = user();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->ID.get(), 10001);
    EXPECT_EQ(item->userName.get(), "alice");
    EXPECT_TRUE(item->isNew.get());
    EXPECT_FALSE(item->isGuest.get());
    EXPECT_TRUE(bridge->isLogin);
    EXPECT_FALSE(home.defaults.getBool("isLogOut"));
    // The name under UDID and the password in the credential store are what loginWithSaveUser()
    // reads at a later start.
    EXPECT_EQ(home.defaults.getString("UDID"), "alice");
    EXPECT_EQ(home.credentials.get("alice"), "pw-alice-1");
    // The status change goes out at once, while the three requests below wait for the follow-up
    // timer.
    EXPECT_EQ(fake.takeCalls(), (Lines{"ChangeStatus 0 1"}));
    EXPECT_EQ(takeHooks(), (Lines{"sendPromotion", "roomLogOut", "submitPushDeviceToken",
                                  "restoreTransactionObserver", "createRoomObject", "ConnectMps"}));
    home.loop.advance(M::kFollowUpMs - 1);
    EXPECT_TRUE(fake.calls().empty());
    home.loop.advance(1);
    home.loop.runUntilIdle();
    EXPECT_EQ(fake.takeCalls(),
              (Lines{"GetStoreRoomList", "GetUserValue 10001", "GetUserInfo 10001"}));

    // The password is in the credential store and nowhere else in the home.
    home.defaults.synchronize();
    for (const std::string& path : {home.defaultsPath(), home.documentsFile("more_accountList")})
        EXPECT_EQ(home.fileText(path).find("pw-alice-1"), std::string::npos) << path;
    // The credentials file holds it enciphered only.
    EXPECT_EQ(home.credentials.get("alice"), "pw-alice-1");
    // The lookup just above shows the password is stored, so its absence from the raw file means
    // it is not there in plain text.
    EXPECT_EQ(home.fileText(home.credentialsPath()).find("pw-alice-1"), std::string::npos);
}

TEST_F(LoginTest, ASecondAnswerAfterSuccessIsIgnored) {
    LoggedIn();
    auto item = user();
    heard->take();
    // Neither a second success with another id nor a refusal may touch the user or reach the
    // delegate once a login has been answered with success.
    LoginReply(1, 20002);
    LoginReply(3, 20002, "again");
    EXPECT_EQ(user(), item);
    EXPECT_TRUE(heard->lines.empty());
}

TEST_F(LoginTest, RefusalEndsALiveRoomAndReportsThePreviousUsersId) {
    LoggedIn();
    heard->take();
    takeHooks();
    // Without a live room the refusal would have nothing to end, and LogOutRoom could not be
    // expected.
    roomLive = true;
    ASSERT_EQ(bridge->loginWithUserName(std::string("bob"), std::string("wrong")), M::kStarted);
    LoginReply(2, 0, "密码错误");
    // The reply carries id 0, yet the line shows 10001, the user logged in before bob's attempt.
    EXPECT_EQ(heard->take(), (Lines{"OnLoginWithType 2 10001 密码错误"}));
    EXPECT_EQ(takeHooks().back(), "LogOutRoom");
    EXPECT_FALSE(bridge->isLogin);
}

TEST_F(LoginTest, SwitchCarriesTheRoomOverAndReconnectsIt) {
    LoggedIn();
    auto first = user();
    auto room = std::make_shared<LRCurrentRoomItem>();
    // User 555 is put into the room so that the clearing at the switch can be seen; the check
    // after adding proves he was there.
    auto other = std::make_shared<LRUserItem>();
    other->ID.set(555);
    room->addUserItem(other);
    ASSERT_TRUE(room->isExistUser(555));
    first->currentRoomItem.set(room);
    // Set on the old user so that finding it true on the new one shows it was carried over.
    first->roomListLoaded.set(true);
    roomLive = true;
    takeHooks();
    ASSERT_EQ(bridge->switchAccountWithUserName(std::string("bob"), std::string("pw-bob-2")),
              M::kStarted);
    LoginReply(1, 20002);
    auto second = user();
    ASSERT_NE(second, first);
    // The room is the same object, handed from the first user to the second, not a copy.
    EXPECT_EQ(second->currentRoomItem.get(), room);
    EXPECT_FALSE(room->isExistUser(555));  // the room's user data is cleared for the new user
    EXPECT_TRUE(second->roomListLoaded.get());
    const Lines h = takeHooks();
    EXPECT_NE(std::find(h.begin(), h.end(), "reConnectionRoom1"), h.end());
    EXPECT_TRUE(bridge->isSwitchAccount);
}

TEST_F(LoginTest, LogOutSendsTheStatusThenStopsTheKernel) {
    LoggedIn();
    fake.takeCalls();
    bridge->logOut();
    // The order matters: the status has to go out while the kernel is still running, before Logout
    // stops it.
    EXPECT_EQ(fake.takeCalls(), (Lines{"ChangeStatus 1 0", "Logout"}));
    EXPECT_FALSE(bridge->isLogin);
    // Nothing pending survives the log-out.
    home.loop.advance(60000);
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(LoginTest, CancelLoginDropsTheGuard) {
    ASSERT_EQ(bridge->loginWithUserName(std::string("alice"), std::string("pw-alice-1")),
              M::kStarted);
    bridge->cancelLogin();
    // Twice the guard time passes without a line, so cancelling is silent and no time-out is
    // reported later.
    home.loop.advance(M::kLoginGuardMs * 2);
    EXPECT_TRUE(heard->lines.empty());
}

TEST_F(LoginTest, RepliesAfterTheBridgeIsGoneAreDropped) {
    ASSERT_EQ(bridge->loginWithUserName(std::string("alice"), std::string("pw-alice-1")),
              M::kStarted);
    // The bridge goes away with a login pending, so both the reply and the guard would find it
    // gone.
    bridge.reset();
    // Read before delivering: the reply comes from the fake's own thread, and a count taken
    // afterwards might already include it, so the wait would never end well.
    const size_t before = fake.announced();
    fake.deliver([](IOBaseProcess& p) { p.OnLoginRet(1, 10001, "", 0); });
    ASSERT_TRUE(rctest::waitUntil([&] { return fake.announced() > before; }));
    // Draining the loop makes sense only after the wait, when the reply has been announced; the
    // clock then passes the guard's deadline too.
    home.loop.runUntilIdle();
    home.loop.advance(M::kLoginGuardMs);
    EXPECT_TRUE(heard->lines.empty());
    EXPECT_FALSE(hub->currentUserItem());
}

}  // namespace
}  // namespace accounttest
