// The room screen's life-cycle: the delegate roles, the video gate, the
// room entered and a failed move, back and the user sent out, popovers
// closed by the user, and the mics' audio start.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/ViewController.h"
#include "tests/app/room/screen/RoomScreenFixture.h"

namespace {

using roomtest::Calls;
using roomtest::RoomFixture;
using Screen = LRRoomViewController;

TEST_F(RoomFixture, ComingOnScreenTakesTheRoomAndMediaRolesAndHidesTheBar) {
    pushRoomScreen();
    // Comparing the whole list fixes the order too: the room role is taken first, then the media
    // role.
    EXPECT_EQ(roomEnv->callsOf("set"), (Calls{"setRoomDelegate", "setMediaDelegate"}));
    // The screen has several base classes, so its address is converted to the delegate type before
    // comparing; the two may differ as raw addresses.
    EXPECT_EQ(roomEnv->roomDelegate.lock().get(),
              static_cast<services::room::LRRoomWebClientDelegate*>(screen.get()));
    EXPECT_EQ(roomEnv->mediaDelegate.lock().get(),
              static_cast<services::media::LRMediaWebclientMangerDelegate*>(screen.get()));
    EXPECT_TRUE(screen->wantsMicVideo());
    // Only a lower bound is checked, so coming on screen may take the base roles more than once.
    EXPECT_GE(base->roleTakes, 1);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(screen->prefersStatusBarHidden());
}

// ---- the video gate ---------------------------------------------------------------------------

struct GateStep {
    // Counted from the appearance and not from the step before, so the steps of a case must be
    // listed in rising order.
    double at;  // seconds after the screen appeared
    std::function<void(Screen&)> event;
};

struct GateCase {
    const char* name;
    std::vector<GateStep> steps;
    // On the same scale as the steps, and not earlier than the last of them, or the clock would be
    // asked to go back.
    double checkAt;
    bool open;
};

class VideoGateTable : public RoomFixture, public ::testing::WithParamInterface<GateCase> {};

TEST_P(VideoGateTable, FramesAreDrawnOnlyWhileTheGateIsOpen) {
    const GateCase& c = GetParam();
    pushRoomScreen();
    // Pushing does not move the clock, so this is time 0, when the gate must still be closed.
    EXPECT_FALSE(screen->shouldPlayVideo());
    double t = 0;
    for (const GateStep& s : c.steps) {
        // Turns the absolute time into the wait since the last step. For the foreground case the
        // waits are 1.5, then 0.5, and a final 0 before the check at 2.0.
        app.advance(s.at - t);
        t = s.at;
        s.event(*screen);
    }
    app.advance(c.checkAt - t);
    EXPECT_EQ(screen->shouldPlayVideo(), c.open);
}

using roomtest::background;
using roomtest::disappear;
using roomtest::foreground;
using roomtest::resign;

// The first two rows bracket the opening at one second. The last two put the event at 0.5 and
// check at 2.0, well after that opening would have come.
INSTANTIATE_TEST_SUITE_P(
    Events, VideoGateTable,
    ::testing::Values(
        GateCase{"ClosedInTheFirstSecond", {}, 0.99, false},
        GateCase{"OpenAfterTheFirstSecond", {}, 1.01, true},
        GateCase{"ResignActiveCloses", {{1.5, resign}}, 1.6, false},
        GateCase{"BackgroundCloses", {{1.5, background}}, 3.0, false},
        GateCase{"ForegroundOpensAtOnce", {{1.5, background}, {2.0, foreground}}, 2.0, true},
        GateCase{"LeavingCloses", {{1.5, disappear}}, 1.6, false},
        // The opening still pending is not let in the background.
        GateCase{"BackgroundInTheFirstSecondStaysClosed", {{0.5, background}}, 2.0, false},
        GateCase{"LeftInTheFirstSecondStaysClosed", {{0.5, disappear}}, 2.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the room entered -------------------------------------------------------------------------

TEST_F(RoomFixture, TheRoomEnteredShowsPublicChatWithoutLoadViewBarOrPopover) {
    pushRoomScreen();
    auto popover = std::make_shared<ui::PopoverController>(std::make_shared<ui::ViewController>());
    popover->setDelegate(screen);
    popover->presentPopoverFromRect({0, 0, 40, 40}, *screen->view(), 15, false);
    // The screen can close only a popover it has been given, so this has to come before the room
    // is entered.
    screen->setPopoverControllerRoom(popover);
    screen->addFullLoadView("正在加载...", 0.7);
    // The bar must be up beforehand, or finding it gone afterwards would prove nothing.
    ASSERT_TRUE(toolBarShown());

    screen->OnLoginRoomSucc();

    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(screen->popoverControllerRoom(), nullptr);
    EXPECT_FALSE(shown(LRBaseViewController::kFullLoadViewTag));
    EXPECT_FALSE(toolBarShown());
    EXPECT_EQ(screen->currentSwitchActionIndex(), Screen::kPublicChatPage);
    EXPECT_EQ(pagesShown(), (std::vector<int>{Screen::kPublicChatPageTag}));
    EXPECT_TRUE(shown(Screen::kChatToolViewTag));
    // A second entry (a move inside the screen) keeps page 0 as it is.
    auto page = find(Screen::kPublicChatPageTag);
    screen->OnLoginRoomSucc();
    // The test keeps the old page alive, so an equal pointer means the very same view and not a
    // rebuilt one at the same address.
    EXPECT_EQ(find(Screen::kPublicChatPageTag), page);
}

// ---- a failed move to another room ------------------------------------------------------------

struct FailCase {
    const char* name;
    int code;
    // No text makes the screen fall back on its own tip, as in the last row of the table; a given
    // text is shown unchanged.
    std::optional<std::string> text;
    std::string tip;
};

class FailedMoveTable : public RoomFixture, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailedMoveTable, LeavesTheRoomAndShowsTheTipOnTheHall) {
    const FailCase& c = GetParam();
    pushRoomScreen();
    // The user is first properly inside a room, so the failure below is that of a move and not of
    // a first entry.
    screen->OnLoginRoomSucc();
    auto other = std::make_shared<LRRoomItem>();
    other->initWithRoomID(10002, std::string("other room"));
    screen->selectedRoomItem(other);
    // This is the router's log, separate from roomEnv's: for the move, the router's environment
    // hands the room role to the screen.
    EXPECT_EQ(env->calls.back(), "setRoomDelegate LRRoomViewController");
    EXPECT_TRUE(shown(LRBaseViewController::kFullLoadViewTag));
    // Cleared so that the full comparison below sees only what the failure causes: one LogOutRoom
    // and nothing else.
    roomEnv->calls.clear();

    screen->OnLoginRoomFailed(c.code, c.text);
    app.advance(1.0);

    EXPECT_FALSE(shown(LRBaseViewController::kFullLoadViewTag));
    EXPECT_EQ(roomEnv->calls, (Calls{"LogOutRoom"}));
    EXPECT_EQ(nav->topViewController(), hall);
    // The tip must be on the hall, because the room screen is popped and a tip on it would go with
    // it.
    EXPECT_EQ(tipText(hall), c.tip);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, FailedMoveTable,
    ::testing::Values(FailCase{"NoNetwork", 1001, "无法连接网络，请配置您的网络重新尝试！",
                               "无法连接网络，请配置您的网络重新尝试！"},
                      FailCase{"TimedOut", 2, "连接服务器超时，请您稍后重新尝试！",
                               "连接服务器超时，请您稍后重新尝试！"},
                      FailCase{"RoomFull", 3, "人数已满", "人数已满"},
                      FailCase{"ServerWithoutText", 1, std::nullopt,
                               "进入房间失败，请您重新尝试！"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- back, and the user sent out of the room --------------------------------------------------

TEST_F(RoomFixture, BackLeavesTheRoomAndPopsToTheHall) {
    pushRoomScreen();
    auto bar = find(Screen::kToolViewTag);
    // The tap below goes to a fixed point, 5 + 25 = 30 across and 19 + 9.25 + 13 = 41.25 down, and
    // would hit something else without the bar.
    ASSERT_NE(bar, nullptr);
    // The back button, at (5, 9.25) in the bar at (0, 19).
    app.tap({5 + 25, 19 + 9.25 + 13});
    app.advance(1.0);
    EXPECT_EQ(roomEnv->callsOf("LogOutRoom"), (Calls{"LogOutRoom"}));
    EXPECT_EQ(nav->topViewController(), hall);
}

TEST_F(RoomFixture, AUserSentOutLeavesTheRoomThroughTheAlert) {
    pushRoomScreen();
    screen->OnUserBeOperatedNotify(1, roomtest::kMe, 14, "您被请出了房间");
    auto shownAlerts = alerts();
    ASSERT_FALSE(shownAlerts.empty());
    EXPECT_EQ(shownAlerts.back()->tag(), LRBaseViewController::kOperatedAlertTag);
    // Answering the alert is what takes the user out: the button leads to one LogOutRoom and back
    // to the hall.
    tapAlertButton(0);
    EXPECT_EQ(roomEnv->callsOf("LogOutRoom"), (Calls{"LogOutRoom"}));
    EXPECT_EQ(nav->topViewController(), hall);
}

TEST_F(RoomFixture, LeavingFromBelowAnotherScreenPopsNothing) {
    pushRoomScreen();
    auto page = std::make_shared<LRBaseViewController>(base);
    nav->pushViewController(page, false);
    app.runUntilIdle();
    // The room is left although another page covers the screen. The pop has to depend on the
    // screen being on top, or it would remove that page instead.
    screen->logOutRoom();
    app.advance(1.0);
    EXPECT_EQ(roomEnv->callsOf("LogOutRoom"), (Calls{"LogOutRoom"}));
    EXPECT_EQ(nav->topViewController(), page);
}

// ---- popovers closed by the user --------------------------------------------------------------

TEST_F(RoomFixture, AClosedRoomPopoverGivesTheRolesBackAndIsForgotten) {
    pushRoomScreen();
    auto popover = std::make_shared<ui::PopoverController>(std::make_shared<ui::ViewController>());
    // The screen learns of the tap outside as the popover's delegate; without this line the close
    // would not reach it.
    popover->setDelegate(screen);
    popover->presentPopoverFromRect({971, 19, 27, 27}, *screen->view(), 15, false);
    screen->setPopoverControllerRoom(popover);
    roomEnv->calls.clear();
    // Pushing the screen has already taken the roles, so the count is saved and only the
    // difference is checked.
    const int takes = base->roleTakes;

    popover->tappedOutside();

    EXPECT_EQ(roomEnv->callsOf("setRoomDelegate"), (Calls{"setRoomDelegate"}));
    EXPECT_EQ(base->roleTakes, takes + 1);
    EXPECT_EQ(screen->popoverControllerRoom(), nullptr);
    // Closing the room popover takes the tool bar away as well, while closing the search popover
    // in the next test leaves it.
    EXPECT_FALSE(toolBarShown());
}

TEST_F(RoomFixture, AClosedSearchPopoverIsForgottenAndTheBarStays) {
    pushRoomScreen();
    auto popover = std::make_shared<ui::PopoverController>(std::make_shared<ui::ViewController>());
    popover->setDelegate(screen);
    popover->presentPopoverFromRect({662, 476, 250, 32}, *screen->view(), 15, false);
    // The screen keeps this popover in a place of its own, which is how it tells the two kinds
    // apart when one is closed.
    screen->setSearchUserListPopoverController(popover);
    roomEnv->calls.clear();

    popover->tappedOutside();

    EXPECT_EQ(roomEnv->callsOf("setRoomDelegate"), (Calls{"setRoomDelegate"}));
    EXPECT_EQ(screen->searchUserListPopoverController(), nullptr);
    EXPECT_TRUE(toolBarShown());
}

// ---- the mics' audio start --------------------------------------------------------------------

TEST_F(RoomFixture, AMicsAudioStartOpensItsAudioASecondLater) {
    pushRoomScreen();
    // The message counts mics from 0 and openAudioMicOfIndex from 1, so 0 and 2 open mics 1 and 3.
    screen->OnAudioMessageStart(0);
    screen->OnAudioMessageStart(2);
    app.advance(0.99);
    EXPECT_TRUE(roomEnv->callsOf("openAudio").empty());
    // The clock now stands at 1.01 seconds, just past the delay. Both mics must have opened, so a
    // second start does not replace one still waiting.
    app.advance(0.02);
    EXPECT_EQ(roomEnv->callsOf("openAudio"),
              (Calls{"openAudioMicOfIndex 1", "openAudioMicOfIndex 3"}));
}

}  // namespace
