// The room's mic carousel: one cell per mic with its tile and name label,
// the current mic in front after every rebuild, the detail bubble and its
// 3.0 s, the chat target it sets, the pause switch, the speakers' refresh,
// and the frames the gate lets through to each mic's tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/widgets/LRShowVideoView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/app/room/screen/RoomScreenFixture.h"
#include "tests/support/VideoFrames.h"

namespace {

using roomtest::Calls;
using roomtest::RoomFixture;
using Screen = LRRoomViewController;
using Tile = LRShowVideoView;

// The frames of the tests: twice the tile's first buffer on each side, so a
// frame that reached a tile shows in its width.
constexpr int kFrameWidth = 352, kFrameHeight = 288;
// The carousel's cells have landed (the winding show and the tap's glide).
constexpr double kSettle = 0.5;

class CarouselFixture : public RoomFixture {
  public:
    // The room screen on screen with the room's mic list delivered.
    void enter() {
        pushRoomScreen();
        screen->OnMicList(nullptr);
        app.advance(kSettle);
    }
    std::shared_ptr<DRNCircleViewCell> cell(int mic) const {
        return screen->videoListView() ? screen->videoListView()->circleViewWithIndex(mic - 1)
                                       : nullptr;
    }
    std::shared_ptr<Tile> tile(int mic) const {
        auto c = cell(mic);
        return c ? std::dynamic_pointer_cast<Tile>(c->viewWithTag(Screen::kVideoTileTag)) : nullptr;
    }
    std::string nameLabel(int mic) const {
        auto c = cell(mic);
        auto label =
            c ? std::dynamic_pointer_cast<ui::Label>(c->viewWithTag(Screen::kMicNameLabelTag))
              : nullptr;
        return label ? label->text() : "(no label)";
    }
    // The mics whose cells hold a bubble.
    std::vector<int> bubbles() const {
        std::vector<int> out;
        for (int mic = 1; mic <= 3; ++mic) {
            auto c = cell(mic);
            if (c && c->viewWithTag(Screen::kVideoDetailTag)) out.push_back(mic);
        }
        return out;
    }
    ui::ViewPtr bubble(int mic) const {
        auto c = cell(mic);
        return c ? c->viewWithTag(Screen::kVideoDetailTag) : nullptr;
    }
    // The bubble's button at that x (its buttons differ in x).
    std::shared_ptr<ui::Button> bubbleButton(int mic, double x) const {
        auto b = bubble(mic);
        if (!b) return nullptr;
        for (const auto& v : b->subviews())
            if (auto button = std::dynamic_pointer_cast<ui::Button>(v))
                if (button->frame().x() == x) return button;
        return nullptr;
    }
    std::shared_ptr<ui::Button> pauseButton(int mic) const { return bubbleButton(mic, 235); }
    void frame(int mic) {
        auto bytes = rctest::videoFrame(kFrameWidth, kFrameHeight, {40 * mic, 200, 90});
        screen->playMicVideo(bytes.data(), kFrameWidth, kFrameHeight, mic);
        app.runUntilIdle();
    }
    bool reached(int mic) const { return tile(mic) && tile(mic)->width() == kFrameWidth; }
};

// ---- cells --------------------------------------------------------------------------------

TEST_F(CarouselFixture, EachMicHasACellWithItsTileFramePictureAndName) {
    enter();
    auto carousel = screen->videoListView();
    ASSERT_TRUE(carousel);
    EXPECT_EQ(carousel->frame(), Screen::kCarouselFrame);
    EXPECT_EQ(carousel->superview(), screen->view());
    EXPECT_EQ(carousel->show_circle_style, DRNCircleView::kShowWinding);
    ASSERT_EQ(carousel->circle_cell_array().size(), 3u);
    const std::vector<std::string> names{"1麦 Alice", "2麦 Bob", "3麦 此麦当前无人"};
    for (int mic = 1; mic <= 3; ++mic) {
        SCOPED_TRACE(mic);
        auto c = cell(mic);
        EXPECT_EQ(c->bounds().size, Screen::kCellFrame.size);
        auto picture = std::dynamic_pointer_cast<ui::ImageView>(c->subviews().front());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->frame(), Screen::kCellPictureFrame);
        ASSERT_TRUE(picture->image());
        EXPECT_EQ(picture->image()->name(), "BG_room_video_circle");
        auto t = tile(mic);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->frame(), Screen::kTileFrame);
        EXPECT_EQ(t->micInfoItem(), room->micList()[size_t(mic)]);
        EXPECT_TRUE(t->clipsToBounds());
        EXPECT_FALSE(t->showBgImageView());
        EXPECT_EQ(nameLabel(mic), names[size_t(mic - 1)]);
        // Frames go to the tiles the cells show.
        EXPECT_EQ(screen->micTile(mic), t);
    }
}

class FrontTable : public CarouselFixture, public ::testing::WithParamInterface<int> {};

TEST_P(FrontTable, TheCurrentMicsTileIsInFrontAfterEveryRebuild) {
    const int current = GetParam();
    room->currentMicIndex.set(unsigned(current));
    enter();
    auto carousel = screen->videoListView();
    EXPECT_EQ(carousel->selectedIndex(), current - 1);
    EXPECT_EQ(cell(current)->center(), carousel->restingPoint(current - 1));
    EXPECT_EQ(cell(current)->center(), Screen::kCarouselCentre);
    // A rebuild (a room change inside the screen) with another current mic.
    const int next = current % 3 + 1;
    room->currentMicIndex.set(unsigned(next));
    screen->OnMicList(nullptr);
    app.advance(kSettle);
    EXPECT_NE(screen->videoListView(), carousel);
    EXPECT_EQ(carousel->superview(), nullptr);
    EXPECT_EQ(screen->videoListView()->selectedIndex(), next - 1);
    EXPECT_EQ(cell(next)->center(), Screen::kCarouselCentre);
    EXPECT_EQ(bubbles(), (std::vector<int>{next}));
}

INSTANTIATE_TEST_SUITE_P(Mics, FrontTable, ::testing::Values(1, 2, 3));

TEST_F(CarouselFixture, TheCarouselGoesJustBelowTheChatInputBar) {
    pushRoomScreen();
    screen->switchWithIndex(Screen::kPublicChatPage);
    screen->OnMicList(nullptr);
    const auto& views = screen->view()->subviews();
    auto at = [&](const ui::ViewPtr& v) { return std::find(views.begin(), views.end(), v); };
    auto bar = find(Screen::kChatToolViewTag);
    ASSERT_TRUE(bar);
    EXPECT_EQ(at(screen->videoListView()) + 1, at(bar));
}

TEST_F(CarouselFixture, AMicListArrivingWhileTheTitleBarShowsLeavesTheBarOnTop) {
    pushRoomScreen();
    ASSERT_TRUE(toolBarShown());
    screen->OnMicList(nullptr);
    const auto& views = screen->view()->subviews();
    auto at = [&](const ui::ViewPtr& v) { return std::find(views.begin(), views.end(), v); };
    EXPECT_EQ(at(screen->videoListView()) + 1, at(find(Screen::kToolViewTag)));
    // Gone and shown again, the bar is added on top.
    screen->removeToolView();
    screen->showToolView();
    EXPECT_EQ(views.back(), find(Screen::kToolViewTag));
}

TEST_F(CarouselFixture, TheSpeakersArrivedRenameTheMicsAndRecomputeTheirTiles) {
    enter();
    auto carol = addUser(30, "Carol", 3);
    tile(3)->setShowVideoType(Tile::kVideo);
    screen->OnSpeakerList();
    EXPECT_EQ(nameLabel(3), "3麦 Carol");
    EXPECT_EQ(nameLabel(1), "1麦 Alice");
    EXPECT_EQ(tile(3)->showVideoType(), Tile::kLoading);
}

TEST_F(CarouselFixture, TheRoomEnteredLoadsNewCellsForTheFrames) {
    enter();
    auto before = tile(1);
    screen->OnLoginRoomSucc();
    ASSERT_TRUE(tile(1));
    EXPECT_NE(tile(1), before);
    EXPECT_EQ(screen->micTile(1), tile(1));
}

// ---- the detail bubble ------------------------------------------------------------------------

TEST_F(CarouselFixture, TheBubbleLiesOverTheTilesLowerEdgeWithItsButtons) {
    enter();
    auto b = std::dynamic_pointer_cast<ui::ImageView>(bubble(1));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->frame(), (ui::Rect{-2, 365.5, 505, 47.5}));
    EXPECT_TRUE(b->isUserInteractionEnabled());
    ASSERT_TRUE(b->image());
    EXPECT_EQ(b->image()->name(), "BG_room_video_detail");
    EXPECT_EQ(imageName(pauseButton(1)), "Btn_suspend_video");
    EXPECT_EQ(imageName(bubbleButton(1, 455)), "Btn_room_userList_send_share");
    EXPECT_EQ(imageName(bubbleButton(1, 405)), "Btn_room_userList_send_chat");
    EXPECT_EQ(imageName(bubbleButton(1, 355)), "Btn_room_userList_send_gift");
    // The speaker's applause count beside the flower.
    alice->applaudCount.set(12);
    screen->removeVideoDetailView();
    screen->setUpVideoDetailView();
    bool count = false;
    for (const auto& v : bubble(1)->subviews())
        if (auto label = std::dynamic_pointer_cast<ui::Label>(v))
            count = count || (label->text() == "12" && label->frame().x() == 42.5);
    EXPECT_TRUE(count);
}

struct BubbleStep {
    double at;          // seconds after the mic list arrived (its bubble opened)
    const char* event;  // "tap" the front tile, "tapOther" mic 2's tile, "rebuild"
};

struct BubbleCase {
    const char* name;
    std::vector<BubbleStep> steps;
    double checkAt;
    std::vector<int> shown;
};

class BubbleTable : public CarouselFixture, public ::testing::WithParamInterface<BubbleCase> {};

TEST_P(BubbleTable, ATapTogglesTheBubbleWhichGoesThreeSecondsLater) {
    const BubbleCase& c = GetParam();
    pushRoomScreen();
    screen->OnMicList(nullptr);
    double t = 0;
    for (const BubbleStep& s : c.steps) {
        app.advance(s.at - t);
        t = s.at;
        const std::string e = s.event;
        if (e == "tap") screen->touchEndCircleViewCell(*cell(1), 0);
        if (e == "tapOther") screen->touchEndCircleViewCell(*cell(2), 1);
        if (e == "rebuild") screen->OnMicList(nullptr);
    }
    app.advance(c.checkAt - t);
    EXPECT_EQ(bubbles(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Times, BubbleTable,
    ::testing::Values(BubbleCase{"OpenAfterTheMicList", {}, 0.1, {1}},
                      BubbleCase{"StillThereBeforeThreeSeconds", {}, 2.9, {1}},
                      BubbleCase{"GoneAfterThreeSeconds", {}, 3.1, {}},
                      BubbleCase{"TappedAwaySooner", {{1.0, "tap"}}, 1.1, {}},
                      BubbleCase{"TappedAgainAfterItWent", {{3.5, "tap"}}, 3.6, {1}},
                      BubbleCase{"TappedAgainLivesItsOwnThreeSeconds", {{3.5, "tap"}}, 6.4, {1}},
                      BubbleCase{"TappedAgainGoesThreeSecondsLater", {{3.5, "tap"}}, 6.6, {}},
                      BubbleCase{"AnotherMicTappedOpensItsOwn", {{3.5, "tapOther"}}, 3.6, {2}},
                      BubbleCase{"ARebuildShowsItAgain", {{1.0, "rebuild"}}, 3.5, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarouselFixture, ATapOnASideTileMakesItsMicCurrentAndBringsItToTheFront) {
    enter();
    app.advance(3.5);  // the first bubble went
    const ui::Point side = tile(2)->convertPointToView({250, 200}, nullptr);
    app.tap(side);
    app.advance(kSettle);
    EXPECT_EQ(room->currentMicIndex.get(), 2u);
    EXPECT_EQ(screen->videoListView()->selectedIndex(), 1);
    EXPECT_EQ(cell(2)->center(), Screen::kCarouselCentre);
    EXPECT_EQ(bubbles(), (std::vector<int>{2}));
}

struct TargetCase {
    const char* name;
    int page;
    int mic;
    const char* button;  // "" the bubble's opening, else "chat" or "gift"
    int64_t target;      // 0: everybody
};

class ChatTargetTable : public CarouselFixture, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(ChatTargetTable, TheMicsSpeakerBecomesTheChatTargetOnTheChatPages) {
    const TargetCase& c = GetParam();
    pushRoomScreen();
    screen->switchWithIndex(c.page);
    screen->setCurrentUserItem(bob);
    room->currentMicIndex.set(unsigned(c.mic));
    screen->OnMicList(nullptr);
    const std::string b = c.button;
    if (b == "chat") screen->sendChatToCurrentUserItem();
    if (b == "gift") screen->sendGiftToCurrentUserItem();
    const auto& target = screen->currentUserItem();
    EXPECT_EQ(target ? target->ID.get() : 0, c.target);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ChatTargetTable,
    ::testing::Values(TargetCase{"PublicChat", 0, 1, "", roomtest::kAlice},
                      TargetCase{"PrivateChat", 1, 1, "", roomtest::kAlice},
                      TargetCase{"AnEmptyMicClearsIt", 0, 3, "", 0},
                      TargetCase{"UserListKeepsIt", 2, 1, "", roomtest::kBob},
                      TargetCase{"OtherAppsKeepsIt", 3, 1, "", roomtest::kBob},
                      TargetCase{"ChatButtonOnPublicChat", 0, 1, "chat", roomtest::kAlice},
                      TargetCase{"GiftButtonOnAnEmptyMic", 1, 3, "gift", 0},
                      // The user list's chat with the speaker makes him the target.
                      TargetCase{"ChatButtonOnTheUserList", 2, 1, "chat", roomtest::kAlice}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- pause and resume -------------------------------------------------------------------------

TEST_F(CarouselFixture, PausingSwapsTheButtonPausesTheTileAndClosesTheBubbleLater) {
    enter();
    roomEnv->calls.clear();
    auto pause = pauseButton(1);
    ASSERT_TRUE(pause);
    app.advance(2.0);
    pause->sendActionsForControlEvents(ui::ControlEventTouchUpInside);

    EXPECT_FALSE(room->micList()[1]->localVideoOpenState.get());
    EXPECT_EQ(imageName(pause), "Btn_play_video");
    EXPECT_EQ(roomEnv->callsOf("closeVideo"), (Calls{"closeVideoMicOfIndex 1"}));
    EXPECT_EQ(tile(1)->showVideoType(), Tile::kAudioOnlyBySettings);
    // The bubble now goes 3.0 s after the pause, not after its opening.
    app.advance(2.9);
    EXPECT_EQ(bubbles(), (std::vector<int>{1}));
    app.advance(0.2);
    EXPECT_TRUE(bubbles().empty());
    // A reopened bubble offers the resume.
    screen->setUpVideoDetailView();
    EXPECT_EQ(imageName(pauseButton(1)), "Btn_play_video");
}

TEST_F(CarouselFixture, ResumingOpensTheVideoAndKeepsTheBubbleUntilTappedAway) {
    room->micList()[1]->localVideoOpenState.set(false);
    enter();
    EXPECT_EQ(imageName(pauseButton(1)), "Btn_play_video");
    roomEnv->calls.clear();
    pauseButton(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);

    EXPECT_TRUE(room->micList()[1]->localVideoOpenState.get());
    EXPECT_EQ(imageName(pauseButton(1)), "Btn_suspend_video");
    EXPECT_EQ(roomEnv->callsOf("openVideo"), (Calls{"openVideoMicOfIndex 1"}));
    EXPECT_EQ(tile(1)->showVideoType(), Tile::kLoading);
    app.advance(30);
    EXPECT_EQ(bubbles(), (std::vector<int>{1}));
    screen->touchEndCircleViewCell(*cell(1), 0);
    EXPECT_TRUE(bubbles().empty());
}

TEST_F(CarouselFixture, PausingOnPublicChatMakesTheSpeakerTheTarget) {
    pushRoomScreen();
    screen->switchWithIndex(Screen::kPublicChatPage);
    screen->OnMicList(nullptr);
    screen->setCurrentUserItem(bob);
    pauseButton(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(screen->currentUserItem());
    EXPECT_EQ(screen->currentUserItem()->ID.get(), roomtest::kAlice);
}

// ---- frames -----------------------------------------------------------------------------------

struct FrameStep {
    double at;  // seconds after the screen appeared
    std::function<void(Screen&)> event;
};

struct FrameCase {
    const char* name;
    std::vector<FrameStep> steps;
    double frameAt;
    int mic;
    bool drawn;
};

class FrameTable : public CarouselFixture, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTable, AFrameReachesItsMicsTileOnlyWhileTheGateIsOpen) {
    const FrameCase& c = GetParam();
    pushRoomScreen();
    screen->OnMicList(nullptr);
    double t = 0;
    for (const FrameStep& s : c.steps) {
        app.advance(s.at - t);
        t = s.at;
        s.event(*screen);
    }
    app.advance(c.frameAt - t);
    frame(c.mic);
    for (int mic = 1; mic <= 3; ++mic) {
        SCOPED_TRACE(mic);
        const bool expected = c.drawn && mic == c.mic;
        EXPECT_EQ(reached(mic), expected);
        EXPECT_EQ(tile(mic)->showVideoType() == Tile::kVideo, expected);
    }
}

using roomtest::background;
using roomtest::disappear;
using roomtest::foreground;
using roomtest::resign;

INSTANTIATE_TEST_SUITE_P(
    Gate, FrameTable,
    ::testing::Values(
        FrameCase{"InTheFirstSecondDropped", {}, 0.9, 1, false},
        FrameCase{"AfterTheFirstSecondDrawn", {}, 1.1, 1, true},
        FrameCase{"OnItsOwnMicsTile", {}, 1.1, 3, true},
        FrameCase{"InactiveDropped", {{1.5, resign}}, 2.0, 2, false},
        FrameCase{"InTheBackgroundDropped", {{1.5, background}}, 2.0, 2, false},
        FrameCase{"BackInTheForegroundDrawn", {{1.5, background}, {2.0, foreground}}, 2.0, 2, true},
        FrameCase{"LeftDropped", {{1.5, disappear}}, 2.0, 1, false},
        FrameCase{"NoSuchMicDropped", {}, 1.1, 4, false},
        FrameCase{"MicZeroDropped", {}, 1.1, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarouselFixture, AFrameBeforeTheMicListIsDropped) {
    pushRoomScreen();
    app.advance(1.1);
    frame(1);  // no tiles yet: nothing to reach, nothing to crash
    screen->OnMicList(nullptr);
    EXPECT_FALSE(reached(1));
    frame(1);
    EXPECT_TRUE(reached(1));
}

TEST_F(CarouselFixture, TheScreenGoneLeavesNoTileForFrames) {
    enter();
    std::weak_ptr<Tile> kept = tile(1);
    nav->popViewControllerAnimated(false);
    app.runUntilIdle();
    screen.reset();
    app.advance(5);
    EXPECT_TRUE(kept.expired());
}

}  // namespace

namespace {

// The neighbours of a position among three, as the dormant anchor strip's
// video grids place them.
struct NeighbourCase {
    int index, left, right;
};

class NeighbourTable : public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(NeighbourTable, LeftAndRightAmongThree) {
    const NeighbourCase& c = GetParam();
    EXPECT_EQ(LRRoomViewController::getLeftVideoIndex(c.index), c.left);
    EXPECT_EQ(LRRoomViewController::getRightVideoIndex(c.index), c.right);
}

INSTANTIATE_TEST_SUITE_P(Positions, NeighbourTable,
                         ::testing::Values(NeighbourCase{0, 2, 1}, NeighbourCase{1, 0, 2},
                                           NeighbourCase{2, 1, 0}, NeighbourCase{5, 0, 0}));

}  // namespace
