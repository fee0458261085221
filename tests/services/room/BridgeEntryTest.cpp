// Binding the kernel, entering a room (address, password, login guard and
// retries), leaving it and getting back in, on the manual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/web/LRWebClientManager.h"
#include "tests/services/room/BridgeFixture.h"

namespace rctest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The line the recording kernel writes for a login: room id, address, port, password in brackets
// and device identifier. Empty brackets are a login without a password.
const std::string kLogin = "LoginRoom 7 127.0.0.1 4100 [] 02:00:00:00:00:01";
// The time-out shares code 2 with a wrong password and differs from it by its text alone, whereas
// no network has a code of its own, 1001.
const std::string kOverTime = "OnLoginRoomFailed 2 [连接服务器超时，请您稍后重新尝试！]";
const std::string kNoNetwork = "OnLoginRoomFailed 1001 [无法连接网络，请配置您的网络重新尝试！]";
const std::string kLost = "OnExceptionInfo [与房间失去连接，稍后重连！] 0";

using BridgeBinding = BridgeFixture;
using BridgeEntry = BridgeFixture;
using BridgeReconnection = BridgeFixture;

// The phone number 0x10005 is 65541. Its low 16 bits are 5, the last field of SetUserInfo. The
// exact list also fixes the order: the process first, then the four interfaces, then the client,
// and the user last.
TEST_F(BridgeBinding, BindsTheKernelWithTheClientAndTheUser) {
    user->setPhoneNum(0x10005);  // cut to 16 bits
    bridge->createRoomObject();
    EXPECT_THAT(kernel.calls(),
                ElementsAre("SetProcess", "QueryKernel 100", "QueryKernel 200", "QueryKernel 300",
                            "QueryKernel 400", "SetClientInfo 2.41.390 0 19",
                            "SetUserInfo 1234567 bob pw 5"));
    // Every account login binds again; the kernel is made once.
    kernel.clearCalls();
    user->setName(std::string("bobby"));
    bridge->createRoomObject();
    EXPECT_EQ(kernelsMade, 1);
    // The calls were cleared before, so this one was made by the second createRoomObject: the
    // process is bound anew although the kernel is the old one.
    EXPECT_EQ(kernel.count("SetProcess"), 1u);
    EXPECT_EQ(kernel.calls().back(), "SetUserInfo 1234567 bobby pw 5");
}

// Nothing has called createRoomObject here, so there is no kernel to talk to. The change of
// profile tells the caller so by false, and the other two stay silent.
TEST_F(BridgeBinding, UnboundCommandsDoNothing) {
    EXPECT_FALSE(bridge->modifyUserInfoWithType(1, "nick"));
    bridge->ConnectMps();
    bridge->setUserInfo();
    EXPECT_THAT(kernel.calls(), IsEmpty());
}

// The type goes before the value with a colon, so type 1 with a name becomes "1:新名". Type 2
// returns true although nothing reaches the kernel, so true does not mean that something was sent.
TEST_F(BridgeBinding, ProfileChangesAndThePushConnection) {
    bridge->createRoomObject();
    kernel.clearCalls();
    EXPECT_TRUE(bridge->modifyUserInfoWithType(1, "新名"));
    EXPECT_TRUE(bridge->modifyUserInfoWithType(0, "12"));
    EXPECT_TRUE(bridge->modifyUserInfoWithType(2, "ignored"));
    // The client type is set before the connection is opened, and the list below holds the two in
    // that order.
    bridge->ConnectMps();
    bridge->closeConnectMPS();
    EXPECT_THAT(kernel.calls(),
                ElementsAre("ChangeUserInfo 1 1:新名", "ChangeUserInfo 1 0:12", "SetClientType 33",
                            "Connect push.example 5000", "Close"));
}

// The two refusals stop at different points. Without network the hub is not even asked; in the
// second case it is asked for room 5 and declines. In both cases loginRoom returns false, and no
// room is left marked as the one to enter.
TEST_F(BridgeEntry, RefusedWithoutNetworkOrWhenTheHubStartsNothing) {
    bridge->createRoomObject();
    auto room = std::make_shared<LRRoomItem>();
    room->ID.set(5);
    network = false;
    EXPECT_FALSE(bridge->loginRoom(room));
    EXPECT_THAT(addressRequests, IsEmpty());
    network = true;
    hubAccepts = false;
    EXPECT_FALSE(bridge->loginRoom(room));
    EXPECT_THAT(addressRequests, ElementsAre(5));
    EXPECT_EQ(bridge->willEnterRoom(), nullptr);
}

TEST_F(BridgeEntry, AnUnlockedRoomLogsInUnderTheGuardAndEnters) {
    startEntry();
    EXPECT_THAT(addressRequests, ElementsAre(kRoomId));
    EXPECT_EQ(bridge->willEnterRoom()->ID.get(), kRoomId);
    EXPECT_EQ(kernel.calls().back(), kLogin);
    // The login has been sent, but the room counts as entered from the kernel's success on.
    EXPECT_FALSE(bridge->isSuc());
    // Cleared so that the list further down holds just what the success sets off.
    hooks.clear();
    loginSucceeds();
    EXPECT_TRUE(bridge->isSuc());
    EXPECT_THAT(delegate->lines, ElementsAre("OnLoginRoomSucc"));
    EXPECT_EQ(delegate->offMain, 0);
    auto room = user->currentRoomItem.get();
    // The details that come with the success are written into the current room, which the screen
    // can then read.
    EXPECT_EQ(room->token.get(), 77);
    EXPECT_EQ(room->state.get(), 3);
    EXPECT_EQ(room->property.get(), 9);
    EXPECT_EQ(room->topic.get(), std::optional<std::string>("topic"));
    EXPECT_EQ(room->salutatory.get(), std::optional<std::string>("welcome"));
    EXPECT_TRUE(user->isRecentRoomWithRoomID(kRoomId));
    // The room is marked as entered before the media connection is opened. Both calls get the same
    // "net".
    EXPECT_THAT(hooks, ElementsAre("setIsEnterRoom 1 net", "openAvsMedia net"));
    // The guard was cancelled; the gift catalogue follows 2 s later.
    home.loop.advance(1999);
    EXPECT_EQ(hooks.size(), 2u);
    home.loop.advance(1);
    EXPECT_EQ(hooks.back(), "requestGiftList");
    // A guard still running would have timed out at 3 s and logged in again at 4 s, so a single
    // login after this wait shows that it was stopped.
    home.loop.advance(20000);
    EXPECT_EQ(logins(), 1u);
    EXPECT_THAT(delegate->lines, ElementsAre("OnLoginRoomSucc"));
}

// The login is tried four times: each 3 s time-out is followed by a retry
// 1 s later, and the fourth time-out is reported.
TEST_F(BridgeEntry, FourTimeOutsThenTheFailureAndALateSuccessStillEnters) {
    startEntry();
    // Each try takes 3000 ms of waiting and 1000 ms of pause, so the logins fall at 0, 4000, 8000
    // and 12000 and the time-outs at 3000, 7000, 11000 and 15000.
    const int64_t loginAt[] = {0, 4000, 8000, 12000};
    int64_t now = 0;
    for (int i = 0; i < 4; ++i) {
        // From the second round on this is 1001 ms: the last millisecond before the time-out and
        // the 1 s pause after it, for example from 2999 to 4000.
        home.loop.advance(loginAt[i] - now);
        now = loginAt[i];
        EXPECT_EQ(logins(), static_cast<size_t>(i + 1)) << "at " << now;
        home.loop.advance(2999);
        now += 2999;
        EXPECT_EQ(logins(), static_cast<size_t>(i + 1)) << "at " << now;
        EXPECT_THAT(delegate->lines, IsEmpty());
    }
    // Counts the retries without the first login, so 3 stands for four logins.
    EXPECT_EQ(bridge->loginNumLimit(), 3);
    home.loop.advance(1);  // 15000: the fourth time-out
    EXPECT_THAT(delegate->lines, ElementsAre(kOverTime));
    home.loop.advance(60000);
    EXPECT_EQ(logins(), 4u);
    EXPECT_EQ(kernel.count("LogoutRoom 7"), 4u);  // each try starts clean
    // The kernel may still answer after the failure was reported. The bridge then enters the room,
    // so a screen has to cope with a success behind a failure.
    loginSucceeds();
    EXPECT_TRUE(bridge->isSuc());
    EXPECT_THAT(delegate->lines, ElementsAre(kOverTime, "OnLoginRoomSucc"));
}

// The second login goes out at 4000 and times out at 7000. With the network gone the failure comes
// right at that time-out, without the 1 s pause and with tries left.
TEST_F(BridgeEntry, NoNetworkWhenARetryIsDueFails1001) {
    startEntry();
    home.loop.advance(3000);
    home.loop.advance(1000);
    EXPECT_EQ(logins(), 2u);
    network = false;
    home.loop.advance(3000);
    EXPECT_THAT(delegate->lines, ElementsAre(kNoNetwork));
    home.loop.advance(10000);
    EXPECT_EQ(logins(), 2u);
}

struct RefusalCase {
    const char* name;
    int code;
    // May be null. The delegate then gets no text, which the recorder writes as nil without
    // brackets.
    const char* reason;
    std::string expected;
};

class BridgeRefusal : public BridgeFixture, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal during the retries stops them and is reported at once.
TEST_P(BridgeRefusal, IsReportedWithItsCodeAndStopsTheRetries) {
    startEntry();
    home.loop.advance(4000);  // one time-out, the second try
    ASSERT_EQ(logins(), 2u);
    loginFails(GetParam().code, GetParam().reason);
    EXPECT_THAT(delegate->lines, ElementsAre(GetParam().expected));
    EXPECT_FALSE(bridge->isSuc());
    // Long enough for all the tries that were left, had the refusal not ended them.
    home.loop.advance(30000);
    EXPECT_EQ(logins(), 2u);
    EXPECT_EQ(delegate->lines.size(), 1u);
}

// Code 3 is the one whose text the bridge replaces: the kernel's "x" is dropped for the sentence
// about the full room. With the other codes the kernel's reason goes through as it is, and a
// missing one is not filled in either.
INSTANTIATE_TEST_SUITE_P(
    Codes, BridgeRefusal,
    ::testing::Values(RefusalCase{"WrongPassword", 2, "密码错误", "OnLoginRoomFailed 2 [密码错误]"},
                      RefusalCase{"Full", 3, "x",
                                  "OnLoginRoomFailed 3 "
                                  "[人数已满，无法进入该房间，开通Brivel或贵族可以优先进入房间！]"},
                      RefusalCase{"Result4", 4, "closed", "OnLoginRoomFailed 4 [closed]"},
                      RefusalCase{"Other", 1, "banned", "OnLoginRoomFailed 1 [banned]"},
                      RefusalCase{"NoText", 2, nullptr, "OnLoginRoomFailed 2 nil"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first three failures each ask again at once, without a timer, which makes four requests with
// the one from startEntry. The fourth failure asks no more and passes its own text on under code
// 2.
TEST_F(BridgeEntry, TheAddressIsAskedForFourTimesThenReported) {
    startEntry();  // the first request
    ASSERT_EQ(addressRequests.size(), 1u);
    for (int i = 0; i < 3; ++i) bridge->onGetRoomLoginInfoFailed("no address");
    EXPECT_EQ(addressRequests.size(), 4u);
    EXPECT_THAT(delegate->lines, IsEmpty());
    bridge->onGetRoomLoginInfoFailed("no address");
    EXPECT_EQ(addressRequests.size(), 4u);
    EXPECT_THAT(delegate->lines, ElementsAre("OnLoginRoomFailed 2 [no address]"));
}

// A retry that the hub declines ends the entry at once, though more tries were left. It is
// reported as no network, not with the text of the failed request.
TEST_F(BridgeEntry, AnAddressRetryRefusedByTheHubFails1001) {
    startEntry();
    hubAccepts = false;
    bridge->onGetRoomLoginInfoFailed("no address");
    EXPECT_THAT(delegate->lines, ElementsAre(kNoNetwork));
}

TEST_F(BridgeEntry, ALockedRoomWaitsForItsPassword) {
    startEntry(/*locked=*/true);
    EXPECT_THAT(delegate->lines, ElementsAre("OnNeedInputRoomPassword"));
    // No guard runs while the user is typing: after a minute there is neither a login nor a
    // time-out. The login starts with enterRoomWithPassword.
    home.loop.advance(60000);
    EXPECT_EQ(logins(), 0u);
    bridge->enterRoomWithPassword("开门");
    EXPECT_EQ(kernel.calls().back(), "LoginRoom 7 127.0.0.1 4100 [开门] 02:00:00:00:00:01");
    loginFails(2, "wrong");
    EXPECT_THAT(delegate->lines,
                ElementsAre("OnNeedInputRoomPassword", "OnLoginRoomFailed 2 [wrong]"));
}

// The steps of startEntry are written out here, because the network has to go between the accepted
// request and the hub's answer.
TEST_F(BridgeEntry, NoNetworkWhenTheLoginIsToStartFails1001) {
    bridge->createRoomObject();
    auto room = std::make_shared<LRRoomItem>();
    room->ID.set(kRoomId);
    ASSERT_TRUE(bridge->loginRoom(room));
    bridge->setDelegate(delegate);
    network = false;
    hubAnswers();
    EXPECT_THAT(delegate->lines, ElementsAre(kNoNetwork));
    EXPECT_EQ(logins(), 0u);
}

TEST_F(BridgeEntry, ASecondEntryLeavesTheFirstRoom) {
    startEntry();
    loginSucceeds();
    auto other = std::make_shared<LRRoomItem>();
    other->ID.set(9);
    // Cleared after the first room was entered, so the one call left is the logout that
    // loginRoom(other) makes for room 7.
    kernel.clearCalls();
    ASSERT_TRUE(bridge->loginRoom(other));
    EXPECT_THAT(kernel.calls(), ElementsAre("LogoutRoom 7"));
    EXPECT_FALSE(bridge->isSuc());
    // The old screen must not hear about the new room. The new screen therefore sets itself after
    // loginRoom, not before.
    EXPECT_EQ(bridge->delegate(), nullptr);
    EXPECT_EQ(user->currentRoomItem.get()->ID.get(), 9);
}

TEST_F(BridgeEntry, AfterLeavingLateCallbacksReachNoScreenAndEnterNothing) {
    startEntry();
    loginSucceeds();
    kernel.clearCalls();
    bridge->LogOutRoom();
    EXPECT_THAT(kernel.calls(), ElementsAre("LogoutRoom 7"));
    EXPECT_EQ(bridge->delegate(), nullptr);
    EXPECT_EQ(bridge->willEnterRoom(), nullptr);
    EXPECT_EQ(user->currentRoomItem.get(), nullptr);
    // The success had started the 2 s timer for the gift catalogue, and no time has passed since.
    // Leaving has to stop it along with the timers of the login.
    EXPECT_EQ(home.loop.pendingTimers(), 0u);
    // The kernel may still deliver what was on its way. Without a room to enter, neither the loss
    // nor the refusal may start a login, and the fixture's delegate, which still exists, must hear
    // nothing more.
    connectionLost();
    loginFails(2, "late");
    home.loop.advance(60000);
    EXPECT_EQ(logins(), 0u);
    EXPECT_THAT(delegate->lines, ElementsAre("OnLoginRoomSucc"));
}

// Before the success there is no room to lose, so the 5 s wait, the notice and the message about
// the loss are all left out, and the second login goes out without the clock moving.
TEST_F(BridgeEntry, ALostConnectionDuringTheLoginLogsInAgainAtOnce) {
    startEntry();
    connectionLost();
    EXPECT_EQ(logins(), 2u);
    EXPECT_EQ(lostNotices, 0);
    EXPECT_THAT(delegate->lines, IsEmpty());
}

TEST_F(BridgeReconnection, ALostRoomIsEnteredAgainFiveSecondsLater) {
    // A guest's loss also calls the hook for the guest logout, which is looked for below.
    user->isGuest.set(true);
    startEntry();
    loginSucceeds();
    kernel.clearCalls();
    // One user in the list makes it visible that the loss empties it.
    user->currentRoomItem.get()->addUserItem(std::make_shared<LRUserItem>());
    connectionLost();
    EXPECT_FALSE(bridge->isSuc());
    // The screen first hears of the loss and then refreshes its list, which is empty by then.
    EXPECT_THAT(delegate->lines, ElementsAre("OnLoginRoomSucc", kLost, "OnUserListRefresh"));
    EXPECT_EQ(lostNotices, 2);  // the lost connection, then the reconnection
    EXPECT_EQ(userNumChanges, 1);
    EXPECT_TRUE(user->currentRoomItem.get()->userList().empty());
    EXPECT_THAT(hooks, ::testing::Contains("ROOM_GUEST_USER_SQUEEZE_LOGOUT 1234567"));
    // The old room is left at once and not when the new login starts. The calls were cleared after
    // the entry, which is why the counts of logins below start from 0.
    EXPECT_THAT(kernel.calls(), ElementsAre("LogoutRoom 7"));
    home.loop.advance(4999);
    EXPECT_EQ(logins(), 0u);
    home.loop.advance(1);
    EXPECT_EQ(logins(), 1u);
    loginSucceeds();
    EXPECT_TRUE(bridge->isSuc());
    EXPECT_EQ(delegate->lines.back(), "OnLoginRoomSucc");
}

// Each due time without network posts one notice and sets the next 5 s, here ten times, so the two
// notices of the loss become 12. The four tries of the normal login do not apply to this wait.
TEST_F(BridgeReconnection, WithoutNetworkItWaitsWithoutLimit) {
    startEntry();
    loginSucceeds();
    network = false;
    connectionLost();
    for (int i = 0; i < 10; ++i) home.loop.advance(5000);
    EXPECT_EQ(logins(), 1u);
    EXPECT_EQ(lostNotices, 2 + 10);
    network = true;
    home.loop.advance(5000);  // rescheduled once more with the network back
    home.loop.advance(5000);
    EXPECT_EQ(logins(), 2u);
    // Still the refresh from the loss, so the waiting did not report a failure to the screen.
    EXPECT_EQ(delegate->lines.back(), "OnUserListRefresh");
}

// The argument is in seconds: 1.0 brings the login after 1000 ms. The list is refreshed as after a
// loss, but the message and the notices are left out, since no connection was lost.
TEST_F(BridgeReconnection, AccountReloginGetsBackInWithoutTheNotice) {
    startEntry();
    loginSucceeds();
    bridge->reConnectionRoom1(1.0);
    home.loop.runUntilIdle();
    EXPECT_EQ(lostNotices, 0);
    EXPECT_THAT(delegate->lines, ElementsAre("OnLoginRoomSucc", "OnUserListRefresh"));
    home.loop.advance(1000);
    EXPECT_EQ(logins(), 2u);
}

// Once the room is entered, a refusal is treated like a lost connection: the screen gets the
// message of the loss and not "again", and the next login comes 5 s later.
TEST_F(BridgeReconnection, ARefusalWhileInTheRoomIsNotReported) {
    startEntry();
    loginSucceeds();
    loginFails(2, "again");
    EXPECT_THAT(delegate->lines, ElementsAre("OnLoginRoomSucc", kLost, "OnUserListRefresh"));
    home.loop.advance(5000);
    EXPECT_EQ(logins(), 2u);
}

// The process's media bridge hands its round-trip times and mic losses to the
// process's room bridge, which tells its screen.
class MeasurementsDelegate : public services::room::LRRoomWebClientDelegate {
  public:
    void OnCalcTRR(std::shared_ptr<LRAVSInfoItem> server) override { timed.push_back(server); }
    void OnNetworkLostRateWithMicIndex(int micIndex) override { lossy.push_back(micIndex); }
    std::vector<std::shared_ptr<LRAVSInfoItem>> timed;
    std::vector<int> lossy;
};

// This runs on the bridges and the hub that the whole process shares, and on the process's main
// loop, not on the fixture's manual one.
TEST(ProcessBridges, MediaMeasurementsReachTheRoomBridgesScreen) {
    using Media = services::media::LRMediaWebclientManger;
    auto& room = services::room::LRRoomWebClientManager::defaultWebClient();
    auto screen = std::make_shared<MeasurementsDelegate>();
    room.setDelegate(screen);
    auto user = std::make_shared<LRCurrentUserItem>();
    auto current = std::make_shared<LRCurrentRoomItem>();
    auto server = std::make_shared<LRAVSInfoItem>();
    // Address and port are the ones given to OnCalcTRR below. By them the measurement finds its
    // server in the current room.
    server->initWithNameIpString(std::string("电信"), "10.1.2.3", 7010);
    current->setAvsInfoList({server});
    for (int i = 0; i < 4; ++i) {
        auto mic = std::make_shared<LRMicInfoItem>();
        mic->initWithMicIndex(i, true, 0, 0, 0, 0);
        current->addMicInfoItem(mic);
    }
    auto speaker = std::make_shared<LRUserItem>();
    speaker->ID.set(600);
    // The way from a channel to a mic: the loss comes in for channel 303, the speaker whose audio
    // item has mulChannelID 303 is looked up, and its mic index 3 is reported. The loop above has
    // made mics 0 to 3, so index 3 exists.
    speaker->micIndex.set(3);
    auto audio = std::make_shared<LRAvsAudioInfoItem>();
    audio->mulChannelID.set(303);
    speaker->audioInfoItem.set(audio);
    speaker->videoInfoItem.set(std::make_shared<LRAvsVideoInfoItem>());
    current->addSpeakerItem(speaker);
    user->currentRoomItem.set(current);
    auto& hub = services::web::LRWebClientManager::defaultWebClient();
    hub.setCurrentUserItem(user);
    Media::defaultWebClient()->OnCalcTRR(15, "10.1.2.3", 7010);
    STRU_CHANNEL_NET_STATE state{};
    state.channelId = 303;
    state.smoothedPeerLoss = 0.3f;
    for (int i = 0; i < 2; ++i)  // the second sample makes a loss rate
        Media::avsMediaMsgBus(Media::defaultWebClient().get(), kAvsChannelNetState, &state);
    // The measurements are passed on through the main loop, so it has to run before the checks.
    platform::RunLoop::main().runUntilIdle();
    // The shared objects outlive this test. Both are reset before the first ASSERT, so that a
    // failure cannot leave this user or screen to a later test.
    hub.setCurrentUserItem(nullptr);
    room.setDelegate({});
    ASSERT_EQ(screen->timed.size(), 1u);
    // Compares pointers: the screen gets the very item from the room's list, not a copy of it.
    EXPECT_EQ(screen->timed[0], server);
    // Two samples lead to one report, as the first has nothing before it to be measured against.
    EXPECT_EQ(screen->lossy, std::vector<int>{3});
}

}  // namespace
}  // namespace rctest
