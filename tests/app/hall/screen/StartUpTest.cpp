// The hall's frame and start-up: the first load's branches, the login
// results and their alert, the results of a room entry started here, and the
// background and foreground.
#include "tests/app/hall/screen/HallFixture.h"

namespace halltest {
namespace {

namespace L = hall::layout;

// ---- the start-up --------------------------------------------------------------------------

struct StartUpCase {
    // Becomes the suffix of the generated test name, so it has to be unique in the table and made
    // of letters, digits or underscores.
    const char* name;
    bool loggedOutByHand;
    // Written to the defaults under "UDID" before the launch; an empty string is how a row says
    // that no name is saved.
    const char* savedName;
    // Only zero against non-zero matters to the expectations: zero calls for the alert, anything
    // else for the version check and the word file.
    int network;
    // What comes up in front of the hall, and whether the saved login started.
    std::optional<LRScreenId> page;
    // True in just the rows whose page is nullopt: the start-up either shows a page or logs in,
    // not both.
    bool savedLogin;
};

class HallStartUp : public HallFixture, public ::testing::WithParamInterface<StartUpCase> {};

// A logout by hand outranks a saved name: the first row has "alice" and still gets the login page.
// The network does not change the choice, since "alice" with network 0 still starts the saved
// login.
const StartUpCase kStartUps[] = {
    {"LoggedOutByHandWithSavedName", true, "alice", 1, LRScreenId::Login, false},
    {"LoggedOutByHandWithoutName", true, "", 1, LRScreenId::Login, false},
    {"NoSavedName", false, "", 1, LRScreenId::LoginHome, false},
    {"SavedName", false, "alice", 1, std::nullopt, true},
    {"SavedNameWithoutNetwork", false, "alice", 0, std::nullopt, true},
    {"NoNameWithoutNetwork", false, "", 0, LRScreenId::LoginHome, false},
};

TEST_P(HallStartUp, ShowsThePageOrLogsInAndChecksTheVersionWithANetwork) {
    const auto& c = GetParam();
    // The environment and the saved name must be in place before launch(), because the first load
    // reads them while it runs and picks its branch once.
    baseEnv->loggedOutByHand = c.loggedOutByHand;
    baseEnv->network = c.network;
    home.defaults.setString("UDID", c.savedName);
    launch();

    EXPECT_EQ(presentedId(), c.page);
    // The whole router log is counted, not just the logins, so a stray router call fails the row
    // too.
    EXPECT_EQ(routerEnv->calls.size(), c.savedLogin ? 1u : 0u);
    if (c.savedLogin) {
        EXPECT_EQ(routerEnv->calls.front(), "loginWithSaveUser");
    }
    // The start-up's steps in their order; the version check and the word
    // file only with a network, the no-network alert without.
    Log expected{"reachability", "moveIllegalWordRxw"};
    if (c.network != 0) {
        expected.push_back("versionCheck NO");
        expected.push_back("getIllegalWordRXW");
    }
    // The hall's log can hold other calls as well. Only the start-up's steps are copied, in the
    // order they came, so the comparison checks their order without depending on what else was
    // logged. With network 1 the result is reachability, moveIllegalWordRxw, versionCheck NO,
    // getIllegalWordRXW.
    Log startUp;
    // The version check is matched by its prefix, so a call with another argument is kept and then
    // fails against "versionCheck NO" instead of being filtered away.
    for (const auto& call : hallEnv->calls)
        if (call == "reachability" || call == "moveIllegalWordRxw" ||
            call.rfind("versionCheck", 0) == 0 || call == "getIllegalWordRXW")
            startUp.push_back(call);
    EXPECT_EQ(startUp, expected);
    EXPECT_EQ(router->noNetWorkAlert1() != nullptr, c.network == 0);
    EXPECT_FALSE(hall->isFirstLoad());
}
INSTANTIATE_TEST_SUITE_P(Branches, HallStartUp, ::testing::ValuesIn(kStartUps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HallFixture, TheLoginPageHasNoBackButtonAndTheLoginHomeComesUpWithoutAnimation) {
    baseEnv->loggedOutByHand = true;
    launch();
    // The cast gives access to the request the page was made with, which is where the back
    // button's setting can be read.
    auto login = std::dynamic_pointer_cast<LRStubScreen>(presented());
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->request().showBackButton);
    // The login page has to be gone before the hall can present the next one, hence the dismissal
    // and the run until idle.
    hall->dismissViewController(false);
    app.runUntilIdle();

    // The login home: a navigation stack without a bar, presented at once
    // (no animation on current systems), the hall its parent.
    baseEnv->loggedOutByHand = false;
    // No logout by hand and no name is the table's LoginHome branch. It is reached through
    // logInAction() because the start-up itself runs only on the first load.
    home.defaults.setString("UDID", "");
    hall->logInAction();
    // What the hall presents is the navigation stack; presented() below gives the page inside it.
    auto stack = std::dynamic_pointer_cast<LRNavigationController>(hall->presentedViewController());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(stack->isNavigationBarHidden());
    // This local hides the fixture's member of the same name, so the defaults must be written
    // before this line.
    auto home = presented();
    ASSERT_TRUE(home);
    EXPECT_EQ(registry.screenIdOf(home.get()), LRScreenId::LoginHome);
    EXPECT_EQ(home->parentBaseViewController(), hall);
    // The clock has not been advanced since logInAction(), so a stack that already fills the
    // window shows that no animation was used.
    EXPECT_EQ(stack->view()->frame(), app.window()->bounds());
}

TEST_F(HallFixture, ASecondLoadRepeatsNoneOfTheStartUp) {
    launch();
    // Taken after the launch has settled, so the comparison below sees only what the second load
    // adds.
    const size_t calls = hallEnv->calls.size();
    hall->viewDidLoad();
    app.runUntilIdle();
    EXPECT_EQ(hallEnv->calls.size(), calls);
    // One call after two loads: a repeated saved login would make it two.
    EXPECT_EQ(routerEnv->calls.size(), 1u);
}

TEST_F(HallFixture, TheLayoutStandsBelowTheStatusBar) {
    launch();
    // Every region of the frame, 20 points down on system 7 and later.
    EXPECT_EQ(hall->view()->frame(), (ui::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(hall->videoListView()->frame(), (ui::Rect{194, 130, 500, 410}));
    // 618 + 150 = 768, so the anchor strip ends at the bottom edge of the view.
    EXPECT_EQ(hall->anthorListView()->frame(), (ui::Rect{0, 618, 1024, 150}));
    // Both arrows are centred on the video list's height: 130 + 410 / 2 = 335, less half of 65
    // gives 302.5.
    EXPECT_EQ(hall->leftButton()->frame(), (ui::Rect{89, 302.5, 40, 65}));
    EXPECT_EQ(hall->rightButton()->frame(), (ui::Rect{760, 302.5, 40, 65}));
    EXPECT_EQ(hall->listSwitchButton()->frame(), (ui::Rect{914, 672, 110, 96}));
    EXPECT_EQ(hall->roomListTitleLabel()->frame(), (ui::Rect{19, 578, 168, 30}));
    EXPECT_EQ(hall->roomListTitleLabel()->text(), "人气主播");
    // 889 + 135 = 1024 puts the column at the right edge. Its content is 500 high in a frame of
    // 408, so the column has to scroll.
    EXPECT_EQ(hall->actionColumn()->frame(), (ui::Rect{889, 137, 135, 408}));
    EXPECT_EQ(hall->actionColumn()->contentSize(), (ui::Size{135, 500}));
    EXPECT_EQ(hall->searchTextField()->placeholder(), "搜索房间名或ID");
    // The field's own frame is relative to its parent, so its bounds are converted to the hall's
    // view to compare a position on the screen.
    EXPECT_EQ(hall->searchTextField()->convertRectToView(hall->searchTextField()->bounds(),
                                                         hall->view().get()),
              (ui::Rect{744, 32, 119, 22.5}));
    // The frames are relative to the column: (135 - 67.5) / 2 = 33.75 centres each button, and the
    // tops follow at 0, 125, 250 and so on. The tags must run on without a gap from
    // kActionButtonTag.
    for (int i = 0; i < L::kActionButtons; ++i) {
        auto b = hall->view()->viewWithTag(L::kActionButtonTag + i);
        ASSERT_TRUE(b) << i;
        EXPECT_EQ(b->frame(), (ui::Rect{33.75, 125.0 * i, 67.5, 67.5}));
    }
    EXPECT_TRUE(hall->videoListView()->isCircular());
    EXPECT_TRUE(hall->videoListView()->isPaging());
    EXPECT_FALSE(hall->videoListView()->isCanDecelerating());
    EXPECT_TRUE(hall->videoListView()->clipsToBounds());
    EXPECT_TRUE(hall->anthorListView()->isShowSelected());
    EXPECT_EQ(hall->anthorListView()->selectedShowX(), 366);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    // The hall takes the managers' delegate roles.
    EXPECT_EQ(baseEnv->hubDelegate.lock().get(),
              static_cast<services::web::LRWebClientDelegate*>(hall.get()));
    // The media role goes to the hall's video sink, not to the hall itself.
    EXPECT_EQ(hallEnv->mediaDelegate.lock(), hall->videoSink());
    EXPECT_EQ(hallEnv->roomDelegate.lock().get(),
              static_cast<services::room::LRRoomWebClientDelegate*>(hall.get()));
}

// ---- the login results --------------------------------------------------------------------

struct LoginCase {
    const char* name;
    int32_t type;
    // Shown to the user only for type 5. The rows with "ignored" would fail if the server's text
    // leaked into the tip for another code.
    const char* reason;
    const char* tip;
};

class HallLoginResult : public HallFixture, public ::testing::WithParamInterface<LoginCase> {};

const LoginCase kLoginResults[] = {
    {"WrongPassword", 2, "ignored", "您的用户名或密码输入错误，请重试！"},
    {"RefusedWithReason", 5, "帐号已冻结", "帐号已冻结"},
    {"OtherServerCode", 3, "ignored", "用户登录失败，请您重新尝试！"},
    {"QQCancelled", 106, "", "用户登录失败，请您重新尝试！"},
};

TEST_P(HallLoginResult, TipThenTheLoginPageTwoSecondsLater) {
    const auto& c = GetParam();
    launch();
    // The result is handed to the hall directly, so the code and the reason are the row's own and
    // no server takes part.
    hall->OnLoginWithType(c.type, 0, c.reason);
    EXPECT_EQ(tipText(), c.tip);
    // The two steps close in on the delay: nothing at 1.9 seconds, the page at 1.9 + 0.1 = 2.0. A
    // shorter or longer delay fails one of the two checks.
    app.advance(1.9);
    EXPECT_FALSE(presentedId());
    app.advance(0.1);
    EXPECT_EQ(presentedId(), LRScreenId::Login);
}
INSTANTIATE_TEST_SUITE_P(Codes, HallLoginResult, ::testing::ValuesIn(kLoginResults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HallFixture, ALoginWhileTheHallIsCoveredAsksForTheAnchorsAtTheNextAppearance) {
    launch();
    // Drops the calls made by the launch, so the counts below start from zero.
    hallEnv->calls.clear();
    hall->OnLoginWithType(1, 10001, "");
    EXPECT_EQ(hallEnv->count("getPopularityAnchorList"), 1u);
    EXPECT_FALSE(tip());
    // Covered by a page: nothing is asked.
    router->enterLoginView(hall, L::kShowModal, true);
    // Lets the presentation finish; until the page covers the hall, a login would still count as
    // arriving in front.
    app.advance(1.0);
    EXPECT_FALSE(hall->currentViewDidLoad());
    // The same success as before, but now it is only remembered: the count stays at 1 until the
    // hall appears again, then becomes 2.
    hall->OnLoginWithType(1, 10001, "");
    EXPECT_EQ(hallEnv->count("getPopularityAnchorList"), 1u);
    // Back in front: the next appearance asks.
    hall->dismissViewController(false);
    app.advance(1.0);
    EXPECT_TRUE(hall->currentViewDidLoad());
    EXPECT_EQ(hallEnv->count("getPopularityAnchorList"), 2u);
}

TEST_F(HallFixture, AGuestLoginThatTimesOutIsRetriedSilently) {
    launch();
    // Removes the launch's own login, so the single entry expected below can only be the retry.
    routerEnv->calls.clear();
    // This flag alone separates the silent retry from the alert: HallTimeOut sends the same code
    // and text without it.
    hallEnv->guest = true;
    hall->OnLoginWithType(1000, 0, "连接服务器超时，请您稍后重新尝试！");
    EXPECT_EQ(routerEnv->calls, (Log{"loginWithSaveUser"}));
    EXPECT_TRUE(ui::AlertView::visibleStack().empty());
    EXPECT_FALSE(tip());
    // Three seconds is past the two-second delay after which other failed logins bring up the
    // login page.
    app.advance(3.0);
    EXPECT_FALSE(presentedId());
}

struct TimeOutCase {
    const char* name;
    int button;
    // The exit codes the environment recorded; an empty list means the application was not ended.
    std::vector<int> exits;
    // Counted after the log is cleared, so 1 means that the button itself started a login.
    size_t loginsAfter;
};

class HallTimeOut : public HallFixture, public ::testing::WithParamInterface<TimeOutCase> {};

const TimeOutCase kTimeOuts[] = {
    {"QuitEndsTheApplication", 0, {0}, 0},
    {"RetryLogsInAgain", 1, {}, 1},
};

TEST_P(HallTimeOut, ANamedLoginThatTimesOutShowsTheAlert) {
    const auto& c = GetParam();
    launch();
    routerEnv->calls.clear();
    hall->OnLoginWithType(1000, 0, "连接服务器超时，请您稍后重新尝试！");
    auto shown = ui::AlertView::visibleStack();
    // Fatal, because the checks below read the last alert of this list.
    ASSERT_EQ(shown.size(), 1u);
    const auto& alert = shown.back();
    EXPECT_EQ(alert->tag(), L::kLoginTimeOutAlertTag);
    EXPECT_EQ(alert->title(), "");
    EXPECT_EQ(alert->message(), "登录超时，请您重新尝试！");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "退出");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "重试");
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->delegate().get(), static_cast<ui::AlertViewDelegate*>(hall.get()));
    // No login page follows a time-out.
    app.advance(3.0);
    EXPECT_FALSE(presentedId());

    // The hall acts on the button through its delegate role, checked above; running until idle
    // lets that action finish before the logs are read.
    alert->dismissWithClickedButtonIndex(c.button, false);
    app.runUntilIdle();
    EXPECT_EQ(hallEnv->exits, c.exits);
    EXPECT_EQ(routerEnv->calls.size(), c.loginsAfter);
}
INSTANTIATE_TEST_SUITE_P(Buttons, HallTimeOut, ::testing::ValuesIn(kTimeOuts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- room entry --------------------------------------------------------------------------

TEST_F(HallFixture, ARoomEntrySucceededClosesThePopoverAndPushesTheRoomOnce) {
    launch();
    auto item = room(10002, "音乐之声");
    hall->loginRoomViewWithRoomItem(*item);
    EXPECT_NE(
        std::find(routerEnv->calls.begin(), routerEnv->calls.end(), "loginRoom 10002 音乐之声"),
        routerEnv->calls.end());
    // The flag and the full loading view mark an entry in progress. Both must be gone once the
    // result arrives, whether it is a success or a failure.
    EXPECT_TRUE(hall->isEnterRoomViewing());
    ASSERT_TRUE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    // A room-list popover is open.
    auto list = registry.make(LRScreenId::RoomList);
    auto popover = std::make_shared<ui::PopoverController>(list);
    popover->presentPopoverFromRect({0, 0, 10, 10}, *hall->view(), ui::PopoverArrowDirectionAny,
                                    false);
    // The hall can close only the popover it holds, so the one opened here is handed to it before
    // the success comes.
    hall->setRoomListPopoverController(popover);

    hall->OnLoginRoomSucc();
    app.advance(1.0);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(hall->roomListPopoverController());
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    EXPECT_FALSE(hall->isEnterRoomViewing());
    // The hall and one room; a second push would make three.
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(registry.isScreen(nav->topViewController().get(), LRScreenId::Room));
}

struct FailureCase {
    const char* name;
    // nullopt stands for a failure without a text, which gets the hall's default tip.
    std::optional<std::string> error;
    const char* tip;
};

class HallRoomFailure : public HallFixture, public ::testing::WithParamInterface<FailureCase> {};

const FailureCase kFailures[] = {
    {"WithText", std::string("房间已满"), "房间已满"},
    {"WithoutText", std::nullopt, "进入房间失败，请您重新尝试！"},
};

TEST_P(HallRoomFailure, RestartsThePreviewAndTips) {
    const auto& c = GetParam();
    launch();
    answerThreeAnchors();
    // Gives the preview time to open its first room, so that the failure has a running preview to
    // restart.
    app.advance(0.7);
    ASSERT_EQ(hallEnv->count("open "), 1u);
    // The entry from the themes page (or anywhere) fails.
    hall->loginRoomViewWithRoomItem(*room(10005));
    hall->OnLoginRoomFailed(3, c.error);
    EXPECT_FALSE(hall->isEnterRoomViewing());
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    EXPECT_EQ(tipText(), c.tip);
    // The video stays hidden and the tile's indicator turns until the preview has been opened
    // again.
    EXPECT_FALSE(hall->shouldShowVideo());
    auto tile = hall->visiblePreviewTile();
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->indicatorView() && tile->indicatorView()->isAnimating());
    app.advance(0.7);
    EXPECT_EQ(hallEnv->callsOf("open "), (Log{"open 10001 mic 1", "open 10001 mic 1"}));
}
INSTANTIATE_TEST_SUITE_P(Texts, HallRoomFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- background and foreground -------------------------------------------------------------

TEST_F(HallFixture, TheBackgroundStopsThePreviewAndTheForegroundBringsItBack) {
    launch();
    // The anchor sits on mic 2, which is the index in the two calls expected at the end.
    answerAnchors(nlohmann::json::array({anchor(10002, 2, "alice")}));
    app.advance(0.7);
    ASSERT_TRUE(hall->shouldShowVideo());
    auto tile = hall->visiblePreviewTile();
    ASSERT_TRUE(tile);
    hallEnv->calls.clear();
    hall->OnApplicationDidEnterBackground();
    EXPECT_FALSE(tile->shouldPlay());
    EXPECT_FALSE(hall->shouldShowVideo());
    EXPECT_FALSE(hall->videoSink()->shouldShowVideo());
    hall->OnApplicationWillEnterForeground();
    EXPECT_TRUE(tile->shouldPlay());
    EXPECT_TRUE(hall->shouldShowVideo());
    // The full log since the clearing: only the mic's video is turned off and on. The media room
    // is neither closed nor opened again, which is why no wait is needed here.
    EXPECT_EQ(hallEnv->calls, (Log{"closeVideo 2", "openVideo 2"}));
}

}  // namespace
}  // namespace halltest
