// The title bar: its contents and its going 5.0 s after its last showing.
#include <gtest/gtest.h>

#include "platform/gfx/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimation.h"
#include "tests/app/room/screen/RoomScreenFixture.h"

namespace {

using roomtest::RoomFixture;
using Screen = LRRoomViewController;

// Looks only at the bar's direct children and returns the first label among them, or null when
// there is none.
std::shared_ptr<ui::Label> titleLabel(const ui::ViewPtr& bar) {
    for (const auto& v : bar->subviews())
        if (auto l = std::dynamic_pointer_cast<ui::Label>(v)) return l;
    return nullptr;
}

// Keeps the order of the subviews, which the bar's test depends on when it tells the four buttons
// apart by position.
std::vector<std::shared_ptr<ui::Button>> buttons(const ui::ViewPtr& bar) {
    std::vector<std::shared_ptr<ui::Button>> out;
    for (const auto& v : bar->subviews())
        if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) out.push_back(b);
    return out;
}

TEST_F(RoomFixture, TheBarHoldsBackTitleFavouriteSettingAndMore) {
    pushRoomScreen();
    auto bar = find(Screen::kToolViewTag);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 19, 1024, 46}));
    EXPECT_TRUE(bar->isUserInteractionEnabled());
    auto iv = std::dynamic_pointer_cast<ui::ImageView>(bar);
    ASSERT_TRUE(iv && iv->image());
    EXPECT_EQ(iv->image()->name(), "BG_home_tool_view");

    auto label = titleLabel(bar);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "local room(10001) 【2人】");
    // The label is as wide as its text plus 10, and is centred on the screen by that width. A text
    // 214 wide would give a label of 224 at x (1024 - 224) / 2 = 400.
    const double width = gfx::measureText(label->text(), gfx::Font::systemFont(20)).width + 10;
    EXPECT_DOUBLE_EQ(label->frame().width(), width);
    EXPECT_DOUBLE_EQ(label->frame().x(), (1024 - width) / 2);
    EXPECT_EQ(label->frame().height(), 46);
    EXPECT_EQ(label->textAlignment(), gfx::TextAlignment::Center);

    auto b = buttons(bar);
    // This has to be an ASSERT, because the lines below index the buttons without a further check.
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0]->frame(), (ui::Rect{5, 9.25, 50, 27.5}));
    EXPECT_EQ(imageName(b[0]), "Btn_home_back");
    // The three right-hand buttons are 27.5 wide and 52.5 apart, which leaves gaps of 25 between
    // them and 25 to the screen's edge: 971.5 + 27.5 = 999. The height centres them as well, since
    // (46 - 27.5) / 2 = 9.25.
    EXPECT_EQ(b[1]->frame(), (ui::Rect{971.5, 9.25, 27.5, 27.5}));
    EXPECT_EQ(imageName(b[1]), "Btn_home_more");
    EXPECT_EQ(b[2]->frame(), (ui::Rect{919, 9.25, 27.5, 27.5}));
    EXPECT_EQ(imageName(b[2]), "Btn_home_setting");
    EXPECT_EQ(b[3]->frame(), (ui::Rect{866.5, 9.25, 27.5, 27.5}));
    EXPECT_EQ(b[3]->tag(), Screen::kFavouriteButtonTag);
    EXPECT_EQ(imageName(b[3]), "Btn_home_save");
    EXPECT_EQ(b[3]->backgroundImageForState(ui::ControlStateHighlighted)->name(),
              "Btn_home_save_selected");
}

TEST_F(RoomFixture, AFavouriteRoomShowsTheFilledStar) {
    // The room is stored before the screen is pushed, so the bar finds it among the favourites
    // when it is first built.
    roomEnv->user->addStoreRoom(roomtest::kRoomId, std::string("local room"));
    pushRoomScreen();
    auto fav = find(Screen::kToolViewTag)->viewWithTag(Screen::kFavouriteButtonTag);
    EXPECT_EQ(imageName(fav), "Btn_home_save_is");
}

TEST_F(RoomFixture, ShowingFadesTheScreenInAndShowsTheStatusBarHidingFadesOut) {
    pushRoomScreen();
    auto fade = std::dynamic_pointer_cast<ui::Transition>(
        screen->view()->animationForKey(LRViewUitily::kFadeKey));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->type, ui::TransitionType::Fade);
    EXPECT_DOUBLE_EQ(fade->duration, 0.3);
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
    screen->removeToolView();
    // The transition is fetched anew under the same key, because the pointer held so far still
    // refers to the fade of the showing, with its 0.3 s.
    fade = std::dynamic_pointer_cast<ui::Transition>(
        screen->view()->animationForKey(LRViewUitily::kFadeKey));
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->duration, 0.2);
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    EXPECT_FALSE(toolBarShown());
}

TEST_F(RoomFixture, SettingUpTwiceMakesOneBar) {
    pushRoomScreen();
    // Pushing the screen has already put up a bar, so this is the second set-up. The count below
    // goes by tag and would find 2 if another bar were added.
    screen->setupToolView();
    int bars = 0;
    for (const auto& v : screen->view()->subviews()) bars += v->tag() == Screen::kToolViewTag;
    EXPECT_EQ(bars, 1);
}

// ---- 5.0 s after the last showing (manual clock) ------------------------------------------

struct BarTimeCase {
    const char* name;
    std::vector<double> showings;  // seconds after the first (at 0)
    // Five seconds after the last showing, or after the push when there is no other: a last
    // showing at 4.9 gives 9.9.
    double goneAt;
};

class TitleBarTimeTable : public RoomFixture, public ::testing::WithParamInterface<BarTimeCase> {};

TEST_P(TitleBarTimeTable, GoesFiveSecondsAfterItsLastShowing) {
    const BarTimeCase& c = GetParam();
    pushRoomScreen();  // the first showing, at 0
    double t = 0;
    for (double at : c.showings) {
        // The clock takes steps, not absolute times. For showings at 1.0 and 4.9 it moves by 1.0
        // and then by 3.9, and t remembers where it stands.
        app.advance(at - t);
        t = at;
        // Each repeated showing must come while the bar is still up, so that it tests the
        // prolonging of a pending removal and not a fresh start.
        ASSERT_TRUE(toolBarShown()) << "before the showing at " << at;
        screen->showToolView();
    }
    // The two checks close in on the moment from both sides: for 9.9 they look at 9.89 and at
    // 9.91. A removal left over from an earlier showing would already have taken the bar by the
    // first check.
    app.advance(c.goneAt - t - 0.01);
    EXPECT_TRUE(toolBarShown()) << "just before " << c.goneAt;
    app.advance(0.02);
    EXPECT_FALSE(toolBarShown()) << "just after " << c.goneAt;
}

INSTANTIATE_TEST_SUITE_P(Clock, TitleBarTimeTable,
                         ::testing::Values(BarTimeCase{"ShownOnce", {}, 5.0},
                                           BarTimeCase{"ShownAgainAt3", {3.0}, 8.0},
                                           BarTimeCase{"ShownAt1And4_9", {1.0, 4.9}, 9.9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomFixture, ABarTappedAwayAndShownAgainKeepsItsNewFiveSeconds) {
    pushRoomScreen();
    app.advance(2.0);
    app.tap(kBackground);  // hides
    EXPECT_FALSE(toolBarShown());
    app.advance(1.0);
    app.tap(kBackground);  // shows again at about 3.05 s
    // This reaches about 7.95 s. The removal planned by the first showing was due at 5.0 and must
    // not have struck the new bar, whose own time ends at about 8.05; the next step goes past
    // that.
    app.advance(4.9);
    EXPECT_TRUE(toolBarShown());
    app.advance(0.3);
    EXPECT_FALSE(toolBarShown());
}

TEST_F(RoomFixture, LeavingTheScreenCancelsThePendingRemoval) {
    pushRoomScreen();
    // Called directly, so the screen itself stays in place and its bar can still be looked for
    // after the five seconds have passed.
    screen->viewWillDisappear(false);
    EXPECT_FALSE(ui::Application::shared().isStatusBarHidden());
    app.advance(6.0);
    EXPECT_TRUE(toolBarShown());  // nothing took it away
}

}  // namespace
