// The one road into a room: its refusals (as tips on the screen in front,
// without a call to the room manager) and its start (the full load view, the
// mic index, the asking screen as the room manager's delegate).
#include "tests/app/router/RouterFixture.h"

namespace routertest {
namespace {

// A table drives loginRoomWithRoomItem through its refusals and its start, checking the answer,
// what is shown on which screen, and the exact calls to the environment. The fake manager only
// says whether a login starts and never reports how it ended. The last two tests therefore call
// the success and failure callbacks on the hall stub by hand and check what becomes of the load
// view and the room screen.
enum class Shown { TextTip, PictureTip, LoadView };

// The asking screen and the showing screen are set apart because they can differ: without a login
// the tip goes to the hall even when the room screen asks. The answer and managerAsked differ too,
// when the manager is asked and cannot start.
struct EntryCase {
    const char* name;
    bool loggedIn;
    int64_t roomId;
    bool roomLoginStarts;
    bool fromRoomScreen;  // the room screen is on top and asks
    bool answer;
    bool onRoomScreen;  // where it shows: the room screen, else the hall
    Shown shown;
    const char* text;
    bool managerAsked;
};

// A missing login or a room id of 0 or below is refused before the manager is asked, with a text
// tip. When the manager itself cannot start, the tip has a picture and the loginRoom call stays on
// record.
const EntryCase kEntryCases[] = {
    {"NotLoggedInTipsOnTheHall", false, 10001, true, false, false, false, Shown::TextTip,
     "数据正在请求中，请稍后", false},
    {"NotLoggedInTipsOnTheHallEvenUnderTheRoom", false, 10001, true, true, false, false,
     Shown::TextTip, "数据正在请求中，请稍后", false},
    {"RoomZeroDoesNotExist", true, 0, true, false, false, false, Shown::TextTip,
     "手机端目前不存在此房间，请您尝试其它房间！", false},
    {"NegativeRoomTipsOnTheRoomScreen", true, -5, true, true, false, true, Shown::TextTip,
     "手机端目前不存在此房间，请您尝试其它房间！", false},
    {"NoNetworkTipsWithThePicture", true, 10001, false, false, false, false, Shown::PictureTip,
     "无法连接网络，请配置您的网络重新尝试！", true},
    {"NoNetworkFromTheRoomScreen", true, 10001, false, true, false, true, Shown::PictureTip,
     "无法连接网络，请配置您的网络重新尝试！", true},
    {"StartedFromTheHall", true, 10001, true, false, true, false, Shown::LoadView, "正在加载...",
     true},
    {"StartedFromTheRoomScreen", true, 20002, true, true, true, true, Shown::LoadView,
     "正在加载...", true},
};

class RoomEntry : public RouterFixture, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(RoomEntry, AnswersAndShows) {
    const EntryCase& c = GetParam();
    std::shared_ptr<LRBaseViewController> room;
    if (c.fromRoomScreen) {
        room = enterRoomScreen();
        ASSERT_TRUE(room);
    }
    // Set only after the room screen is entered, so that entering runs on the fixture's defaults.
    // The calls are cleared for the same reason: those made on entering are not part of the case.
    env->loggedIn = c.loggedIn;
    env->roomLoginStarts = c.roomLoginStarts;
    env->calls.clear();
    const auto asking = c.fromRoomScreen ? room : hall;
    // The last argument is the mic index, which has to come back as "setCurrentRoomMicIndex 2" in
    // the calls.
    EXPECT_EQ(router->loginRoomWithRoomItem(c.roomId, "夜猫子", asking, 2), c.answer);

    const auto shownOn = c.onRoomScreen ? room : hall;
    // Null when the hall asks, as no room screen was made then; hence the check before it is used
    // below.
    const auto other = c.onRoomScreen ? hall : room;
    switch (c.shown) {
        case Shown::TextTip:
            EXPECT_EQ(tipText(shownOn), c.text);
            break;
        case Shown::PictureTip:
            EXPECT_EQ(pictureTipText(shownOn), c.text);
            break;
        case Shown::LoadView: {
            auto cover = shownOn->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag);
            ASSERT_TRUE(cover);
            std::vector<std::string> texts;
            collectLabels(cover, texts);
            EXPECT_EQ(texts, std::vector<std::string>{c.text});
            // The box under the spinner carries the alpha.
            ASSERT_FALSE(cover->subviews().empty());
            EXPECT_DOUBLE_EQ(cover->subviews().front()->alpha(), 0.7);
            break;
        }
    }
    if (other) {
        EXPECT_EQ(tipText(other), "");
        EXPECT_FALSE(other->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    }

    // Built in the order the calls must come: the login, then the mic index, then the delegate. A
    // refusal for room 0 leaves it empty, a failed start leaves the login alone, and a started
    // login has all three.
    std::vector<std::string> expected;
    if (c.managerAsked) expected.push_back("loginRoom " + std::to_string(c.roomId) + " 夜猫子");
    if (c.answer) {
        expected.push_back("setCurrentRoomMicIndex 2");
        expected.push_back(std::string("setRoomDelegate ") + asking->className());
        // The recorded call holds only the class name, so this checks that the delegate is the
        // very screen that asked.
        EXPECT_EQ(env->roomDelegate.lock(), asking);
    }
    EXPECT_EQ(env->calls, expected);
}

// The row's name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RoomEntry, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RouterFixture, TheHallStubPushesTheRoomScreenOnTheLoginsSuccess) {
    ASSERT_TRUE(router->loginRoomWithRoomItem(10001, "local", hall, 1));
    auto road = std::dynamic_pointer_cast<LRStubRoadScreen>(hall);
    ASSERT_TRUE(road);
    // Stands for the manager's report of success, which the fake does not send.
    road->OnLoginRoomSucc();
    // Gives the push time to finish, as enterRoomScreen does.
    app.advance(1.0);
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    auto room = router->mainRoomViewController();
    ASSERT_TRUE(room);
    EXPECT_EQ(registry.screenIdOf(room.get()), LRScreenId::Room);
    // The room screen follows the room manager while it is in front.
    EXPECT_EQ(env->roomDelegate.lock(), room);
}

TEST_F(RouterFixture, AFailedRoomLoginTakesTheLoadViewAwayAndSaysWhy) {
    ASSERT_TRUE(router->loginRoomWithRoomItem(10001, "local", hall, 1));
    // The text passed beside the code 3 is what the tip must show. The loop is not run afterwards,
    // so the load view has to be gone and the tip in place when the callback returns.
    std::dynamic_pointer_cast<LRStubRoadScreen>(hall)->OnLoginRoomFailed(3,
                                                                         std::string("房间已满"));
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    EXPECT_EQ(tipText(hall), "房间已满");
    EXPECT_FALSE(router->mainRoomViewController());
}

}  // namespace
}  // namespace routertest
