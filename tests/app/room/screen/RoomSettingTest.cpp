// The room settings popover: its sections by the user's power and the mic
// count, the mic switches acting through the media manager on the stored
// state, and the hermit switch.
#include <gtest/gtest.h>

#include "app/room/screen/LRRoomSettingViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/room/screen/ActionsFixture.h"

namespace {

using roomtest::ActionsFixture;
using Settings = LRRoomSettingViewController;

class SettingFixture : public ActionsFixture {
  public:
    // The room screen must already be pushed, since the popover comes from its setting action. The
    // result is null when no popover came up or when it holds another controller, and the tests
    // that skip the null check rely on it having opened.
    std::shared_ptr<Settings> openSettings() {
        // The anchor stands about where the title bar has its setting button: x 919, and 19 for
        // the bar plus 9.25 inside it, which makes 28.25 and is written here as 28.
        auto b = anchorButton({919, 28, 27.5, 27.5});
        screen->settingAction(*b);
        app.runUntilIdle();
        const auto& pop = screen->popoverControllerRoom();
        return pop ? std::dynamic_pointer_cast<Settings>(pop->contentViewController()) : nullptr;
    }
    // A current room with mics 1 to n (the list's placeholder 0 first), as
    // after the room's mic list was rebuilt.
    void setMics(int n) {
        // The fixture's room is replaced by a new object rather than edited, so a cell built
        // earlier still carries a mic index that belonged to the old room.
        room = std::make_shared<LRCurrentRoomItem>();
        room->initWithId(roomtest::kRoomId);
        room->currentMicIndex.set(1);
        // The bound is inclusive, so a mic's place in the list equals its number: n = 3 gives the
        // items 0, 1, 2 and 3, and n = 0 leaves the placeholder alone.
        for (int i = 0; i <= n; ++i) {
            auto mic = std::make_shared<LRMicInfoItem>();
            mic->initWithMicIndex(i, true, LRMicInfoItem::kAudioOpen | LRMicInfoItem::kVideoOpen, 0,
                                  0, 0);
            room->addMicInfoItem(mic);
        }
        // The room is handed to the user only once its list is filled, so whoever reads the
        // current room from then on finds all of its mics.
        roomEnv->user->currentRoomItem.set(room);
    }
    // Asks the controller itself, as the table's data source, instead of the table. A test thus
    // reads what the controller gives for the row now, whether or not that row is on screen.
    std::shared_ptr<ui::TableViewCell> cell(Settings& s, int section, int row) {
        return s.cellForRowAtIndexPath(*s.tableView(), {section, row});
    }
    std::shared_ptr<ui::Switch> switchOf(const std::shared_ptr<ui::TableViewCell>& c) {
        return std::dynamic_pointer_cast<ui::Switch>(c->accessoryView());
    }
    // Flips a cell's switch as a person would (its value-changed action).
    void flip(const std::shared_ptr<ui::TableViewCell>& c) {
        auto sw = switchOf(c);
        // A failed ASSERT leaves only this helper, not the test that called it. It keeps the lines
        // below from using a null switch.
        ASSERT_NE(sw, nullptr);
        // The position changes before the action is sent, so a handler that reads the switch sees
        // the new position, as after a real touch.
        sw->setOn(!sw->isOn());
        sw->sendActionsForControlEvents(ui::ControlEventValueChanged);
        app.runUntilIdle();
    }
};

TEST_F(SettingFixture, OpensInASystemPopoverPointingRight) {
    pushRoomScreen();
    auto settings = openSettings();
    ASSERT_NE(settings, nullptr);
    const auto& pop = screen->popoverControllerRoom();
    EXPECT_TRUE(pop->isPopoverVisible());
    EXPECT_EQ(pop->popoverContentSize(), (ui::Size{320, 400}));
    // The arrow points right, so the popover lies to the left of the button. On the right there
    // are only 1024 - 946.5 = 77.5 points, too few for a width of 320.
    EXPECT_EQ(pop->popoverArrowDirection(), ui::PopoverArrowDirectionRight);
    EXPECT_EQ(settings->view()->frame().size, (ui::Size{320, 400}));
    EXPECT_EQ(settings->tableView()->frame(), (ui::Rect{0, 5, 320, 400}));
    EXPECT_EQ(settings->tableView()->style(), ui::TableViewStyle::Grouped);
    EXPECT_EQ(settings->roomViewController(), screen);
}

struct SectionCase {
    const char* name;
    int power;
    int mics;
    // The length of this list is also the number of sections expected, so a case states both with
    // one value.
    std::vector<std::string> firstRows;  // row 0 of each section
};
class Sections : public SettingFixture, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(Sections, FollowPowerAndMicCount) {
    const SectionCase& c = GetParam();
    // Power and mics are set before the screen is pushed and the popover opened, so the sections
    // can be checked without a reload.
    roomEnv->user->power.set(c.power);
    setMics(c.mics);
    pushRoomScreen();
    auto s = openSettings();
    auto& table = *s->tableView();
    ASSERT_EQ(s->numberOfSectionsInTableView(table), int(c.firstRows.size()));
    // Five and six are the two sides of the limit: at power 5 the first section is already mic 1,
    // at 6 the hermit section comes before it.
    const bool hermit = c.power > 5;
    for (size_t i = 0; i < c.firstRows.size(); ++i) {
        const int section = int(i);
        const bool isHermit = hermit && section == 0;
        EXPECT_EQ(s->numberOfRowsInSection(table, section), isHermit ? 1 : 2);
        EXPECT_EQ(cell(*s, section, 0)->textLabel()->text(), c.firstRows[i]) << section;
        if (!isHermit) {
            // The hermit section shifts the mics down by one. With it, section 1 gives 1 - 1 + 1 =
            // mic 1; without it, section 0 gives 0 - 0 + 1, again mic 1.
            const int mic = section - (hermit ? 1 : 0) + 1;
            EXPECT_EQ(cell(*s, section, 1)->textLabel()->text(),
                      mic <= 3 ? "                音频" : "");
            // The tag counts mics from zero, so mic 3 carries tag 2. A fourth mic still gets its
            // two rows and its tag 3, only without text.
            EXPECT_EQ(switchOf(cell(*s, section, 0))->tag(), mic - 1);
        }
        EXPECT_EQ(s->heightForRowAtIndexPath(table, {section, 0}), 40);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sections,
    ::testing::Values(
        SectionCase{"PowerFiveThreeMics",
                    5,
                    3,
                    {"1麦          视频", "2麦          视频", "3麦          视频"}},
        SectionCase{"PowerSixThreeMics",
                    6,
                    3,
                    {"隐身", "1麦          视频", "2麦          视频", "3麦          视频"}},
        SectionCase{"PowerSixNoMics", 6, 0, {"隐身"}},
        SectionCase{"OneMic", 0, 1, {"1麦          视频"}},
        SectionCase{"FourthMicHasNoText",
                    2,
                    4,
                    {"1麦          视频", "2麦          视频", "3麦          视频", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingFixture, SwitchingMicTwosVideoOffLeavesItsAudio) {
    pushRoomScreen();
    auto s = openSettings();
    // There is no hermit section here, so section 1 is mic 2. Row 0 is its video and row 1 its
    // audio.
    flip(cell(*s, 1, 0));
    EXPECT_EQ(actions->callsOf("closeVideoMicOfIndex"),
              (roomtest::Calls{"closeVideoMicOfIndex 2"}));
    EXPECT_FALSE(room->micList()[2]->localVideoOpenState.get());
    EXPECT_TRUE(room->micList()[2]->localAudioOpenState.get());
    EXPECT_TRUE(room->micList()[1]->localVideoOpenState.get());
    // The reload shows the stored states.
    EXPECT_FALSE(switchOf(cell(*s, 1, 0))->isOn());
    EXPECT_TRUE(switchOf(cell(*s, 1, 1))->isOn());
    flip(cell(*s, 1, 0));
    EXPECT_EQ(actions->callsOf("openVideoMicOfIndex 2").size(), 1u);
    EXPECT_TRUE(room->micList()[2]->localVideoOpenState.get());
}

TEST_F(SettingFixture, TheAudioSwitchActsOnTheStoredStateNotThePosition) {
    pushRoomScreen();
    auto s = openSettings();
    auto c = cell(*s, 2, 1);
    // The switch already shows off, the stored state is on: a change closes.
    switchOf(c)->setOn(false);
    // The switch ends where it began, on, and yet the change must close the mic, because the
    // stored state is on. A handler that sent the position would open it instead.
    switchOf(c)->setOn(true);
    switchOf(c)->sendActionsForControlEvents(ui::ControlEventValueChanged);
    EXPECT_EQ(actions->callsOf("closeAudioMicOfIndex"),
              (roomtest::Calls{"closeAudioMicOfIndex 3"}));
    EXPECT_FALSE(room->micList()[3]->localAudioOpenState.get());
    flip(cell(*s, 2, 1));
    EXPECT_EQ(actions->callsOf("openAudioMicOfIndex 3").size(), 1u);
}

TEST_F(SettingFixture, TheHermitSwitchSendsItsPosition) {
    roomEnv->user->power.set(6);
    pushRoomScreen();
    auto s = openSettings();
    EXPECT_FALSE(switchOf(cell(*s, 0, 0))->isOn());
    flip(cell(*s, 0, 0));
    // Unlike the mic switches, this one sends the position it was flipped to: it showed off, so
    // the flip sends YES.
    EXPECT_EQ(actions->callsOf("changeHermitState"), (roomtest::Calls{"changeHermitState YES"}));
    // The recorded call is not relied on to change the user's state, so the test stores it by hand
    // and then has the controller refresh.
    roomEnv->user->isHermitState.set(true);
    s->OnApplicationWillEnterForeground();
    EXPECT_TRUE(switchOf(cell(*s, 0, 0))->isOn());
}

// A switch built before the mic list was rebuilt smaller: its mic is gone
// and nothing is switched.
TEST_F(SettingFixture, ASwitchOfAMicThatIsGoneDoesNothing) {
    pushRoomScreen();
    auto s = openSettings();
    // This cell belongs to mic 3. After the rebuild the list ends at index 1, so an action that
    // looked up index 3 unchecked would read past its end.
    auto stale = cell(*s, 2, 0);
    setMics(1);
    flip(stale);
    EXPECT_TRUE(actions->callsOf("closeVideoMicOfIndex").empty());
    EXPECT_TRUE(actions->callsOf("openVideoMicOfIndex").empty());
    EXPECT_EQ(s->numberOfSectionsInTableView(*s->tableView()), 1);
}

TEST_F(SettingFixture, ReturningToTheForegroundShowsTheStoredStates) {
    pushRoomScreen();
    auto s = openSettings();
    // The state changes behind the popover's back, and coming to the foreground must bring the
    // switch of mic 1's audio in line with it.
    room->micList()[1]->localAudioOpenState.set(false);
    s->OnApplicationWillEnterForeground();
    EXPECT_FALSE(switchOf(cell(*s, 0, 1))->isOn());
}

}  // namespace
