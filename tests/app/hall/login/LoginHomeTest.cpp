// The login home page: the carousel's cells (at most six), the preview
// started half a second after the last swipe, the media callbacks and the
// frame path, the detail bar and pausing, the ways in, the Twitter and
// Facebook steps, and the login results.
#include <thread>

#include "app/hall/login/LRLoginHomeVideoSink.h"
#include "app/widgets/LRShowVideoView.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "tests/app/hall/login/LoginFixture.h"

namespace loginhome {

using logintest::anchor;
using logintest::anchors;
using logintest::Log;
using Page = LRLoginHomeViewController;

// Drives the page by calling its hub, media and grid callbacks directly and moving the manual
// clock, then reads what the fake recorded.
class LoginHome : public logintest::LoginFixture {
  public:
    // The page over the hall with that anchor list, as the hub answers it.
    std::shared_ptr<Page> showWith(const nlohmann::json& list) {
        auto page = presentLoginHome();
        // The stored list and the one passed to the callback are the same, so the page sees one
        // answer whichever way it reads it.
        login->anchors = list;
        page->OnPopularityAnchorList(list);
        app.runUntilIdle();
        return page;
    }
    // The same, with its media joined (the load view gone).
    std::shared_ptr<Page> showJoined(const nlohmann::json& list) {
        auto page = showWith(list);
        // The result 1 means joined; another value, such as the 12 used further down, is a
        // failure. The calls are cleared afterwards, so a test counts only what follows the join.
        page->OnConnectionMediaResult(1);
        login->calls.clear();
        return page;
    }
    // callsOf matches by prefix. The trailing space keeps entries such as "openVideo 1" and
    // "openAudio 1" out of the list of opened rooms.
    Log opens() const { return login->callsOf("open "); }
};

// With no anchor there is no room to open, so a network change makes the page ask for the list
// again: the count goes from one to two. With a room open the same callback leaves the preview
// alone, as a later test shows.
TEST_F(LoginHome, LoadingAsksForTheAnchorsAndAnEmptyListShowsNoCellAndNoPreview) {
    auto page = showWith(nlohmann::json::array());
    EXPECT_EQ(login->count("getPopularityAnchorList"), 1u);
    EXPECT_EQ(page->videoListView()->totalGrids(), 0u);
    EXPECT_TRUE(opens().empty());
    EXPECT_FALSE(page->currentTile());
    // The next network change asks again.
    page->OnNetWorkStatus(1);
    EXPECT_EQ(login->count("getPopularityAnchorList"), 2u);
    EXPECT_TRUE(opens().empty());
}

TEST_F(LoginHome, NineAnchorsGiveSixCellsAndThePreviewOfTheFirst) {
    auto page = showWith(anchors(9));
    EXPECT_EQ(page->videoListView()->totalGrids(), 6u);
    for (const auto& cell : page->videoListView()->visibleGrids()) {
        // The cells are tagged from 1000 up, so six cells end at 1005.
        EXPECT_GE(cell->tag(), 1000);
        EXPECT_LT(cell->tag(), 1006);
    }
    EXPECT_EQ(opens(), Log({"open 10001 mic 1"}));
    EXPECT_EQ(login->count("setEmptyCurrentUserItem"), 1u);
    EXPECT_TRUE(page->shouldShowVideo());
    // No media result has been delivered yet, so the load view is still up.
    EXPECT_TRUE(hasLoadView(page));
    // The tile of the current cell is the one the frames go to.
    ASSERT_TRUE(page->currentTile());
    EXPECT_EQ(page->videoSink()->tile(), page->currentTile());
}

// Nine anchors but six pages: six swipes from index 0 pass 1 to 5, and the sixth lands on 0
// instead of on the seventh anchor.
TEST_F(LoginHome, SwipingPastTheSixthWrapsToTheFirst) {
    auto page = showJoined(anchors(9));
    const auto& grid = page->videoListView();
    const ui::Rect f = grid->frame();
    auto holder = grid->superview();
    // The drag starts 40 points inside the right edge and ends 40 points inside the left one,
    // which moves the grid one page forward. The points are converted because app.drag takes
    // window coordinates.
    const ui::Point from = holder->convertPointToView({f.x() + f.width() - 40, f.midY()}, nullptr);
    const ui::Point to = holder->convertPointToView({f.x() + 40, f.midY()}, nullptr);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        app.drag(from, to);
        // One second covers both the settling of the grid and the half-second wait before the new
        // page's preview opens.
        app.advance(1.0);
        page->OnConnectionMediaResult(1);  // the load view over the page goes
        seen.push_back(page->currentIndex());
    }
    EXPECT_EQ(seen, std::vector<int>({1, 2, 3, 4, 5, 0}));
}

// One row of the debounce table: the swipes as they happen and the rooms expected to be opened by
// the end.
struct Swipes {
    const char* what;
    std::vector<std::pair<int, double>> pages;  // page shown, then seconds that pass
    Log opens;
};
// Makes a failing row print its description instead of its raw bytes.
void PrintTo(const Swipes& s, std::ostream* os) {
    *os << s.what;
}
class Debounce : public LoginHome, public ::testing::WithParamInterface<Swipes> {};
TEST_P(Debounce, OnlyThePageTheUserStopsOnIsOpened) {
    auto page = showWith(anchors(6));
    // Showing the list has already opened the first anchor's room; that entry must not count as
    // the result of a swipe.
    login->calls.clear();
    for (const auto& [index, seconds] : GetParam().pages) {
        page->didShowGridAtIndex(*page->videoListView(), index);
        app.advance(seconds);
    }
    EXPECT_EQ(opens(), GetParam().opens);
}
// In the first row the gaps of 0.2 s are shorter than the half second, so each swipe cancels the
// wait before it and only index 3 opens, which is room 10004 on mic 1. In the second row both
// waits of 0.6 s run out and both rooms open. At 0.49 s nothing has opened yet, and index 0 is
// already in front.
INSTANTIATE_TEST_SUITE_P(
    Table, Debounce,
    ::testing::Values(Swipes{"three pages within half a second",
                             {{1, 0.2}, {2, 0.2}, {3, 0.6}},
                             {"open 10004 mic 1"}},
                      Swipes{"a pause of half a second opens each",
                             {{1, 0.6}, {2, 0.6}},
                             {"open 10002 mic 2", "open 10003 mic 3"}},
                      Swipes{"just under half a second", {{1, 0.49}}, {}},
                      Swipes{"the page in front again opens nothing", {{0, 1.0}}, {}}));

// Two steps at different times: drawing stops and mic 1's video closes at once, while the new
// room, index 2 with mic 3, opens only when the half second is over.
TEST_F(LoginHome, APageChangeStopsTheDrawingAndClosesTheOldMicsVideo) {
    auto page = showWith(anchors(3));
    login->calls.clear();
    page->didShowGridAtIndex(*page->videoListView(), 2);
    EXPECT_FALSE(page->shouldShowVideo());
    EXPECT_EQ(login->callsOf("closeVideo"), Log({"closeVideo 1"}));
    app.advance(0.5);
    EXPECT_EQ(opens(), Log({"open 10003 mic 3"}));
    EXPECT_EQ(page->currentMicIndex(), 3);
    EXPECT_EQ(page->videoSink()->tile(), page->currentTile());
}

TEST_F(LoginHome, ANetworkChangeOrAFailedLoginWhileTheRoomIsOpenDoesNotReopenIt) {
    auto page = showJoined(anchors(3));
    // Precondition for the rest: the preview's room must count as open, or both callbacks below
    // would be free to start it again.
    ASSERT_EQ(login->mediaRoom, 10001);
    page->OnNetWorkStatus(1);
    page->OnLoginWithType(2, 0, "");
    app.runUntilIdle();
    EXPECT_TRUE(opens().empty());
    EXPECT_EQ(login->count("closeAvsMedia"), 0u);
}

TEST_F(LoginHome, ARefusedOpenAndAFailedConnectShowTheMediaTip) {
    // Makes the fake refuse the open, so the failure comes straight from the call and not from a
    // later media result.
    login->opens = false;
    auto page = showWith(anchors(2));
    EXPECT_EQ(tip(page), "音视频连接失败");
    EXPECT_FALSE(hasLoadView(page));
    login->opens = true;
    page->didShowGridAtIndex(*page->videoListView(), 1);
    app.advance(0.5);
    EXPECT_TRUE(hasLoadView(page));
    // Here the open was accepted and the connect fails afterwards; both routes must end with the
    // same tip and no load view.
    page->OnConnectionMediaResult(12);
    EXPECT_FALSE(hasLoadView(page));
    EXPECT_EQ(tip(page), "音视频连接失败");
}

// The only anchor sits on mic 2, so starts on mics 1 and 3 are foreign and get closed, and only
// the start on mic 2 turns drawing on.
TEST_F(LoginHome, AnotherMicsMediaHasItsVideoClosedAndItsFramesNeverReachTheTile) {
    auto page = showWith(nlohmann::json::array({anchor(10001, 2, "甲")}));
    login->calls.clear();
    page->videoSink()->OnMediaMessageStart(1);
    page->videoSink()->OnMediaMessageStart(3);
    EXPECT_EQ(login->callsOf("closeVideo"), Log({"closeVideo 1", "closeVideo 3"}));
    page->videoSink()->OnMediaMessageStart(2);
    EXPECT_TRUE(page->shouldShowVideo());
    // Frames from the engine's thread: only mic 2's are drawn.
    std::vector<uint8_t> frame(16 * 8 * 3, 0x80);
    std::thread engine([&] {
        for (int mic = 1; mic <= 3; ++mic)
            page->videoSink()->playMicVideo(frame.data(), 16, 8, mic);
    });
    // The counters are read only after the join, when all three frames have been handed over: mic
    // 2's is shown, those of mics 1 and 3 are dropped.
    engine.join();
    EXPECT_EQ(page->videoSink()->framesShown(), 1u);
    EXPECT_EQ(page->videoSink()->framesDropped(), 2u);
}

TEST_F(LoginHome, ATapTogglesTheBarWhichGoesByItselfAfterThreeSeconds) {
    auto page = showWith(anchors(2));
    auto& grid = *page->videoListView();
    page->didSelectGridAtIndex(grid, 0);
    ASSERT_TRUE(page->currentCell()->viewWithTag(Page::kDetailBarTag));
    // A second tap removes it at once.
    page->didSelectGridAtIndex(grid, 0);
    EXPECT_FALSE(page->currentCell()->viewWithTag(Page::kDetailBarTag));
    page->didSelectGridAtIndex(grid, 1);  // the tapped index is not used
    ASSERT_TRUE(page->currentCell()->viewWithTag(Page::kDetailBarTag));
    // The two steps add up to 3.1 s, so the bar is checked just before and just after its three
    // seconds.
    app.advance(2.9);
    EXPECT_TRUE(page->currentCell()->viewWithTag(Page::kDetailBarTag));
    app.advance(0.2);
    EXPECT_FALSE(page->currentCell()->viewWithTag(Page::kDetailBarTag));
}

// Only the current mic's video is closed or opened, but the audio of all three mics is. While
// paused the bar has no time limit, so the button to resume stays within reach.
TEST_F(LoginHome, PausingClosesAllThreeMicsAudioAndKeepsTheBar) {
    auto page = showWith(anchors(2));
    page->didSelectGridAtIndex(*page->videoListView(), 0);
    auto pause = std::dynamic_pointer_cast<ui::Button>(
        page->currentCell()->viewWithTag(Page::kPauseButtonTag));
    ASSERT_TRUE(pause);
    // The whole list is compared below, so entries from opening the preview have to go first.
    login->calls.clear();
    page->suspendedAction();
    EXPECT_TRUE(page->isSuspend());
    EXPECT_EQ(login->calls, Log({"closeVideo 1", "closeAudio 1", "closeAudio 2", "closeAudio 3"}));
    EXPECT_EQ(pause->currentBackgroundImage()->name(), "Btn_play_video");
    app.advance(10);
    EXPECT_TRUE(page->currentCell()->viewWithTag(Page::kDetailBarTag));
    // A tap on the paused preview's cell removes the bar; it stays paused.
    page->didSelectGridAtIndex(*page->videoListView(), 0);
    EXPECT_FALSE(page->currentCell()->viewWithTag(Page::kDetailBarTag));
    EXPECT_TRUE(page->isSuspend());
    page->didSelectGridAtIndex(*page->videoListView(), 0);
    // Looked up again because the bar was removed and shown anew; the earlier pointer may hold a
    // button that is no longer in the cell. The new one must show the play picture, since the
    // pause outlives the bar.
    pause = std::dynamic_pointer_cast<ui::Button>(
        page->currentCell()->viewWithTag(Page::kPauseButtonTag));
    EXPECT_EQ(pause->currentBackgroundImage()->name(), "Btn_play_video");
    login->calls.clear();
    page->suspendedAction();
    EXPECT_FALSE(page->isSuspend());
    EXPECT_EQ(login->calls, Log({"openVideo 1", "openAudio 1", "openAudio 2", "openAudio 3"}));
    EXPECT_EQ(pause->currentBackgroundImage()->name(), "Btn_suspend_video");
    // Resuming starts the three seconds again, so the bar is gone after 3.1 s.
    app.advance(3.1);
    EXPECT_FALSE(page->currentCell()->viewWithTag(Page::kDetailBarTag));
}

TEST_F(LoginHome, TheLoginButtonEndsThePreviewAndPushesTheLoginPageWithItsBackButton) {
    // Joined first, so that no load view lies over the button when it is tapped.
    auto page = showJoined(anchors(2));
    tapView(page->view()->viewWithTag(Page::kLoginButtonTag));
    app.advance(1.0);
    // The preview closed, the user item cleared; then the page went off screen.
    EXPECT_EQ(login->callsOf("c"), Log({"closeAvsMedia", "clearCurrentUserItem", "closeAvsMedia"}));
    ASSERT_EQ(frontId(), LRScreenId::Login);
    auto loginPage = frontAs<LRLogInViewController>();
    EXPECT_TRUE(loginPage->showBackButton());
    EXPECT_TRUE(loginPage->backButton());
    // The login home left the media manager's delegate role.
    EXPECT_GE(login->count("releaseMediaDelegate"), 1u);
}

// Like the login button, this way in drops the preview's user item exactly once before the
// register page comes up.
TEST_F(LoginHome, TheRegisterButtonPushesTheRegisterPage) {
    auto page = showJoined(anchors(2));
    tapView(page->view()->viewWithTag(Page::kRegisterButtonTag));
    app.advance(1.0);
    EXPECT_EQ(frontId(), LRScreenId::Register);
    EXPECT_EQ(login->count("clearCurrentUserItem"), 1u);
}

TEST_F(LoginHome, ASuccessfulLoginClosesThePageAndTheHallTakesTheRolesBack) {
    auto page = showWith(anchors(2));
    // A result with type 1 and a room is a success. The calls were not cleared, so the single
    // release counted below holds for the page's whole life.
    page->OnLoginWithType(1, 10001, "");
    app.advance(1.0);
    EXPECT_FALSE(hall->presentedViewController());
    EXPECT_TRUE(hall->isVisible());
    // Off screen, the page gave the media manager up.
    EXPECT_EQ(login->count("releaseMediaDelegate"), 1u);
}

TEST_F(LoginHome, QQCancelledShowsTheFailureAndPushesTheLoginPageTwoSecondsLater) {
    auto page = showWith(anchors(2));
    login->calls.clear();
    page->OnLoginWithType(106, 0, "");
    EXPECT_EQ(tip(page), "用户登录失败，请您重新尝试！");
    app.advance(1.9);
    EXPECT_EQ(frontId(), LRScreenId::LoginHome);
    // The first step passes the two-second mark, at 2.1 s, and starts the push; the extra second
    // lets the push finish before the front screen is read.
    app.advance(0.2);
    app.advance(1.0);
    EXPECT_EQ(frontId(), LRScreenId::Login);
}

// The counterpart of the failed login with a room open: here the media is closed first, so the
// failure brings the preview back. It opens at once, without the half-second wait of a swipe.
TEST_F(LoginHome, AFailedLoginOutsideAnyRoomStartsThePreviewAgain) {
    auto page = showWith(anchors(2));
    login->closeAvsMedia();  // the QQ button closed it
    login->calls.clear();
    page->OnLoginWithType(1000, 0, "");
    EXPECT_EQ(tip(page), "登录超时，请您重新尝试！");
    EXPECT_EQ(opens(), Log({"open 10001 mic 1"}));
}

// One outcome of the Twitter authorisation. The answer field is what the fake returns for the
// login request: in the table 101 goes on waiting under the load view, and 105 is a refusal.
struct TwitterCase {
    const char* what;
    bool authorised;
    std::optional<std::string> token;
    int32_t answer;
    Log calls;        // from the authorisation on, in order
    bool tipShown;    // a tip box
    std::string tip;  // its text
    bool loadView;
};
void PrintTo(const TwitterCase& c, std::ostream* os) {
    *os << c.what;
}
class TwitterStep : public LoginHome, public ::testing::WithParamInterface<TwitterCase> {};
TEST_P(TwitterStep, TheKeptTokensPartsGoToTheLogin) {
    auto page = showWith(anchors(1));
    login->accessToken = GetParam().token;
    login->calls.clear();
    page->ttLoginAction();
    // The old token is dropped before the authorisation shows, and nothing else may be called up
    // to then.
    EXPECT_EQ(login->calls, Log({"removeAccessToken", "showTwitterAuthorization"}));
    login->calls.clear();
    login->twitterAnswer = GetParam().answer;
    login->twitterDone(GetParam().authorised);
    // Keeps only the verify and twitter entries, so the rows state the order of those two and
    // ignore other calls, such as those of the preview.
    Log relevant;
    for (const auto& c : login->calls)
        if (c.rfind("verify", 0) == 0 || c.rfind("twitter", 0) == 0) relevant.push_back(c);
    EXPECT_EQ(relevant, GetParam().calls);
    EXPECT_EQ(hasTip(page), GetParam().tipShown);
    EXPECT_EQ(tip(page), GetParam().tip);
    EXPECT_EQ(hasLoadView(page), GetParam().loadView);
}
// In the second row the kept answer is split into its parts: 12-ab and zz reach the login, user_id
// is left out, and the trailing space is the empty verifier. The first row makes no request and
// shows a tip box without text, which is why tipShown and tip are separate fields.
INSTANTIATE_TEST_SUITE_P(
    Table, TwitterStep,
    ::testing::Values(
        TwitterCase{
            "not authorised: an empty tip box", false, std::nullopt, 101, {}, true, "", false},
        TwitterCase{"authorised: key and secret of the kept answer",
                    true,
                    std::string("oauth_token=12-ab&oauth_token_secret=zz&user_id=12"),
                    101,
                    {"verifyTwitterCredentials", "twitter 12-ab zz "},
                    false,
                    "",
                    true},
        TwitterCase{"a refused request is a login result at once",
                    true,
                    std::string("oauth_token=nodash&oauth_token_secret=zz"),
                    105,
                    {"verifyTwitterCredentials", "twitter nodash zz "},
                    true,
                    "用户登录失败，请您重新尝试！",
                    false}));

TEST_F(LoginHome, TheVerifierComesFromTheUserDefaultWhenOneIsThere) {
    auto page = showWith(anchors(1));
    // Set after the page is already up: the default is read when the login is made, and v3r takes
    // the place of the empty verifier.
    home.defaults.setString("accessTokenShow", "v3r");
    login->accessToken = "oauth_token=1-a&oauth_token_secret=b";
    page->ttLoginAction();
    login->twitterDone(true);
    EXPECT_EQ(login->callsOf("twitter"), Log({"twitter 1-a b v3r"}));
}

TEST_F(LoginHome, AFacebookLoginWithoutAnswerGivesUpAfterThirtySeconds) {
    auto page = showJoined(anchors(1));
    page->fbLoginAction();
    EXPECT_EQ(login->count("fbLogin"), 1u);
    EXPECT_TRUE(hasLoadView(page));
    // The Facebook button leaves the preview running.
    EXPECT_EQ(login->count("closeAvsMedia"), 0u);
    // 29.9 s and then 0.2 s put the checks on either side of the thirty-second limit, at 30.1 s in
    // total.
    app.advance(29.9);
    EXPECT_TRUE(hasLoadView(page));
    app.advance(0.2);
    EXPECT_FALSE(hasLoadView(page));
    EXPECT_EQ(tip(page), "登录超时，请您重新尝试！");
}

TEST_F(LoginHome, AFacebookLoginThatEndsBeforeThirtySecondsHearsNoTimeOut) {
    auto page = showWith(anchors(1));
    page->fbLoginAction();
    app.advance(10);
    page->OnLoginWithType(-96, 0, "");
    app.advance(2.5);  // the failure's tip has gone
    // The failure's own tip must be gone here, or the last check could not tell it from a late
    // time-out tip.
    ASSERT_FALSE(hasTip(page));
    // 10, 2.5 and 18 seconds make 30.5, so a time-out still pending from the tap would have fired
    // by now.
    app.advance(18.0);  // just past 30 s from the tap
    EXPECT_FALSE(hasTip(page));
}

}  // namespace loginhome
