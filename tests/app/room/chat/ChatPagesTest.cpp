// Pages 0 and 1 of the room screen: the public page with its ticker and the
// shared table, following the bottom, the chat target with its name-tap
// tips, the partner tabs, the routing of new lines and the unread badge.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/room/messages/LRPrivateChatCell.h"
#include "app/widgets/LRCustomSegmentedView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "tests/app/room/chat/ChatFixture.h"

namespace chat_pages_test {

using chattest::ChatFixture;
using chattest::Screen;

TEST_F(ChatFixture, PublicPageHasTheTickerTheDividerAndTheSharedTable) {
    openPage(Screen::kPublicChatPage);
    auto page = find(Screen::kPublicChatPageTag);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->frame(), (ui::Rect{165, 470, 775, 300}));
    EXPECT_TRUE(page->clipsToBounds());
    ASSERT_EQ(page->subviews().size(), 3u);
    auto strip = page->subviews()[0];
    EXPECT_EQ(strip->frame(), (ui::Rect{15, 12, 745, 20}));
    EXPECT_TRUE(strip->clipsToBounds());
    ASSERT_EQ(strip->subviews().size(), 1u);
    EXPECT_EQ(strip->subviews()[0], screen->giftShowView());
    EXPECT_EQ(screen->giftShowView()->frame(), (ui::Rect{0, 0, 745, 20}));
    EXPECT_TRUE(screen->giftShowView()->bodyLabel()->isAutoAdjustWidht);
    EXPECT_EQ(screen->giftShowView()->bodyLabel()->imageSize, (ui::Size{15, 15}));
    auto divider = std::dynamic_pointer_cast<ui::ImageView>(page->subviews()[1]);
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->frame(), (ui::Rect{0, 44, 775, 5}));
    EXPECT_EQ(divider->image()->name(), "IM_gift_line");
    EXPECT_EQ(page->subviews()[2], table());
    EXPECT_EQ(table()->frame(), (ui::Rect{15, 51, 745, 200}));
    EXPECT_TRUE(shown(Screen::kChatToolViewTag));
}

TEST_F(ChatFixture, OneTableServesBothPagesAndPublicLinesAreMeasuredOnce) {
    openPage(Screen::kPublicChatPage);
    auto first = table();
    auto line = publicLine(kAliceId, "hello everybody");
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    const float measured = line->contentHeight.get();
    EXPECT_GT(measured, 16);
    // A later height request reads the kept height.
    line->contentHeight.set(99);
    table()->reloadData();
    EXPECT_DOUBLE_EQ(table()->rectForRowAtIndexPath({0, 0}).height(), 99);

    screen->switchWithIndex(Screen::kPrivateChatPage);
    EXPECT_EQ(table(), first);
    EXPECT_EQ(table()->superview(), find(Screen::kPrivateChatPageTag));
    EXPECT_EQ(table()->frame(), (ui::Rect{30, 42.5, 715, 192.5}));
    // No partner: no rows.
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
}

// ---- following the bottom -------------------------------------------------------------------

struct FollowCase {
    const char* name;
    double fromBottom;  // how far the reader scrolled up before the new line
    bool follows;
};

class FollowBottom : public ChatFixture, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowBottom, ANewLineKeepsAReaderAtTheBottomThere) {
    const auto& c = GetParam();
    openPage(Screen::kPublicChatPage);
    for (int i = 0; i < 30; ++i) publicLine(kAliceId, "line " + std::to_string(i));
    auto& t = *table();
    const double bottom = t.contentSize().height - t.bounds().height();
    ASSERT_GT(bottom, 100);
    EXPECT_DOUBLE_EQ(t.contentOffset().y, bottom);  // each line followed

    // A reader scrolled further up than the top is at the top.
    const double reading = std::max(0.0, bottom - c.fromBottom);
    t.setContentOffset({0, reading});
    publicLine(kBobId, "one more");
    EXPECT_EQ(t.numberOfRowsInSection(0), 31);
    const double newBottom = t.contentSize().height - t.bounds().height();
    if (c.follows) {
        EXPECT_DOUBLE_EQ(t.contentOffset().y, newBottom);
    } else
        EXPECT_DOUBLE_EQ(t.contentOffset().y, reading);
}

INSTANTIATE_TEST_SUITE_P(Distances, FollowBottom,
                         ::testing::Values(FollowCase{"AtTheBottom", 0, true},
                                           FollowCase{"AlmostAtTheBottom", 4.5, true},
                                           FollowCase{"FivePointsUp", 5, false},
                                           FollowCase{"ScrolledUp", 80, false},
                                           FollowCase{"AtTheTop", 10000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatFixture, LinesThatFitDoNotScroll) {
    openPage(Screen::kPublicChatPage);
    publicLine(kAliceId, "one");
    publicLine(kBobId, "two");
    EXPECT_DOUBLE_EQ(table()->contentOffset().y, 0);
}

// The one table goes from page to page: scrolled down the user list of a
// full room, it comes back to a public page of two lines with those lines in
// view, and the user list opens at its top again.
TEST_F(ChatFixture, ThePageSwitchLeavesNoStaleOffsetInTheSharedTable) {
    for (int i = 0; i < 40; ++i) addUser(500 + i, "user" + std::to_string(i), 0);
    openPage(Screen::kPublicChatPage);
    publicLine(kAliceId, "one");
    publicLine(kBobId, "two");
    screen->switchWithIndex(Screen::kUserListPage);
    screen->segmentedView()->buttonAt(2)->sendActionsForControlEvents(
        ui::ControlEventTouchUpInside);
    auto t = table();
    ASSERT_GT(t->contentSize().height, 2000);
    t->setContentOffset({0, t->contentSize().height - t->bounds().height()});
    ASSERT_GT(t->contentOffset().y, 2000);

    screen->switchWithIndex(Screen::kPublicChatPage);
    app.runUntilIdle();
    EXPECT_DOUBLE_EQ(t->contentOffset().y, 0);
    t->layoutSubviews();
    for (int row = 0; row < 2; ++row) {
        auto cell = t->cellForRowAtIndexPath({0, row});
        ASSERT_TRUE(cell) << "row " << row << " is not on screen";
        EXPECT_TRUE(t->bounds().intersects(cell->frame())) << row;
    }

    screen->switchWithIndex(Screen::kUserListPage);
    EXPECT_DOUBLE_EQ(t->contentOffset().y, 0);
}

// ---- the gift ticker ------------------------------------------------------------------------

TEST_F(ChatFixture, TenGiftsAreShownOnePerStepAndALateOneAfterThem) {
    openPage(Screen::kPublicChatPage);
    std::vector<std::shared_ptr<LRBaseMessageItem>> gifts;
    for (int i = 1; i <= 10; ++i) {
        gifts.push_back(giftLine(i));
        screen->OnPublicChatNotify(gifts.back());
    }
    // Gift lines are not rows of the chat.
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
    auto ticker = screen->giftShowView();
    EXPECT_EQ(ticker->messageItem(), gifts[0]);
    EXPECT_FALSE(screen->giftShowIsEnd());
    for (int step = 1; step < 10; ++step) {
        app.advance(1.4);
        EXPECT_EQ(ticker->messageItem(), gifts[size_t(step - 1)]) << step;
        if (step == 3) {
            gifts.push_back(giftLine(11));
            screen->OnPublicChatNotify(gifts.back());
        }
        app.advance(0.1);
        EXPECT_EQ(ticker->messageItem(), gifts[size_t(step)]) << step;
    }
    app.advance(1.5);
    EXPECT_EQ(ticker->messageItem(), gifts[10]);
    app.advance(1.5);
    // The queue ran dry: the ticker is idle and keeps the last line.
    EXPECT_TRUE(screen->giftShowIsEnd());
    EXPECT_EQ(ticker->messageItem(), gifts[10]);
    // The next gift shows at once.
    auto next = giftLine(12);
    screen->OnPublicChatNotify(next);
    EXPECT_EQ(ticker->messageItem(), next);
}

TEST_F(ChatFixture, GiftsArrivingOnAnotherPageAreNotQueued) {
    openPage(Screen::kPrivateChatPage);
    screen->OnPublicChatNotify(giftLine(3));
    EXPECT_EQ(screen->giftQueueLength(), 0u);
    EXPECT_TRUE(screen->giftShowIsEnd());
}

// ---- the chat target ------------------------------------------------------------------------

struct TapCase {
    const char* name;
    int64_t id;
    const char* tip;  // "" when the user becomes the target
};

class NameTap : public ChatFixture, public ::testing::WithParamInterface<TapCase> {};

TEST_P(NameTap, ATappedNameBecomesTheTargetOrTellsWhyNot) {
    const auto& c = GetParam();
    openPage(Screen::kPublicChatPage);
    addUser(8001, "system", 0);
    screen->selectedUserID(c.id);
    EXPECT_EQ(tip(), c.tip);
    if (std::string(c.tip).empty()) {
        EXPECT_EQ(targetId(), c.id);
        EXPECT_EQ(targetTitle(), "Alice");
    } else {
        EXPECT_EQ(targetId(), 0);
        EXPECT_EQ(targetTitle(), "大家");
    }
}

INSTANTIATE_TEST_SUITE_P(Users, NameTap,
                         ::testing::Values(TapCase{"AUserInTheRoom", roomtest::kAlice, ""},
                                           TapCase{"AUserWhoLeft", 999, "用户已经离开了房间！"},
                                           TapCase{"Oneself", roomtest::kMe, "您不能和自己聊天！"},
                                           TapCase{"APlaceholder", 8001,
                                                   "不是有效的用户，请重新选择聊天对象!"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatFixture, ATargetChosenOnPage0IsAPartnerOnPage1) {
    openPage(Screen::kPublicChatPage);
    screen->setCurrentUserItem(bob);
    screen->setCurrentUserItem(alice);
    screen->setCurrentUserItem(bob);  // once only
    const auto partners = room->recentUserList();
    ASSERT_EQ(partners.size(), 2u);
    EXPECT_EQ(partners[0], bob);
    EXPECT_EQ(partners[1], alice);

    screen->switchWithIndex(Screen::kPrivateChatPage);
    auto tabs = screen->recentUserListTableView();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->superview(), find(Screen::kPrivateChatPageTag));
    EXPECT_EQ(tabs->frame(), (ui::Rect{0, 0, 775, 37.5}));
    ASSERT_EQ(tabs->numberOfTabs(), 2u);
    // The target's tab is selected.
    EXPECT_EQ(tabs->selectTabIndex(), 0u);
    EXPECT_EQ(tabs->tabsArray()[0]->textLabel()->text(), "Bob");
    EXPECT_EQ(tabs->tabsArray()[1]->textLabel()->text(), "Alice");
    EXPECT_DOUBLE_EQ(tabs->minTabWidth(), 775 / 4.5);
}

TEST_F(ChatFixture, ClearingTheTargetGoesBackToEverybodyAndPublicMode) {
    openPage(Screen::kPublicChatPage);
    screen->setCurrentUserItem(alice);
    auto oldBar = bar();
    auto whisper = std::dynamic_pointer_cast<ui::Button>(barBox()->subviews()[2]);
    ASSERT_NE(whisper, nullptr);
    screen->privateSwitchAction(*whisper);
    ASSERT_FALSE(screen->isPublic());
    // An empty mic's placeholder (id 0): everybody.
    auto nobody = std::make_shared<LRUserItem>();
    screen->setCurrentUserItem(nobody);
    EXPECT_EQ(targetId(), 0);
    EXPECT_TRUE(screen->isPublic());
    EXPECT_NE(bar(), oldBar);  // rebuilt
    EXPECT_EQ(targetTitle(), "大家");
}

// ---- partner tabs and private lines ----------------------------------------------------------

TEST_F(ChatFixture, PrivateLinesFillTheShownPartnersTableAndAddTabs) {
    openPage(Screen::kPrivateChatPage);
    privateLine(kAliceId, kMeId, "hi there");
    auto tabs = screen->recentUserListTableView();
    ASSERT_EQ(tabs->numberOfTabs(), 1u);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    // Shown, so read.
    EXPECT_EQ(alice->unReadMessageNum(), 0);

    // Another partner gets a tab; the table stays on Alice.
    privateLine(kBobId, kMeId, "psst");
    EXPECT_EQ(tabs->numberOfTabs(), 2u);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(bob->unReadMessageNum(), 1);
    auto bobsTab = tabNamed("Bob");
    ASSERT_NE(bobsTab, nullptr);
    EXPECT_FALSE(bobsTab->newImageView()->isHidden());
    EXPECT_TRUE(tabNamed("Alice")->newImageView()->isHidden());

    // Choosing Bob's tab makes him the target and shows his line.
    bobsTab->tabTableIndex();
    EXPECT_EQ(targetId(), kBobId);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(bob->unReadMessageNum(), 0);
    EXPECT_TRUE(bobsTab->newImageView()->isHidden());
}

TEST_F(ChatFixture, PrivateLinesArrivingOnPage0OnlyRaiseTheBadge) {
    openPage(Screen::kPublicChatPage);
    privateLine(kAliceId, kMeId, "one");
    privateLine(kAliceId, kMeId, "two");
    EXPECT_EQ(badgeText(), "2");
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
}

TEST_F(ChatFixture, ClosingTheShownTabMarksTheRestReadAndLowersTheBadge) {
    openPage(Screen::kPublicChatPage);
    for (int i = 0; i < 20; ++i) privateLine(kAliceId, kMeId, "line " + std::to_string(i));
    privateLine(kBobId, kMeId, "from bob");
    EXPECT_EQ(badgeText(), "21");
    screen->setCurrentUserItem(bob);

    screen->switchWithIndex(Screen::kPrivateChatPage);
    app.runUntilIdle();
    // Bob's line was shown; of Alice's none yet.
    EXPECT_EQ(badgeText(), "20");
    auto tabs = screen->recentUserListTableView();
    ASSERT_EQ(tabs->numberOfTabs(), 2u);
    ASSERT_NE(tabNamed("Alice"), nullptr);
    tabNamed("Alice")->tabTableIndex();
    app.runUntilIdle();
    EXPECT_EQ(targetId(), kAliceId);
    const int unread = alice->unReadMessageNum();
    ASSERT_GT(unread, 0);  // the rows above the visible ones
    ASSERT_LT(unread, 20);
    EXPECT_EQ(badgeText(), std::to_string(unread));

    tabNamed("Alice")->removeTableIndex();
    app.runUntilIdle();
    EXPECT_EQ(alice->unReadMessageNum(), 0);
    EXPECT_EQ(badgeText(), "(hidden)");
    ASSERT_EQ(room->recentUserList().size(), 1u);
    EXPECT_EQ(room->recentUserList()[0], bob);
    EXPECT_EQ(tabs->numberOfTabs(), 1u);
    // The chat target stays who it was.
    EXPECT_EQ(targetId(), kAliceId);
}

TEST_F(ChatFixture, PublicLinesArrivingOnPage1DoNotTouchTheTable) {
    openPage(Screen::kPrivateChatPage);
    publicLine(kAliceId, "in public");
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
}

// ---- the unread badge -----------------------------------------------------------------------

struct BadgeCase {
    int count;
    const char* shows;
};

class Badge : public ChatFixture, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(Badge, TheCountReadsUpTo99ThenDots) {
    pushRoomScreen();
    app.notifications().post(model::kNewPrivateMessage, std::any(GetParam().count));
    EXPECT_EQ(badgeText(), GetParam().shows);
}

INSTANTIATE_TEST_SUITE_P(Counts, Badge,
                         ::testing::Values(BadgeCase{0, "(hidden)"}, BadgeCase{1, "1"},
                                           BadgeCase{99, "99"}, BadgeCase{100, "..."},
                                           BadgeCase{250, "..."}, BadgeCase{-1, "(hidden)"}),
                         [](const auto& info) {
                             return "Count" +
                                    std::to_string(info.param.count < 0 ? 0 : info.param.count) +
                                    (info.param.count < 0 ? "Below" : "");
                         });

TEST_F(ChatFixture, TheBadgeTakesTheRoomsCountAfterALogin) {
    openPage(Screen::kOtherAppsPage);
    for (int i = 0; i < 3; ++i) line(model::kChatPrivate, kAliceId, kMeId, "x");
    screen->updateBadgeView();
    EXPECT_EQ(badgeText(), "3");
    EXPECT_EQ(screen->unreadNum(), 3);
}

}  // namespace chat_pages_test
