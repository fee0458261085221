// Page 2, the room's user list: the segments and the table, opening a row,
// chat, gift and report from a row, the search popover and the search field
// over the keyboard.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/room/users/LRUserListCell.h"
#include "app/room/users/LRUserListViewController.h"
#include "app/widgets/LRCustomSegmentedView.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TableView.h"
#include "tests/app/room/screen/RoomScreenFixture.h"

namespace userlisttest {

using roomtest::kAlice;
using roomtest::kBob;
using roomtest::kMe;
using Screen = LRRoomViewController;

// The account manager's side of the page, recorded.
class UserListEnvironment : public roomtest::FakeRoomEnvironment {
  public:
    // Only records the request and answers nothing. A profile therefore arrives just when a test
    // calls OnUserInfo itself, which lets it look at the row before and after.
    void GetUserInfo(int64_t id) override { calls.push_back("GetUserInfo " + std::to_string(id)); }
    // Reports success for the sending alone. The outcome that the user sees comes through
    // OnFeedBackResult, which the tests call by hand.
    bool sendFeedBackContent(const std::string& text) override {
        reports.push_back(text);
        return true;
    }
    std::vector<std::string> reports;
};

class UserListPage : public roomtest::RoomFixture {
  protected:
    // Both pointers share one object: the base fixture uses it as its environment, and env keeps
    // the derived type so that tests can reach the reports. It is set in the constructor, before
    // any test body can push a screen.
    UserListPage() { roomEnv = env = std::make_shared<UserListEnvironment>(); }
    void TearDown() override {
        // The visible sheets are kept outside the fixture, so one left open here could be taken by
        // sheet() in a later test for its own.
        ui::ActionSheet::closeAll();
        // The logged-in user listed in his own room holds it: let go.
        if (room && roomEnv->user) room->removeUserItem(roomEnv->user);
        // The base comes last, because the lines above still need the room and the environment's
        // user.
        RoomFixture::TearDown();
    }

    // Twelve users of whom five are visitors: Alice, Bob, five more, then
    // the visitors 900 to 904.
    void twelveUsers() {
        // The ids are 30, 40, 50, 60 and 70. With Alice and Bob that makes seven ordinary users,
        // and the five visitors bring the total to twelve.
        for (int i = 0; i < 5; ++i) addUser(30 + 10 * i, "user" + std::to_string(i), 0);
        for (int i = 0; i < 5; ++i) addUser(900 + i, "visitor", 0)->isVisitor.set(true);
    }
    // Page 2 on screen, on the segment at that position.
    ui::TableView& openPage(int segment = 2) {
        pushRoomScreen();
        screen->switchWithIndex(Screen::kUserListPage);
        // The page opens on the managers' segment, which is position 1, so only the other segments
        // need a tap.
        if (segment != 1)
            screen->segmentedView()->buttonAt(segment)->sendActionsForControlEvents(
                ui::ControlEventTouchUpInside);
        app.runUntilIdle();
        return table();
    }
    // Looks the table up afresh among the page's direct children. It returns a reference and so
    // cannot answer with null; a missing table throws, which fails the test.
    ui::TableView& table() {
        for (const auto& v : find(Screen::kUserListPageTag)->subviews())
            if (auto t = std::dynamic_pointer_cast<ui::TableView>(v)) return *t;
        throw std::runtime_error("no table on page 2");
    }
    // A tap on a row, as the table reports it.
    void tapRow(int row) {
        table().tableDelegate()->didSelectRowAtIndexPath(table(), {0, row});
        app.runUntilIdle();
    }
    double rowHeight(int row) { return table().rectForRowAtIndexPath({0, row}).height(); }
    std::shared_ptr<LRUserListCell> cell(int row) {
        // The row is scrolled into view and laid out first, because a table holds cells only for
        // rows on or near the screen. The caller's table may therefore have moved afterwards.
        table().scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::None, false);
        table().layoutSubviews();
        return std::dynamic_pointer_cast<LRUserListCell>(table().cellForRowAtIndexPath({0, row}));
    }
    std::vector<std::string> segmentTitles() {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i)
            out.push_back(screen->segmentedView()
                              ->buttonAt(i)
                              ->titleForState(ui::ControlStateNormal)
                              .value_or(""));
        return out;
    }
    std::string tip() { return tipText(screen); }
    std::shared_ptr<ui::ActionSheet> sheet() {
        auto all = ui::ActionSheet::visibleSheets();
        return all.empty() ? nullptr : all.back();
    }
    // Search text typed and the Search key pressed.
    void searchFor(const std::string& text) {
        auto field = screen->searchTextField();
        // The key press goes to whichever field has the focus, so the field must have it before
        // Return is pressed. A second search finds it focused already and leaves it so.
        if (!field->isFirstResponder()) field->becomeFirstResponder();
        field->setText(text);
        app.pressKey(ui::Key::Return);
        app.runUntilIdle();
    }
    // Null both when no search popover is up and when it shows something else.
    std::shared_ptr<LRUserListViewController> searchList() {
        auto p = screen->searchUserListPopoverController();
        return p ? std::dynamic_pointer_cast<LRUserListViewController>(p->contentViewController())
                 : nullptr;
    }

    std::shared_ptr<UserListEnvironment> env;
};

TEST_F(UserListPage, BuiltOnTheManagersWithCountedTitles) {
    alice->power.set(1);
    // Alice's power was changed while she was already in the room, so the managers are sorted
    // again. With power 1 she still does not count as one: the title below says a single manager.
    room->sortManagerUserList();
    room->editMicOrderList([&](auto& q) { q = {bob}; });
    // Entered as a manager: listed among them.
    addUser(77, "boss", 0);
    room->removeUserItem(room->userItemWithId(77));
    auto boss = std::make_shared<LRUserItem>();
    boss->ID.set(77);
    boss->setName(std::string("boss"));
    // The power is set before she is added, so the room can list her as a manager on entry. The
    // addUser helper puts a user into the room before a test can set a power, which is why its
    // item was taken out again.
    boss->power.set(2);
    room->addUserItem(boss);
    auto& t = openPage(1);
    EXPECT_EQ(screen->segmentedView()->selectedIndex(), Screen::kManagerSegment);
    // Bob alone is in the mic order, boss alone is a manager, and Alice, Bob and boss make up the
    // three of the last segment.
    EXPECT_EQ(segmentTitles(), (std::vector<std::string>{"麦序(1)", "管理(1)", "全部(3)"}));
    EXPECT_EQ(find(Screen::kUserListPageTag)->frame(), (ui::Rect{165, 470, 775, 300}));
    EXPECT_EQ(t.frame(), (ui::Rect{0, 43.5, 775, 247.5}));
    EXPECT_EQ(find(Screen::kSearchBoxTag)->frame(), (ui::Rect{662, 476, 250, 32.5}));
    EXPECT_EQ(screen->searchTextField()->frame(), (ui::Rect{672, 482, 230, 20}));
    EXPECT_EQ(screen->searchTextField()->returnKeyType(), ui::ReturnKeyType::Search);
    ASSERT_EQ(t.numberOfRowsInSection(0), 1);
    EXPECT_EQ(cell(0)->nameLabel()->text(), "boss  (77)");
}

TEST_F(UserListPage, AllUsersFoldTheVisitorsIntoOneOrdinaryRow) {
    twelveUsers();
    auto& t = openPage(2);
    // Seven ordinary users and one row for all the visitors: 7 + 1 = 8, not 12.
    ASSERT_EQ(t.numberOfRowsInSection(0), 8);
    for (int r = 0; r < 7; ++r) {
        ASSERT_TRUE(screen->userItemWithIndexPath(r)) << r;
        EXPECT_FALSE(screen->userItemWithIndexPath(r)->isVisitor.get()) << r;
    }
    // Row 7 exists in the table but stands for no single user, so it gives null just like an index
    // past the end. Callers must be ready for that on a row that can be tapped.
    EXPECT_EQ(screen->userItemWithIndexPath(7), nullptr);
    EXPECT_EQ(screen->userItemWithIndexPath(12), nullptr);
    auto visitors = cell(7);
    ASSERT_TRUE(visitors);
    EXPECT_EQ(visitors->nameLabel()->text(), "5个游客");
    // Nobody expanded: every row, the visitors' too, is 70 high.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(rowHeight(r), 70) << r;
    // A tap on it opens nothing.
    tapRow(7);
    EXPECT_EQ(screen->showInfoUserItem(), nullptr);
    EXPECT_EQ(rowHeight(7), 70);
}

TEST_F(UserListPage, ARowOpensOnTheProfileAndATapCloses) {
    auto& t = openPage(2);
    const auto first = screen->userItemWithIndexPath(0);
    const auto second = screen->userItemWithIndexPath(1);
    tapRow(0);
    EXPECT_EQ(screen->showInfoUserItem(), first);
    // An open row takes the whole height of the table, so its profile panel fills the visible
    // part.
    EXPECT_EQ(rowHeight(0), t.frame().height());
    EXPECT_TRUE(cell(0)->viewWithTag(LRUserListCell::kPanelTag));
    EXPECT_EQ(env->callsOf("GetUserInfo"),
              (roomtest::Calls{"GetUserInfo " + std::to_string(first->ID.get())}));
    tapRow(0);
    EXPECT_EQ(screen->showInfoUserItem(), nullptr);
    EXPECT_EQ(rowHeight(0), 70);
    // One tap opens the second and closes the first.
    tapRow(0);
    tapRow(1);
    EXPECT_EQ(screen->showInfoUserItem(), second);
    EXPECT_EQ(rowHeight(0), 70);
    EXPECT_EQ(rowHeight(1), t.frame().height());
    EXPECT_FALSE(cell(0)->viewWithTag(LRUserListCell::kPanelTag));
    // Three openings, of row 0 twice and of row 1 once, make three requests. Closing a row asks
    // for nothing, and reopening asks again.
    EXPECT_EQ(env->callsOf("GetUserInfo").size(), 3u);
    // Another segment forgets him.
    screen->segmentedView()->buttonAt(1)->sendActionsForControlEvents(
        ui::ControlEventTouchUpInside);
    EXPECT_EQ(screen->showInfoUserItem(), nullptr);
}

TEST_F(UserListPage, APlaceholderUserIsNoRowToOpen) {
    addUser(8001, "system", 0);
    openPage(2);
    // The list has its own order, so the row is searched for by id. The loop relies on the user
    // being listed, as it would otherwise run on to a null item.
    int row = 0;
    while (screen->userItemWithIndexPath(row)->ID.get() != 8001) ++row;
    tapRow(row);
    EXPECT_EQ(screen->showInfoUserItem(), nullptr);
    EXPECT_TRUE(env->callsOf("GetUserInfo").empty());
    EXPECT_EQ(tip(), "不是有效的用户，请重新选择聊天对象!");
}

TEST_F(UserListPage, AProfileArrivingReloadsTheOpenRowOnly) {
    openPage(2);
    tapRow(0);
    auto open = screen->userItemWithIndexPath(0);
    open->moodContent.set(std::string("新心情"));
    // The new mood is already in the user item, but a profile of another id must not refresh the
    // row. The cell keeps its old empty text until the right id arrives.
    screen->OnUserInfo(open->ID.get() + 1);
    EXPECT_EQ(cell(0)->introLabel()->text(), "");
    screen->OnUserInfo(open->ID.get());
    EXPECT_EQ(cell(0)->introLabel()->text(), "心情:新心情");
}

// ---- chat and gift from a row -------------------------------------------------------------

TEST_F(UserListPage, TheChatButtonOfARowChatsWithItsUser) {
    openPage(2);
    auto c = cell(1);
    const auto user = screen->userItemWithIndexPath(1);
    // Rows carry no tags: a big room's row numbers would meet the tips' tags.
    EXPECT_EQ(c->tag(), 0);
    EXPECT_EQ(c->sendChatButton()->tag(), 0);
    // The button carries no tag to name its row, so the screen must find the user in another way;
    // row 1 makes sure that it is not simply the first one.
    c->sendChatButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(screen->currentUserItem(), user);
    EXPECT_EQ(screen->currentSwitchActionIndex(), Screen::kPrivateChatPage);
}

TEST_F(UserListPage, TheChatTableIsSharedBackAndForth) {
    auto& t = openPage(2);
    // The data source tells which page owns the shared table at the moment. Public chat must put
    // its own in place, and coming back must restore this one on the same table object.
    auto ours = t.dataSource();
    screen->switchWithIndex(Screen::kPublicChatPage);
    EXPECT_NE(t.dataSource(), ours);
    screen->switchWithIndex(Screen::kUserListPage);
    EXPECT_EQ(&table(), &t);
    EXPECT_EQ(t.dataSource(), ours);
    // Built again on the managers (nobody here), then on everybody.
    EXPECT_EQ(t.numberOfRowsInSection(0), 0);
    screen->segmentedView()->buttonAt(2)->sendActionsForControlEvents(
        ui::ControlEventTouchUpInside);
    EXPECT_EQ(t.numberOfRowsInSection(0), 2);
}

TEST_F(UserListPage, ABigRoomsRowsLeaveTheTipsAlone) {
    // Row 3005 on screen: a row tagged with its number would be taken for
    // the text tip (tag 3005), which is found by its tag.
    for (int i = 0; i < 3010; ++i) addUser(100000 + i, "u", 0);
    auto& t = openPage(2);
    const int row = LRBaseViewController::kTextTipTag;
    auto shownRow = cell(row);
    ASSERT_TRUE(shownRow);
    screen->addTipView("tip");
    // The tip is removed through its tag. Were the row tagged 3005, the search could find the row
    // and take it off the table, and the checks below would see it gone.
    screen->removeTipViewWithTitle();
    EXPECT_EQ(tip(), "");
    EXPECT_EQ(shownRow->superview() != nullptr, true);
    EXPECT_EQ(t.cellForRowAtIndexPath({0, row}), shownRow);
}

struct UserTargetCase {
    const char* what;
    int64_t id;  // 0: no user
    bool gift;
    const char* tip;
};

class UserListTargets : public UserListPage,
                        public ::testing::WithParamInterface<UserTargetCase> {};

TEST_P(UserListTargets, OneselfAndNobodyGetATipAndStay) {
    const auto& c = GetParam();
    addUser(8002, "system", 0);
    openPage(2);
    std::shared_ptr<LRUserItem> u;
    // The logged-in user was not added to the room here, so he is taken from the environment. The
    // id 0 leaves the pointer null, which stands for nobody.
    if (c.id == kMe)
        u = roomEnv->user;
    else if (c.id != 0)
        u = room->userItemWithId(c.id);
    c.gift ? screen->userListSendGiftWithUserItem(u) : screen->userListSendChatWithUserItem(u);
    EXPECT_EQ(tip(), c.tip);
    EXPECT_EQ(screen->currentSwitchActionIndex(), Screen::kUserListPage);
    // The refusal must leave no trace: neither the page nor the current chat partner may have
    // changed by the time the tip shows.
    EXPECT_EQ(screen->currentUserItem(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserListTargets,
    ::testing::Values(UserTargetCase{"ChatOneself", kMe, false, "您不能和自己聊天！"},
                      UserTargetCase{"GiftOneself", kMe, true, "您不能给自己发送礼物！"},
                      UserTargetCase{"ChatNobody", 0, false, "不是有效的用户，请重新选择聊天对象!"},
                      UserTargetCase{"GiftPlaceholder", 8002, true,
                                     "不是有效的用户，请重新选择聊天对象!"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(UserListPage, AGiftMovesToPageOneWithTheTarget) {
    openPage(2);
    screen->userListSendGiftWithUserItem(bob);
    // A gift has no page of its own here; it leads to the private chat page with its receiver as
    // the current user, the same end as a chat.
    EXPECT_EQ(screen->currentSwitchActionIndex(), Screen::kPrivateChatPage);
    EXPECT_EQ(screen->currentUserItem(), bob);
}

// ---- reports ----------------------------------------------------------------------------------

TEST_F(UserListPage, ReportingOneselfDoesNothing) {
    // The room does not list him by default, so he is added to have a row of his own. TearDown
    // takes him out again.
    room->addUserItem(roomEnv->user);
    openPage(2);
    int row = 0;
    while (screen->userItemWithIndexPath(row)->ID.get() != kMe) ++row;
    cell(row)->sendFeedBackButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(tip(), "");
}

struct UserReportCase {
    const char* what;
    int button;  // of the sheet
    // A list, so that cancelling can expect nothing at all to be sent, and a reason exactly one
    // report.
    std::vector<std::string> sent;
};

class UserListReports : public UserListPage,
                        public ::testing::WithParamInterface<UserReportCase> {};

TEST_P(UserListReports, TheReasonGoesInOneString) {
    openPage(2);
    int row = 0;
    while (screen->userItemWithIndexPath(row) != bob) ++row;
    auto button = cell(row)->sendFeedBackButton();
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // The reported user is remembered when the sheet opens, since the sheet's buttons later pass
    // on only an index.
    EXPECT_EQ(screen->feedbackUserItem(), bob);
    auto s = sheet();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->title());
    ASSERT_EQ(s->numberOfButtons(), 3);
    EXPECT_EQ(s->buttonTitleAtIndex(0), "举报TA散播色情等违规内容");
    EXPECT_EQ(s->buttonTitleAtIndex(1), "举报TA骚扰或伤害了我的权益");
    EXPECT_EQ(s->buttonTitleAtIndex(s->cancelButtonIndex()), "取消");
    // The cancel button is a tap outside the sheet's popover.
    if (GetParam().button == s->cancelButtonIndex())
        s->tappedOutside();
    else
        s->buttons()
            .at(size_t(GetParam().button))
            ->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    app.runUntilIdle();
    // Room, user and reason travel in one text, in the form room:10001,user:20+reason, where the
    // reason is the very title of the button pressed.
    EXPECT_EQ(env->reports, GetParam().sent);
    // Indexes other than the reasons' send nothing.
    screen->userListReportSheetClicked(5);
    screen->userListReportSheetClicked(-1);
    EXPECT_EQ(env->reports, GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, UserListReports,
    ::testing::Values(UserReportCase{"First", 0, {"房间:10001,用户:20+举报TA散播色情等违规内容"}},
                      UserReportCase{
                          "Second", 1, {"房间:10001,用户:20+举报TA骚扰或伤害了我的权益"}},
                      UserReportCase{"Cancel", 2, {}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(UserListPage, TheReportResultIsATip) {
    openPage(2);
    screen->OnFeedBackResult(true);
    EXPECT_EQ(tip(), "举报成功，如经核实，该用户将被禁言或禁播");
    // The first tip is cleared away, so that the second text cannot be confused with it.
    screen->removeTipView();
    screen->removeTipViewWithTitle();
    screen->OnFeedBackResult(false);
    EXPECT_EQ(tip(), "提交失败，请重新提交！");
}

// ---- entering and leaving ------------------------------------------------------------------

TEST_F(UserListPage, EntriesReTitleTheSegmentsOnAnyPage) {
    openPage(2);
    screen->switchWithIndex(Screen::kOtherAppsPage);
    addUser(41, "late", 0);
    screen->OnUserEnter(41);
    // The title is brought up to date although another page is showing: Alice, Bob and the
    // newcomer make three.
    EXPECT_EQ(segmentTitles()[2], "全部(3)");
    screen->switchWithIndex(Screen::kUserListPage);
    screen->segmentedView()->buttonAt(2)->sendActionsForControlEvents(
        ui::ControlEventTouchUpInside);
    // The room loses him first and the screen is told afterwards, because the new title and row
    // count are taken from the room as it then stands.
    room->removeUserItem(bob);
    screen->OnUserLeave(kBob);
    EXPECT_EQ(segmentTitles()[2], "全部(2)");
    EXPECT_EQ(table().numberOfRowsInSection(0), 2);
}

// A crowd coming in while the page is open: the table is reloaded once for
// all of them (not once per user), and then lists everybody in the room's
// order, the visitors in one row at the end.
TEST_F(UserListPage, ACrowdReloadsTheOpenTableOnceAndListsItInOrder) {
    auto& t = openPage(2);
    app.runUntilIdle();
    // Taken once the opening of the page has settled, so the difference further down counts only
    // the cells that the crowd caused.
    const int requestsBefore = t.cellRequests();
    constexpr int kCrowd = 3000;
    for (int i = 0; i < kCrowd; ++i) {
        // The ids fall from 100000 downwards, so everybody arrives in the reverse of the order
        // wanted. A list that merely appended them would fail the check on order.
        auto u = addUser(100000 - i, "crowd" + std::to_string(i), 0);
        if (i % 3 == 0) u->isVisitor.set(true);
        // Thirty get the level, those with i = 0, 100, 200 and so on. Ten of them, at every
        // multiple of 300, are visitors too and so vanish into the last row.
        if (i % 100 == 0) u->vipLevel.set(1);
        screen->OnUserEnter(u->ID.get());
    }
    // The title counts visitors as well, 3002 in all, and is right at once, before the pending
    // reload has run.
    EXPECT_EQ(segmentTitles()[2], "全部(" + std::to_string(kCrowd + 2) + ")");
    app.runUntilIdle();
    t.layoutSubviews();
    // One reload: the rows on screen once (four rows of 70 in 247.5).
    EXPECT_LE(t.cellRequests() - requestsBefore, 8);
    const int listed = kCrowd + 2 - kCrowd / 3;  // Alice, Bob and the crowd but its visitors
    // 3000 / 3 = 1000 visitors leave 3002 - 1000 = 2002 users with a row of their own, and the
    // visitors' row makes 2003.
    ASSERT_EQ(t.numberOfRowsInSection(0), listed + 1);
    // The VIPs by id, then the others by id.
    EXPECT_EQ(screen->userItemWithIndexPath(0)->vipLevel.get(), 1);
    for (int row = 1; row < listed; ++row) {
        auto a = screen->userItemWithIndexPath(row - 1), b = screen->userItemWithIndexPath(row);
        ASSERT_TRUE(a && b) << row;
        EXPECT_TRUE(a->vipLevel.get() > b->vipLevel.get() ||
                    (a->vipLevel.get() == b->vipLevel.get() && a->ID.get() < b->ID.get()))
            << row;
        // Finding a user's row must be the exact reverse of finding a row's user, even in a long
        // list.
        EXPECT_EQ(screen->indexWithUserItem(b), row);
    }
    EXPECT_FALSE(screen->userItemWithIndexPath(listed));  // the visitors' row
}

// ---- searching ------------------------------------------------------------------------------

TEST_F(UserListPage, SearchingTwiceKeepsOnePopoverAndRefreshesIt) {
    openPage(2);
    searchFor("ali");
    auto popover = screen->searchUserListPopoverController();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverContentSize(), (ui::Size{320, 300}));
    ASSERT_TRUE(searchList());
    ASSERT_EQ(searchList()->searchList().size(), 1u);
    EXPECT_EQ(searchList()->searchList()[0], alice);
    EXPECT_TRUE(screen->searchTextField()->isFirstResponder());
    // The same field also searches by id. The popover stays the same object and only its list
    // changes, while the field keeps the focus for further typing.
    searchFor(std::to_string(kBob));
    EXPECT_EQ(screen->searchUserListPopoverController(), popover);
    ASSERT_EQ(searchList()->searchList().size(), 1u);
    EXPECT_EQ(searchList()->searchList()[0], bob);
}

TEST_F(UserListPage, ChoosingOneselfTipsAndStillMovesToPageOne) {
    // He must be in the room to be found by the search at all.
    room->addUserItem(roomEnv->user);
    openPage(2);
    searchFor("me");
    auto list = searchList();
    ASSERT_TRUE(list);
    list->didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    app.runUntilIdle();
    EXPECT_EQ(screen->searchUserListPopoverController(), nullptr);
    EXPECT_EQ(tip(), "您不能和自己聊天！");
    EXPECT_EQ(screen->currentSwitchActionIndex(), Screen::kPrivateChatPage);
    // The tip refuses the chat but not the change of page, so page 1 opens without a partner. From
    // a row's button the same refusal stays on the list.
    EXPECT_EQ(screen->currentUserItem(), nullptr);
}

TEST_F(UserListPage, ChoosingAUserChatsWithHim) {
    openPage(2);
    auto field = screen->searchTextField();
    searchFor("bo");
    auto list = searchList();
    ASSERT_TRUE(list);
    // Remembered just before the choice, because opening pages and searching may have raised the
    // count already. Only a rise from here on proves that the roles were taken back.
    const int roles = base->roleTakes;
    list->didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    app.runUntilIdle();
    // The screen takes the managers' roles back from the popover's list.
    EXPECT_GT(base->roleTakes, roles);
    EXPECT_EQ(screen->currentUserItem(), bob);
    EXPECT_EQ(screen->currentSwitchActionIndex(), Screen::kPrivateChatPage);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), "");
}

TEST_F(UserListPage, EndingTheSearchEmptiesTheFieldAndClosesThePopover) {
    openPage(2);
    searchFor("a");
    ASSERT_TRUE(screen->searchUserListPopoverController());
    const int roles = base->roleTakes;
    // A background tap closes the search keyboard.
    screen->homeViewTapPart();
    app.runUntilIdle();
    EXPECT_GT(base->roleTakes, roles);
    EXPECT_EQ(screen->searchTextField()->text(), "");
    EXPECT_EQ(screen->searchUserListPopoverController(), nullptr);
}

TEST_F(UserListPage, TheSearchFieldRidesOverTheKeyboard) {
    openPage(2);
    auto field = screen->searchTextField();
    field->becomeFirstResponder();
    app.runUntilIdle();
    auto backdrop = find(Screen::kSearchBackdropTag);
    ASSERT_TRUE(backdrop);
    const double k = ui::Keyboard::kDefaultLandscapeHeight;
    app.advance(1);
    // The backdrop sits on the keyboard's top edge, with the box and the field inside it. Were k
    // 352, the backdrop would begin at 366, the box at 377.5 and the field at 384, all above the
    // keyboard's top at 416.
    EXPECT_EQ(backdrop->frame(), (ui::Rect{0, 768 - k - 50, 1024, 50}));
    EXPECT_EQ(field->frame(), (ui::Rect{672, 768 - k - 32, 230, 20}));
    EXPECT_EQ(find(Screen::kSearchBoxTag)->frame(), (ui::Rect{662, 768 - k - 38.5, 250, 32.5}));
    field->resignFirstResponder();
    // A second is given for the way down, after which the backdrop must be gone and both frames
    // back at the values they had when the page was built.
    app.advance(1);
    EXPECT_FALSE(find(Screen::kSearchBackdropTag));
    EXPECT_EQ(field->frame(), (ui::Rect{672, 482, 230, 20}));
    EXPECT_EQ(find(Screen::kSearchBoxTag)->frame(), (ui::Rect{662, 476, 250, 32.5}));
}

}  // namespace userlisttest
