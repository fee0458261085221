// The room screen's frame: its view tree, the page switch and the
// background taps.
#include <gtest/gtest.h>

#include "app/widgets/UIBadgeView.h"
#include "platform/ui/ImageView.h"
#include "tests/app/room/screen/RoomScreenFixture.h"

namespace {

using roomtest::RoomFixture;
using Screen = LRRoomViewController;

TEST_F(RoomFixture, TheViewTreeHasTheRegionsAtTheirPlaces) {
    pushRoomScreen();
    const auto& root = screen->view();
    EXPECT_EQ(root->frame(), (ui::Rect{0, 0, 1024, 768}));
    // The background picture over the base screen's, then the tap catcher.
    bool sawRoomBackground = false;
    for (const auto& v : root->subviews())
        if (auto iv = std::dynamic_pointer_cast<ui::ImageView>(v))
            if (iv->image() && iv->image()->name() == "BG_room") {
                sawRoomBackground = true;
                EXPECT_TRUE(iv->isUserInteractionEnabled());
                EXPECT_EQ(iv->frame(), root->frame());
            }
    EXPECT_TRUE(sawRoomBackground);

    auto column = find(Screen::kSwitchColumnTag);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->frame(), (ui::Rect{95, 470, 70, 300}));
    for (int i = 0; i < 4; ++i) {
        auto b = column->viewWithTag(Screen::kPageButtonTag + i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->frame(), (ui::Rect{13, 22 + 74.0 * i, 44, 44})) << i;
        EXPECT_EQ(imageName(b),
                  (i == 3 ? "Icon_room_switch_selected3" : "Icon_room_switch" + std::to_string(i)));
    }
    // The unread badge sits on page button 1.
    auto button1 = column->viewWithTag(Screen::kPageButtonTag + 1);
    ASSERT_EQ(button1->subviews().size() >= 1, true);
    bool badge = false;
    for (const auto& v : button1->subviews())
        if (auto b = std::dynamic_pointer_cast<UIBadgeView>(v)) {
            badge = true;
            EXPECT_EQ(b->frame(), (ui::Rect{30, 0, 40, 20}));
        }
    EXPECT_TRUE(badge);
    // Page 3 is the first page.
    EXPECT_EQ(screen->currentSwitchActionIndex(), 3);
    EXPECT_EQ(pagesShown(), (std::vector<int>{Screen::kOtherAppsPageTag}));
    EXPECT_EQ(find(Screen::kOtherAppsPageTag)->frame(), (ui::Rect{165, 470, 775, 300}));
    EXPECT_FALSE(shown(Screen::kChatToolViewTag));
}

// ---- page switch ------------------------------------------------------------------------------

struct SwitchCase {
    const char* name;
    std::vector<int> road;  // pages switched to before the last step
    int to;
    std::vector<int> pages;  // page views on screen after
    bool inputBar;
    bool barRemoved;  // the title bar (shown before the last step) is gone
};

class PageSwitchTable : public RoomFixture, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(PageSwitchTable, ShowsOnePageAndMovesTheSelection) {
    const SwitchCase& c = GetParam();
    pushRoomScreen();
    for (int p : c.road) screen->switchWithIndex(p);
    const int before = screen->currentSwitchActionIndex();
    screen->showToolView();
    ASSERT_TRUE(toolBarShown());

    screen->switchWithIndex(c.to);

    EXPECT_EQ(pagesShown(), c.pages);
    EXPECT_EQ(shown(Screen::kChatToolViewTag), c.inputBar);
    EXPECT_EQ(toolBarShown(), !c.barRemoved);
    EXPECT_EQ(screen->currentSwitchActionIndex(), c.to);
    // Only the page shown carries the selected picture.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            pageButtonImage(i),
            (i == c.to ? "Icon_room_switch_selected" : "Icon_room_switch") + std::to_string(i))
            << "button " << i << " after " << before << " -> " << c.to;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PageSwitchTable,
    ::testing::Values(
        SwitchCase{"ThePageShownChangesNothing", {}, 3, {Screen::kOtherAppsPageTag}, false, false},
        SwitchCase{"ToPublicChat", {}, 0, {Screen::kPublicChatPageTag}, true, true},
        SwitchCase{"PublicToPrivate", {0}, 1, {Screen::kPrivateChatPageTag}, true, true},
        SwitchCase{"PrivateToUserList", {0, 1}, 2, {Screen::kUserListPageTag}, false, true},
        SwitchCase{"UserListToOtherApps", {2}, 3, {Screen::kOtherAppsPageTag}, false, true},
        SwitchCase{"PublicChatAgain", {0}, 0, {Screen::kPublicChatPageTag}, true, false},
        SwitchCase{"AnotherIndexShowsNoPage", {0}, 7, {}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomFixture, TappingThePageButtonOfThePageShownKeepsTheTitleBar) {
    pushRoomScreen();
    ASSERT_TRUE(toolBarShown());  // shown on appearing
    // Button 3 is at (95 + 13, 470 + 22 + 3 * 74) in the window.
    app.tap({95 + 13 + 22, 470 + 22 + 3 * 74 + 22});
    EXPECT_TRUE(toolBarShown());
    EXPECT_EQ(screen->currentSwitchActionIndex(), 3);
    // Another page's button switches and takes the bar away.
    app.tap({95 + 13 + 22, 470 + 22 + 22});
    EXPECT_FALSE(toolBarShown());
    EXPECT_EQ(screen->currentSwitchActionIndex(), 0);
    EXPECT_EQ(pagesShown(), (std::vector<int>{Screen::kPublicChatPageTag}));
}

TEST_F(RoomFixture, LeavingTheUserListTakesItsSearchBoxAndFieldAlong) {
    pushRoomScreen();
    screen->switchWithIndex(2);
    auto box = std::make_shared<ui::View>(Screen::kSearchBoxFrame);
    box->setTag(Screen::kSearchBoxTag);
    screen->view()->addSubview(box);
    auto field = screen->addSearchField();
    screen->switchWithIndex(0);
    EXPECT_FALSE(shown(Screen::kSearchBoxTag));
    EXPECT_EQ(field->superview(), nullptr);
}

// ---- background taps --------------------------------------------------------------------------

struct TapCase {
    const char* name;
    bool chatKeyboard;
    bool searchKeyboard;
    bool barBefore;
    bool barAfter;
};

class BackgroundTapTable : public RoomFixture, public ::testing::WithParamInterface<TapCase> {
  protected:
    static constexpr ui::Point kBackgroundAboveKeyboard{1, 300};
};

TEST_P(BackgroundTapTable, ClosesAKeyboardOrTogglesTheTitleBar) {
    const TapCase& c = GetParam();
    pushRoomScreen();
    screen->switchWithIndex(0);
    if (c.barBefore) screen->showToolView();
    ASSERT_EQ(toolBarShown(), c.barBefore);
    auto chat = screen->addChatField();
    auto search = screen->addSearchField();
    if (c.chatKeyboard) {
        ASSERT_TRUE(chat->becomeFirstResponder());
    }
    if (c.searchKeyboard) {
        ASSERT_TRUE(search->becomeFirstResponder());
    }

    // Above the keyboard (352 points high over the screen's bottom) and
    // beside the carousel: the keyboard takes its own taps.
    app.tap(kBackgroundAboveKeyboard);

    EXPECT_FALSE(chat->isFirstResponder());
    EXPECT_FALSE(search->isFirstResponder());
    EXPECT_EQ(toolBarShown(), c.barAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BackgroundTapTable,
    ::testing::Values(TapCase{"ShowsTheBar", false, false, false, true},
                      TapCase{"HidesTheBar", false, false, true, false},
                      TapCase{"ChatKeyboardClosesAndTheBarShows", true, false, false, true},
                      TapCase{"ChatKeyboardClosesAndTheBarHides", true, false, true, false},
                      TapCase{"SearchKeyboardOnlyCloses", false, true, false, false},
                      TapCase{"SearchKeyboardOnlyClosesTheBarStays", false, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomFixture, TheCarouselsTapLeavesButtonsTheirOwnTouches) {
    pushRoomScreen();
    auto button = std::make_shared<ui::Button>(ui::Rect{0, 0, 40, 40});
    auto plain = std::make_shared<ui::View>(ui::Rect{0, 0, 40, 40});
    ui::TapGestureRecognizer g;
    ui::Touch onButton, onTitle, onPlain;
    onButton.view = button;
    onTitle.view = button->titleLabel();
    button->addSubview(button->titleLabel());
    onPlain.view = plain;
    EXPECT_FALSE(screen->gestureRecognizer(g, onButton));
    EXPECT_FALSE(screen->gestureRecognizer(g, onTitle));
    EXPECT_TRUE(screen->gestureRecognizer(g, onPlain));
}

}  // namespace

// ---- the unread badge on page button 1 -------------------------------------------------------

namespace {

struct BadgeCase {
    const char* name;
    std::vector<int> posted;  // "newPrivateMessage" objects, in order
    bool hidden;
    std::string text;
};

class UnreadBadgeTable : public RoomFixture, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(UnreadBadgeTable, FollowsTheNewPrivateMessageNotices) {
    const BadgeCase& c = GetParam();
    pushRoomScreen();
    auto button1 = find(Screen::kSwitchColumnTag)->viewWithTag(Screen::kPageButtonTag + 1);
    std::shared_ptr<UIBadgeView> badge;
    for (const auto& v : button1->subviews())
        if (auto b = std::dynamic_pointer_cast<UIBadgeView>(v)) badge = b;
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isHidden());  // nothing unread in a new room
    for (int step : c.posted) app.notifications().post({"newPrivateMessage", std::any(step), {}});
    EXPECT_EQ(badge->isHidden(), c.hidden);
    if (!c.hidden) {
        EXPECT_EQ(badge->badgeString(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, UnreadBadgeTable,
                         ::testing::Values(BadgeCase{"OneNew", {1}, false, "1"},
                                           BadgeCase{"NewThenRead", {1, 1, -1}, false, "1"},
                                           BadgeCase{"AllRead", {1, -1}, true, ""},
                                           BadgeCase{"NinetyNine", {90, 9}, false, "99"},
                                           BadgeCase{"AHundredOrMore", {90, 10}, false, "..."}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
