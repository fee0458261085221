// The hooks the composition root connects, end to end against the stand-ins:
// each test shows one connection that the managers need from around them.
#include <algorithm>
#include <thread>

#include "model/items/ItemEnvironment.h"
#include "services/stats/LRPromotionManager.h"
#include "tests/app/shell/CompositionFixture.h"

namespace shelltest {
namespace {

class Wiring : public CompositionFixture {};

bool hasQuery(const ls::web::LoggedRequest& r, const std::string& text) {
    return r.rawQuery.find(text) != std::string::npos;
}

TEST_F(Wiring, StatisticsReportAtLaunchAndAtLogOut) {
    // The first launch stores the setup date and reports the installation.
    hub().didFinishLaunching();
    ASSERT_TRUE(runUntil([&] { return requestsOf("/interface/clientlog/e.gig") == 1; }));
    const auto install = web.requests("/interface/clientlog/e.gig").front();
    EXPECT_TRUE(hasQuery(install, "install")) << install.rawQuery;

    // A new account's stay in a room is reported when it logs out.
    logIn("newcomer", /*isNew=*/1);
    enterLocalRoom();
    app.advance(95);
    composition->room().LogOutRoom();
    hub().logOutCurrentUser();
    ASSERT_TRUE(runUntil([&] { return requestsOf("/extend.php") >= 1; }));
    const auto online = web.requests("/extend.php").front();
    const auto ontime = online.value("ontime");
    ASSERT_TRUE(ontime);
    EXPECT_GE(std::stoi(*ontime), 95);
    EXPECT_EQ(online.value("userid"), "10001");
    EXPECT_EQ(online.signatureOk, true);
}

// A room left hands the heap's free pages back once, when the room's screen
// and media session are gone; a log-out of the room outside one adds none.
TEST_F(Wiring, LeavingARoomReleasesFreeMemoryOnceAfterward) {
    logIn();
    enterLocalRoom();
    app.advance(5);
    EXPECT_EQ(memoryReleases.load(), 0) << "not on the way into the room";
    composition->room().LogOutRoom();
    app.advance(1.9);
    EXPECT_EQ(memoryReleases.load(), 0) << "the room's memory may not be free yet";
    composition->room().LogOutRoom();
    app.advance(0.2);
    EXPECT_EQ(memoryReleases.load(), 1);
    app.advance(30);
    EXPECT_EQ(memoryReleases.load(), 1);
    enterLocalRoom();
    app.advance(5);
    composition->room().LogOutRoom();
    app.advance(2.1);
    EXPECT_EQ(memoryReleases.load(), 2) << "each stay's leaving";
}

TEST_F(Wiring, NoRequestWithoutTheNetworkAndTheRetryStops) {
    const std::string list = "/fcgi-bin/get_listinfo.fcgi";
    // The category tree fails once: it is asked again 5 s later.
    ls::web::Answer broken;
    broken.abort = true;
    web.script(list, broken);
    hub().getRoomThemeList();
    ASSERT_TRUE(runUntil([&] { return requestsOf(list) == 1 && hub().requestCount() == 0; }));
    // The network goes away before the retry: nothing goes out, and nothing
    // is tried again.
    setNetwork(false);
    app.advance(5.0);
    app.advance(30.0);
    EXPECT_EQ(requestsOf(list), 1u);
    EXPECT_EQ(hub().requestCount(), 0u);
    // Every manager asks the same network service.
    EXPECT_FALSE(hub().loginRoomWithID(kLocalRoom));
    auto item = std::make_shared<LRRoomItem>();
    item->initWithRoomID(kLocalRoom, std::string("local room"));
    EXPECT_FALSE(composition->room().loginRoom(item));
    EXPECT_EQ(bridge().loginWithUserName(std::string("alice"), std::string("pw")),
              LROMGWebClientManager::kNoNetwork);
    hub().getRoomThemeList();
    app.advance(1.0);
    EXPECT_EQ(requestsOf(list), 1u);
    // Back: the next ask goes out.
    setNetwork(true);
    web.clearScripts();
    hub().getRoomThemeList();
    EXPECT_TRUE(runUntil([&] { return requestsOf(list) == 2; }));
}

TEST_F(Wiring, OutsideLoginsAreClearedAtLogOut) {
    logIn();
    credentials.set(LROMGWebClientManager::kSavedAccessHTTPBody, "oauth_token=tw-secret");
    credentials.set(LROMGWebClientManager::kAuthData, "{\"AccessTokenKey\":\"mb-secret\"}");
    hub().logOutCurrentUser();
    app.runUntilIdle();
    EXPECT_FALSE(credentials.get(LROMGWebClientManager::kSavedAccessHTTPBody));
    EXPECT_FALSE(credentials.get(LROMGWebClientManager::kAuthData));
    EXPECT_FALSE(bridge().isLogin);
}

TEST_F(Wiring, PushTokenIsSubmittedAfterLogin) {
    hub().saveDeviceToken(std::string("a1b2c3d4e5f60718"));
    logIn();
    const std::string path = "/sendjpoint/www/interface/token.api.php";
    ASSERT_TRUE(runUntil([&] { return requestsOf(path) == 1; }));
    const auto r = web.requests(path).front();
    EXPECT_EQ(r.value("token"), "a1b2c3d4e5f60718");
    EXPECT_EQ(r.value("user_id"), "10001");
    EXPECT_EQ(r.value("pid"), "19");
}

TEST_F(Wiring, TheIspIsAnsweredBeforeTheMediaJoins) {
    const std::string isp = "/cgi-bin/query_isp.fcgi";
    ls::web::Answer held;
    held.hold = true;
    held.body = "isp_nu=3";
    web.script(isp, held);
    logIn();
    enterLocalRoom();
    ASSERT_TRUE(runUntil([&] { return web.held(isp) == 1; })) << "no ISP request";
    auto joined = [] {
        for (const auto& line : mediatest::fakeEngine().take())
            if (line.rfind("ConnAvsMediaServer", 0) == 0) return true;
        return false;
    };
    // The room's media servers are known, but the join waits for the ISP.
    app.advance(2.0);
    EXPECT_FALSE(joined());
    EXPECT_FALSE(hub().isGetNerWorkType);
    web.release(isp);
    std::vector<std::string> calls;
    ASSERT_TRUE(runUntil([&] {
        for (auto& l : mediatest::fakeEngine().take()) calls.push_back(l);
        return std::any_of(calls.begin(), calls.end(), [](const std::string& l) {
            return l.rfind("ConnAvsMediaServer", 0) == 0;
        });
    }));
    EXPECT_TRUE(hub().isGetNerWorkType);
    EXPECT_EQ(hub().networkType, 3);
    EXPECT_EQ(requestsOf(isp), 1u);
}

TEST_F(Wiring, RecommendedRoomsAreKeptAcrossLogin) {
    // A guest at launch, with the hall's recommended rooms.
    EXPECT_EQ(bridge().loginWithSaveUser(), LROMGWebClientManager::kStarted);
    ASSERT_TRUE(runUntil([&] { return hub().currentUserItem() != nullptr; }));
    hub().getRecommentRoomList();
    ASSERT_TRUE(runUntil([&] {
        auto u = hub().currentUserItem();
        return u && !u->recommentRoomList().empty();
    }));
    const auto guest = hub().currentUserItem();
    const auto rooms = guest->recommentRoomList();
    // Signing in makes a new current user, who keeps them.
    logIn();
    auto user = hub().currentUserItem();
    ASSERT_NE(user, guest);
    EXPECT_EQ(user->recommentRoomList(), rooms);
    // So the hall does not ask again.
    const size_t asked = requestsOf("/xml/recommend_hall_19.json");
    hub().getRecommentRoomList();
    app.advance(1.0);
    EXPECT_EQ(requestsOf("/xml/recommend_hall_19.json"), asked);
}

TEST_F(Wiring, TheItemsAnnouncementsArriveOnTheNextLoopTurn) {
    auto env = model::itemEnvironment();
    env->OnRoomListRefresh(5);
    std::thread other([&] { env->OnUpdateRoomDynamicInfoView(6); });
    other.join();
    EXPECT_TRUE(screen->lines.empty());
    // The screen in front when the turn comes hears them.
    auto later = std::make_shared<HubScreen>();
    hub().setDelegate(later);
    app.runUntilIdle();
    EXPECT_TRUE(screen->lines.empty());
    EXPECT_EQ(later->lines,
              (std::vector<std::string>{"OnRoomListRefresh 5", "OnUpdateRoomDynamicInfoView 6"}));
    // The items reach the hub's logged-in user through the same environment.
    EXPECT_EQ(env->currentUserID(), std::nullopt);
    logIn();
    EXPECT_EQ(env->currentUserID(), 10001);
}

}  // namespace
}  // namespace shelltest
