// The hall's live preview: one media session however quickly the entries
// change, the page buttons' wrap, the strip's taps and highlight, the
// hot-anchor answer keeping the previewed performer, the detail bar and
// pause, entering the previewed room, and the frame path.
#include "app/widgets/LRAnthorListCell.h"
#include "tests/app/hall/screen/HallFixture.h"

namespace halltest {
namespace {

namespace L = hall::layout;

nlohmann::json fourAnchors() {
    return nlohmann::json::array({anchor(10001, 1, "小白"), anchor(10002, 2, "alice"),
                                  anchor(10003, 3, "bob"), anchor(10004, 1, "carol")});
}

class HallPreview : public HallFixture {
  public:
    // Launched with four performers, the first previewed.
    void launchWithFour() {
        launch();
        answerAnchors(fourAnchors());
        app.advance(0.7);
        ASSERT_EQ(hallEnv->callsOf("open "), (Log{"open 10001 mic 1"}));
        hallEnv->calls.clear();
    }
    IAInfiniteGridView& grid() { return *hall->videoListView(); }
    IAInfiniteGridView& strip() { return *hall->anthorListView(); }
    std::shared_ptr<LRAnthorListCell> stripTile(int index) {
        return std::dynamic_pointer_cast<LRAnthorListCell>(strip().viewWithIndexAndVisible(index));
    }
    ui::ViewPtr detailBar() {
        auto g = grid().viewWithIndexAndVisible(hall->currentIndex());
        auto bar = g ? g->viewWithTag(L::kDetailBarTag) : nullptr;
        return bar == g ? nullptr : bar;
    }
};

// ---- one media session -----------------------------------------------------------------

TEST_F(HallPreview, ThreeQuickSwipesOpenOneSessionForTheLastEntry) {
    launchWithFour();
    // Three pages within 0.5 s.
    for (int index : {1, 2, 3}) {
        hall->didShowGridAtIndex(grid(), index);
        app.advance(0.2);
    }
    EXPECT_EQ(hallEnv->count("open "), 0u);
    // Every change closed the session at once; none opened one yet.
    EXPECT_EQ(hallEnv->count("closeAvsMedia"), 3u);
    app.advance(0.49);  // 0.69 s after the last swipe
    EXPECT_EQ(hallEnv->count("open "), 0u);
    app.advance(0.02);
    EXPECT_EQ(hallEnv->callsOf("open "), (Log{"open 10004 mic 1"}));
    EXPECT_EQ(hall->currentIndex(), 3);
    EXPECT_EQ(hall->currentRoomID(), 10004);
    EXPECT_EQ(strip().selectedIndex(), 3);
    EXPECT_TRUE(hall->shouldShowVideo());
    app.advance(5);
    EXPECT_EQ(hallEnv->count("open "), 1u);
}

// ---- the page buttons --------------------------------------------------------------------

struct PageCase {
    const char* name;
    int from;
    bool next;
    int to;
};

class HallPages : public HallPreview, public ::testing::WithParamInterface<PageCase> {};

const PageCase kPages[] = {
    {"PreviousOfTheFirstIsTheLast", 0, false, 3},
    {"NextOfTheLastIsTheFirst", 3, true, 0},
    {"Previous", 2, false, 1},
    {"Next", 1, true, 2},
};

TEST_P(HallPages, WrapAndPreviewTheEntry) {
    const auto& c = GetParam();
    launchWithFour();
    if (c.from != 0) {
        hall->didShowGridAtIndex(grid(), c.from);
        app.advance(0.7);
        hallEnv->calls.clear();
    }
    if (c.next)
        hall->rightAction();
    else
        hall->leftAction();
    EXPECT_EQ(hall->currentIndex(), c.to);
    EXPECT_EQ(grid().selectedIndex(), c.to);
    EXPECT_EQ(strip().selectedIndex(), c.to);
    EXPECT_FALSE(hall->shouldShowVideo());
    app.advance(0.7);
    const auto anchors = fourAnchors();
    const int mic = anchors[size_t(c.to)]["mic"];
    EXPECT_EQ(hallEnv->callsOf("open "),
              (Log{"open " + std::to_string(10001 + c.to) + " mic " + std::to_string(mic)}));
}
INSTANTIATE_TEST_SUITE_P(Buttons, HallPages, ::testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HallPreview, WithAnEmptyListTheButtonsStartNothing) {
    launch();
    answerAnchors(nlohmann::json::array());
    hall->leftAction();
    hall->rightAction();
    app.advance(2);
    EXPECT_EQ(hall->currentIndex(), 0);
    EXPECT_EQ(hallEnv->count("open "), 0u);
}

// ---- the strip ---------------------------------------------------------------------------

TEST_F(HallPreview, AStripTapMovesThePreviewAndStartsItAfterADelay) {
    launchWithFour();
    EXPECT_TRUE(stripTile(0)->isSelectedState());
    EXPECT_EQ(stripTile(1)->nameLabel()->text(), "alice");

    hall->didSelectGridAtIndex(strip(), 2);
    EXPECT_EQ(hall->currentIndex(), 2);
    EXPECT_EQ(grid().selectedIndex(), 2);
    EXPECT_EQ(strip().selectedIndex(), 2);
    EXPECT_EQ(hallEnv->callsOf("closeVideo"), (Log{"closeVideo 1"}));
    app.advance(0.6);
    EXPECT_EQ(hallEnv->count("open "), 0u);
    app.advance(0.1);
    EXPECT_EQ(hallEnv->callsOf("open "), (Log{"open 10003 mic 3"}));
    // The strip marks the previewed performer.
    strip().reloadData();
    EXPECT_TRUE(stripTile(2)->isSelectedState());
    EXPECT_FALSE(stripTile(0)->isSelectedState());
}

// ---- the hot-anchor answer ---------------------------------------------------------------

TEST_F(HallPreview, ANewAnchorListKeepsThePreviewedPerformerAtHisNewPlace) {
    launchWithFour();
    hall->didSelectGridAtIndex(strip(), 1);  // alice, room 10002 mic 2
    app.advance(0.7);
    hallEnv->calls.clear();

    // alice moved to the end of the list; another performer of her room on
    // mic 1 is not her.
    answerAnchors(nlohmann::json::array({anchor(10005, 1, "dave"), anchor(10002, 1, "eve"),
                                         anchor(10001, 1, "小白"), anchor(10002, 2, "alice")}));
    EXPECT_EQ(hall->currentIndex(), 3);
    EXPECT_EQ(hall->currentRoomID(), 10002);
    EXPECT_EQ(hall->currentMicIndex(), 2);
    EXPECT_EQ(strip().selectedIndex(), 3);
    EXPECT_EQ(grid().selectedIndex(), 3);
    app.advance(0.7);
    EXPECT_EQ(hallEnv->callsOf("open "), (Log{"open 10002 mic 2"}));

    // She is gone: the first performer of the new list.
    hallEnv->calls.clear();
    answerAnchors(nlohmann::json::array({anchor(10007, 3, "frank"), anchor(10001, 1, "小白")}));
    EXPECT_EQ(hall->currentIndex(), 0);
    EXPECT_EQ(hall->currentRoomID(), 10007);
    EXPECT_EQ(hall->currentMicIndex(), 3);
    app.advance(0.7);
    EXPECT_EQ(hallEnv->callsOf("open "), (Log{"open 10007 mic 3"}));
}

TEST_F(HallPreview, AnAnchorAnswerDuringARoomEntryIsIgnored) {
    launchWithFour();
    hall->loginRoomViewWithRoomItem(*room(10003));
    ASSERT_TRUE(hall->isEnterRoomViewing());
    answerAnchors(nlohmann::json::array({anchor(10009, 1, "zed")}));
    app.advance(1);
    EXPECT_EQ(hall->currentRoomID(), 10001);
    EXPECT_EQ(hallEnv->count("open "), 0u);
    EXPECT_EQ(stripTile(0)->nameLabel()->text(), "小白");
}

// A room entered from outside the hall (a link, the router) while a late
// anchor answer's preview start is pending: the start dies with the hall
// going off screen and leaves the entered room alone.
TEST_F(HallPreview, APendingStartDiesWhenARoomComesInFront) {
    launchWithFour();
    answerAnchors(nlohmann::json::array({anchor(10009, 1, "zed")}));
    auto entered = std::make_shared<LRRoomItem>();
    entered->initWithRoomID(20001, std::string("entered"));
    hallEnv->user->setUpCurrentRoomItemWithRoomItem(*entered);
    router->enterRoomHomeView();
    app.advance(1);
    EXPECT_EQ(hallEnv->count("open "), 0u);
    ASSERT_NE(hallEnv->user->currentRoomItem.get(), nullptr);
    EXPECT_EQ(hallEnv->user->currentRoomItem.get()->ID.get(), 20001);
}

TEST_F(HallPreview, ANullNicknameShowsEmptyAndAnUnreadablePictureLeavesThePlaceholder) {
    launch();
    auto odd = anchor(10001, 1, "x");
    odd["nickname"] = nullptr;
    odd["upic"] = "not json";
    answerAnchors(nlohmann::json::array({odd, anchor(10002, 2, "alice")}));
    EXPECT_EQ(stripTile(0)->nameLabel()->text(), "");
    EXPECT_EQ(stripTile(1)->nameLabel()->text(), "alice");
}

struct UpicCase {
    const char* name;
    nlohmann::json upic;
    const char* url;
};

class AnchorPicture : public ::testing::TestWithParam<UpicCase> {};

const UpicCase kUpics[] = {
    {"JsonText", R"({"url":"http://p.test/a.png"})", "http://p.test/a.png"},
    {"Object", {{"url", "http://p.test/b.png"}}, "http://p.test/b.png"},
    {"PlainAddress", "https://p.test/c.png", "https://p.test/c.png"},
    {"NotJson", "{url", ""},
    {"NoUrl", R"({"pic":"http://p.test/d.png"})", ""},
    {"UrlNotText", R"({"url":5})", ""},
    {"Number", 7, ""},
};

TEST_P(AnchorPicture, IsTheUrlOfTheJsonTextOrNone) {
    const auto& c = GetParam();
    nlohmann::json a = {{"hid", int64_t(1) << 40}, {"mic", 2}, {"upic", c.upic}, {"nickname", "x"}};
    const LRHallEntry e = hall::anchorEntry(a);
    EXPECT_EQ(e.pictureURL, c.url);
    // Room ids beyond 2^31 are kept.
    EXPECT_EQ(e.roomId, int64_t(1) << 40);
    EXPECT_EQ(e.mic, 2);
}
INSTANTIATE_TEST_SUITE_P(Upic, AnchorPicture, ::testing::ValuesIn(kUpics),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- starting the preview ----------------------------------------------------------------

TEST_F(HallPreview, NotLoggedInTheStartTipsAndOpensNothing) {
    launch();
    baseEnv->login = false;
    answerThreeAnchors();
    app.advance(0.7);
    EXPECT_EQ(hallEnv->count("open "), 0u);
    EXPECT_EQ(tipText(), "数据正在请求中，请稍后");
}

TEST_F(HallPreview, AFailedOpenTipsAndAFailedConnectionToo) {
    launch();
    hallEnv->opens = false;
    answerThreeAnchors();
    app.advance(0.7);
    EXPECT_EQ(hallEnv->count("open "), 1u);
    EXPECT_EQ(tipText(), "音视频连接失败");
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));

    hallEnv->opens = true;
    hall->rightAction();
    app.advance(0.7);
    ASSERT_TRUE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    hall->videoSink()->OnConnectionMediaResult(0);
    app.runUntilIdle();
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    EXPECT_EQ(tipText(), "音视频连接失败");
}

TEST_F(HallPreview, AnotherMicOfTheRoomInPreviewSwitchesTheMicsVideoOnly) {
    // Two performers of one room; the session on that room stays.
    launch();
    answerAnchors(nlohmann::json::array({anchor(10002, 1, "eve"), anchor(10002, 2, "alice")}));
    app.advance(0.7);
    ASSERT_EQ(hallEnv->callsOf("open "), (Log{"open 10002 mic 1"}));
    hallEnv->calls.clear();
    // The preview start without the close of a change of entry (as after
    // the themes page): the media manager is still in the room.
    hall->didShowGridAtIndex(grid(), 1);
    hallEnv->mediaRoom = 10002;
    app.advance(0.7);
    EXPECT_EQ(hallEnv->count("open "), 0u);
    EXPECT_EQ(hallEnv->callsOf("openVideo"), (Log{"openVideo 2"}));
    EXPECT_EQ(hallEnv->callsOf("closeVideo"),
              (Log{"closeVideo 1", "closeVideo 1", "closeVideo 3"}));
    EXPECT_TRUE(hall->shouldShowVideo());
}

// ---- the detail bar and pause ------------------------------------------------------------

TEST_F(HallPreview, ATapShowsTheDetailBarWhichGoesByItselfUnlessPaused) {
    launchWithFour();
    hall->didSelectGridAtIndex(grid(), 0);
    auto bar = detailBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->frame(), L::kDetailBar);
    auto title = std::dynamic_pointer_cast<ui::Label>(bar->subviews().at(0));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "小白");
    app.advance(2.9);
    EXPECT_TRUE(detailBar());
    app.advance(0.2);
    EXPECT_FALSE(detailBar());

    // A second tap hides it at once.
    hall->didSelectGridAtIndex(grid(), 0);
    hall->didSelectGridAtIndex(grid(), 0);
    EXPECT_FALSE(detailBar());

    // Paused, it stays, and the mics' video and sound close.
    hall->didSelectGridAtIndex(grid(), 0);
    hallEnv->calls.clear();
    hall->suspendedAction();
    EXPECT_TRUE(hall->isSuspend());
    EXPECT_EQ(hallEnv->calls,
              (Log{"closeVideo 1", "closeAudio 1", "closeAudio 2", "closeAudio 3"}));
    app.advance(10);
    EXPECT_TRUE(detailBar());
    // Resumed, it goes 3 s later.
    hallEnv->calls.clear();
    hall->suspendedAction();
    EXPECT_FALSE(hall->isSuspend());
    EXPECT_EQ(hallEnv->calls, (Log{"openVideo 1", "openAudio 1", "openAudio 2", "openAudio 3"}));
    app.advance(3.1);
    EXPECT_FALSE(detailBar());
}

// ---- the preview out of sight ------------------------------------------------------------

// What the media manager is asked while the preview is out of sight: its
// video closes (nobody sees it decoded), its session and sound stay.
struct OutOfSightCase {
    const char* name;
    bool pausedFirst;
    Log whileHidden, onReturn;
};
class HallPreviewOutOfSight : public HallPreview,
                              public ::testing::WithParamInterface<OutOfSightCase> {};

TEST_P(HallPreviewOutOfSight, TheThemesPageClosesThePreviewsVideoOnlyAndTheHomePageOpensItAgain) {
    const OutOfSightCase& c = GetParam();
    launchWithFour();
    hallEnv->mediaRoom = 10001;
    if (c.pausedFirst) hall->suspendedAction();
    hallEnv->calls.clear();
    hall->selectedSegmentIndex(1);
    EXPECT_EQ(hallEnv->calls, c.whileHidden);
    EXPECT_EQ(hallEnv->mediaRoom, 10001);
    // Frames still in the engine's pipe are dropped.
    const size_t shown = hall->videoSink()->framesShown();
    std::vector<uint8_t> rgb(16 * 8 * 3, 200);
    hall->playMicVideo(rgb.data(), 16, 8, 1);
    EXPECT_EQ(hall->videoSink()->framesShown(), shown);
    app.advance(10);
    EXPECT_EQ(hallEnv->calls, c.whileHidden);
    hallEnv->calls.clear();
    hall->selectedSegmentIndex(0);
    EXPECT_EQ(hallEnv->calls, c.onReturn);
    EXPECT_TRUE(hall->shouldShowVideo());
}
INSTANTIATE_TEST_SUITE_P(Cases, HallPreviewOutOfSight,
                         ::testing::Values(OutOfSightCase{"Playing", false, Log{"closeVideo 1"},
                                                          Log{"openVideo 1"}},
                                           // Paused, the video is closed already and stays closed.
                                           OutOfSightCase{"Paused", true, Log{}, Log{}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HallPreview, AScreenPushedOverTheHallClosesThePreviewsVideoUntilItComesBack) {
    launchWithFour();
    hallEnv->mediaRoom = 10001;
    hallEnv->calls.clear();
    nav->pushViewController(std::make_shared<LRBaseViewController>(baseEnv), false);
    app.runUntilIdle();
    EXPECT_EQ(hallEnv->calls, Log{"closeVideo 1"});
    hallEnv->calls.clear();
    nav->popViewControllerAnimated(false);
    app.runUntilIdle();
    EXPECT_EQ(hallEnv->callsOf("openVideo"), Log{"openVideo 1"});
    EXPECT_EQ(hallEnv->count("openAudio") + hallEnv->count("closeAudio"), 0u);
}

TEST_F(HallPreview, ThePreviewsVideoIsNotOpenedAgainForASessionThatIsNoLongerIts) {
    launchWithFour();
    hallEnv->mediaRoom = 10001;
    hall->selectedSegmentIndex(1);
    // A room entered from the themes page has a session of its own.
    hallEnv->mediaRoom = 10005;
    hallEnv->calls.clear();
    hall->selectedSegmentIndex(0);
    EXPECT_EQ(hallEnv->callsOf("openVideo"), Log{});
}

// ---- entering the previewed room ---------------------------------------------------------

TEST_F(HallPreview, TheEnterButtonEntersThePreviewedPerformersMic) {
    launchWithFour();
    hall->didSelectGridAtIndex(strip(), 2);  // bob, room 10003 mic 3
    app.advance(0.7);
    hall->didSelectGridAtIndex(grid(), 2);
    ASSERT_TRUE(detailBar());
    hall->enterCurrentRoomView();
    EXPECT_NE(std::find(routerEnv->calls.begin(), routerEnv->calls.end(), "loginRoom 10003 "),
              routerEnv->calls.end());
    EXPECT_NE(
        std::find(routerEnv->calls.begin(), routerEnv->calls.end(), "setCurrentRoomMicIndex 3"),
        routerEnv->calls.end());
    EXPECT_TRUE(hall->isEnterRoomViewing());
    EXPECT_FALSE(detailBar());
}

TEST_F(HallPreview, ARoomOfTheHotRoomListIsEnteredOnMicOne) {
    launch();
    recommend({20001});
    hall->roomListSwitch();
    hall->OnRoomTopCountList(rooms(30001, 3));
    app.runUntilIdle();
    ASSERT_EQ(hall->recommentRoomList().size(), 4u);
    hall->didSelectGridAtIndex(strip(), 0);
    app.advance(0.7);
    EXPECT_EQ(hallEnv->callsOf("open "), (Log{"open 20001 mic 1"}));
    routerEnv->calls.clear();
    hall->enterCurrentRoomView();
    EXPECT_NE(
        std::find(routerEnv->calls.begin(), routerEnv->calls.end(), "setCurrentRoomMicIndex 1"),
        routerEnv->calls.end());
}

// ---- the frame path ----------------------------------------------------------------------

TEST_F(HallPreview, OnlyFramesOfThePreviewedMicWhileShownReachTheTile) {
    launchWithFour();
    hall->didSelectGridAtIndex(strip(), 1);  // mic 2
    app.advance(0.7);
    auto tile = hall->visiblePreviewTile();
    ASSERT_TRUE(tile);
    ASSERT_EQ(hall->videoSink()->tile(), tile);
    std::vector<uint8_t> rgb(16 * 8 * 3, 200);
    hall->playMicVideo(rgb.data(), 16, 8, 2);
    hall->playMicVideo(rgb.data(), 16, 8, 1);
    hall->playMicVideo(rgb.data(), 16, 8, 3);
    EXPECT_EQ(hall->videoSink()->framesShown(), 1u);
    EXPECT_EQ(hall->videoSink()->framesDropped(), 2u);
    EXPECT_EQ(tile->width(), 16);
    EXPECT_EQ(tile->height(), 8);
    // A change of entry stops the drawing until its preview starts.
    hall->rightAction();
    hall->playMicVideo(rgb.data(), 16, 8, 2);
    EXPECT_EQ(hall->videoSink()->framesShown(), 1u);
}

}  // namespace
}  // namespace halltest
