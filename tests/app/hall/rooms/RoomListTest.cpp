// The room list of the popovers and its row: the row's texts, the recent and
// favourite rooms of "我的房间", the search's order and its no-results label,
// the top rooms of the room screen, and what a tapped row enters.
#include "app/widgets/LRImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Toolbar.h"
#include "tests/app/hall/rooms/RoomsFixture.h"

namespace roomstest {
namespace {

// Gets a list in two ways: straight from the registry with a request, for one list alone, or
// through the hall's own button. The second needs launch() first, since it taps a view of the
// hall.
class RoomList : public RoomsFixture {
  protected:
    // Gives null if the registry makes some other screen for this ID.
    std::shared_ptr<LRRoomListViewController> make(LRScreenRequest request) {
        return std::dynamic_pointer_cast<LRRoomListViewController>(
            registry.make(LRScreenId::RoomList, request));
    }
    // The list shown as the hall shows "我的房间": in a navigation stack in a
    // popover from the action button.
    std::shared_ptr<LRRoomListViewController> openMyRooms() {
        // The first button of the action column, at the base tag with nothing added. The list is
        // the top of the navigation stack inside the popover, not the popover's content itself.
        auto b = hall->actionColumn()->viewWithTag(hall::layout::kActionButtonTag);
        tapView(*b);
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
            hall->roomListPopoverController()->contentViewController());
        return std::dynamic_pointer_cast<LRRoomListViewController>(nav->topViewController());
    }
    std::shared_ptr<LRRoomListViewController> openSearch(const std::string& text) {
        LRScreenRequest request;
        request.searchString = text;
        auto list = make(request);
        app.show(list->view());
        // Only the view is handed to the app, so the appearance call is made by hand.
        list->viewWillAppear(false);
        return list;
    }
    // Writes each row as name#id, so one comparison checks order, names and IDs together. A row
    // without a room gives a dash, a room without a name just #id.
    static std::vector<std::string> names(LRRoomListViewController& list) {
        std::vector<std::string> out;
        for (int i = 0; i < int(list.roomList().size()); ++i) {
            auto r = list.currentRoomItem(i);
            out.push_back(r ? r->name.get().value_or("") + "#" + r->idString() : "-");
        }
        return out;
    }
    static std::shared_ptr<LRRoomListCell> rowCell(LRRoomListViewController& list, int row) {
        // Lays the table out first so that its cells exist. A row that has none gives null, which
        // callers check before they use it.
        list.table()->layoutIfNeeded();
        return std::dynamic_pointer_cast<LRRoomListCell>(
            list.table()->cellForRowAtIndexPath({0, row}));
    }
    // A label that was never made and one that is hidden both count as not shown.
    static bool noResultsShown(LRRoomListViewController& list) {
        auto label = list.table()->viewWithTag(LRRoomListViewController::kNoResultsTag);
        return label && !label->isHidden();
    }
};

// ---- the row ------------------------------------------------------------------------------

struct RowCase {
    const char* name;
    int users;
    bool locked;
    // The whole text of the count label, with its wide brackets and the space at the end.
    const char* count;
};

class RoomRow : public RoomList, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RoomRow, ShowsNameIdCountAndLock) {
    const RowCase& c = GetParam();
    auto r = room(20017, c.users, c.locked, "音乐之声");
    r->picURL.set(std::string("http://pictures.test/room/20017.png"));
    auto cell = std::make_shared<LRRoomListCell>();
    cell->setRoom(*r);
    EXPECT_EQ(cell->nameLabel()->text(), "音乐之声");
    EXPECT_EQ(cell->idLabel()->text(), "20017");
    EXPECT_EQ(cell->numLabel()->text(), c.count);
    // The view asks whether the lock is hidden, so the expected value is the opposite of locked.
    EXPECT_EQ(cell->lockImageView()->isHidden(), !c.locked);
    EXPECT_EQ(cell->roomImageView()->observedUrl(), "http://pictures.test/room/20017.png");
    EXPECT_EQ(cell->reuseIdentifier(), "Cell");
}

// An empty room shows no count at all, not a zero in brackets. The locked case shows that the lock
// does not change the count.
INSTANTIATE_TEST_SUITE_P(Counts, RoomRow,
                         ::testing::Values(RowCase{"Empty", 0, false, ""},
                                           RowCase{"Twelve", 12, false, "［12人］ "},
                                           RowCase{"LockedOne", 1, true, "［1人］ "}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second room has to clear the address the cell waits for. Otherwise the first room's picture
// could arrive late and appear in the second room's row.
TEST_F(RoomList, ARowReusedForARoomWithoutPictureStopsWaitingForTheEarlierOne) {
    auto cell = std::make_shared<LRRoomListCell>();
    auto first = room(1, 3);
    first->picURL.set(std::string("http://pictures.test/room/1.png"));
    cell->setRoom(*first);
    auto second = room(2, 3);
    second->picURL.set(std::nullopt);
    cell->setRoom(*second);
    EXPECT_EQ(cell->roomImageView()->observedUrl(), "");
}

TEST_F(RoomList, TheRowsLabelsTurnWhileHighlighted) {
    auto cell = std::make_shared<LRRoomListCell>();
    // Copied before the highlight. The label turns by its separate highlighted colour, so its
    // normal one has to be unchanged afterwards.
    const gfx::Color name = cell->nameLabel()->textColor();
    cell->setHighlighted(true);
    EXPECT_TRUE(cell->nameLabel()->isHighlighted());
    EXPECT_EQ(cell->nameLabel()->highlightedTextColor(), gfx::Color::whiteColor());
    cell->setHighlighted(false);
    EXPECT_FALSE(cell->nameLabel()->isHighlighted());
    EXPECT_EQ(cell->nameLabel()->textColor(), name);
}

// ---- "我的房间" -----------------------------------------------------------------------------

TEST_F(RoomList, RecentRoomsComeNewestFirstByTheirStoredNames) {
    // The hall knows 10002 (under another name); 10009 it no longer knows.
    addTheme(1, 1, "热门", {room(10002, 7, false, "音乐之声")});
    // The rows keep the order of this list. The hall knows 10002, so its name there, 音乐之声,
    // replaces the stored one; 10009 and 10001 are not among the rooms added here and keep the
    // names stored with them.
    roomsEnv->recent = {entry(10009, "旧房间"), entry(10002, "存的名字"), entry(10001, "本地")};
    launch();
    auto list = openMyRooms();
    ASSERT_TRUE(list);
    EXPECT_EQ(names(*list),
              (std::vector<std::string>{"旧房间#10009", "音乐之声#10002", "本地#10001"}));
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 3);
    // Row 1 is 10002, whose 7 users come from the hall's room and not from the stored entry.
    auto known = rowCell(*list, 1);
    ASSERT_TRUE(known);
    EXPECT_EQ(known->numLabel()->text(), "［7人］ ");
    // Its tool bar switch: recent rooms first.
    ASSERT_TRUE(list->segmentedControl());
    EXPECT_EQ(list->segmentedControl()->selectedSegmentIndex(), 0);
    EXPECT_EQ(list->segmentedControl()->titleForSegmentAtIndex(0), "最近访问");
    EXPECT_EQ(list->segmentedControl()->titleForSegmentAtIndex(1), "我的收藏");
    ASSERT_TRUE(list->toolbar());
    EXPECT_TRUE(list->toolbar()->superview());
}

TEST_F(RoomList, TheSwitchShowsTheFavouritesAndBackWithoutARequest) {
    roomsEnv->recent = {entry(10001, "本地")};
    hallEnv->user->setSaveRoomList({entry(10005, "午夜电台"), entry(10004, "新手")});
    launch();
    auto list = openMyRooms();
    ASSERT_TRUE(list);
    // Compared at the end: both lists are at hand already, so changing between them must send
    // nothing.
    const size_t requests = roomsEnv->calls.size();
    const auto& sw = list->segmentedControl();
    const ui::Rect b = sw->bounds();
    // With two segments, three quarters of the width is the middle of the second one. The point is
    // converted from the switch's own coordinates, because the tap is given to the app and not to
    // the switch.
    app.tap(sw->convertPointToView({b.width() * 0.75, b.height() / 2}, nullptr));
    app.runUntilIdle();
    EXPECT_EQ(names(*list), (std::vector<std::string>{"午夜电台#10005", "新手#10004"}));
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 2);
    // The way back calls the handler directly, so only the first change goes through a real tap.
    list->segmentChange(0);
    EXPECT_EQ(names(*list), (std::vector<std::string>{"本地#10001"}));
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(roomsEnv->calls.size(), requests);
}

TEST_F(RoomList, ATappedRecentRoomIsEnteredThroughTheHallAndItsSuccessClosesThePopover) {
    roomsEnv->recent = {entry(10001, "本地")};
    launch();
    auto list = openMyRooms();
    ASSERT_TRUE(list);
    auto cell = rowCell(*list, 0);
    ASSERT_TRUE(cell);
    // Drops whatever launching and opening logged, so that the three calls below are exactly those
    // of the tap.
    routerEnv->calls.clear();
    tapView(*cell);
    // The list remembers the row while the table drops its selection, so the row does not stay
    // marked.
    EXPECT_EQ(list->currentIndexPath(), (std::optional<ui::IndexPath>(ui::IndexPath{0, 0})));
    EXPECT_FALSE(list->table()->indexPathForSelectedRow());
    ASSERT_EQ(routerEnv->calls.size(), 3u);
    // The order counts: login, then the microphone index, then the hall as the room's delegate.
    EXPECT_EQ(routerEnv->calls[0], "loginRoom 10001 本地");
    EXPECT_EQ(routerEnv->calls[1], "setCurrentRoomMicIndex 1");
    EXPECT_EQ(routerEnv->calls[2], "setRoomDelegate LRHallViewController");
    // Held here so that it can still be asked about its visibility after the hall has let go of
    // it.
    auto popover = hall->roomListPopoverController();
    ASSERT_TRUE(popover);
    // The outcome reaches the list while it is the room manager's delegate.
    list->OnLoginRoomSucc();
    app.runUntilIdle();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(hall->roomListPopoverController());
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    // The room screen is checked only after a second of the app's time, once the popover has
    // closed.
    app.advance(1.0);
    EXPECT_TRUE(router->mainRoomViewController());
}

TEST_F(RoomList, AFailedEntryShowsTheReasonOnTheHall) {
    launch();
    auto list = make({});
    // Put up by hand in place of the one a running login shows, to see the failure take it off the
    // hall.
    hall->addFullLoadView("正在加载...", 0.7);
    // The code is 3 both times, so the text depends on the reason alone: none gives the general
    // message, and a given one is shown word for word.
    list->OnLoginRoomFailed(3, std::nullopt);
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    EXPECT_EQ(tipText(), "未知错误，请您重新尝试连接！");
    list->OnLoginRoomFailed(3, std::string("房间已满"));
    EXPECT_EQ(tipText(), "房间已满");
}

// ---- the search ---------------------------------------------------------------------------

TEST_F(RoomList, SearchResultsComeUnlockedFirstThenFullerFirst) {
    launch();
    auto list = openSearch("音乐");
    EXPECT_EQ(roomsEnv->callsOf("search"), (Log{"search 音乐"}));
    // Mixed on purpose. The unlocked rooms come first by users, 9 then 3, followed by the locked
    // ones, 70 then 50, so a locked room stays below an emptier open one.
    auto answer = std::make_shared<services::web::RoomItemList>(
        services::web::RoomItemList{room(1, 50, true, "锁"), room(2, 3, false, "三"),
                                    room(3, 9, false, "九"), room(4, 70, true, "大锁")});
    list->OnSearchNameResult(answer);
    EXPECT_EQ(names(*list), (std::vector<std::string>{"九#3", "三#2", "大锁#4", "锁#1"}));
}

TEST_F(RoomList, TheNoResultsLabelShowsOnlyAfterAnEmptyAnswer) {
    launch();
    auto list = openSearch("无此房");
    ASSERT_TRUE(list->table());
    list->table()->reloadData();
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 0);
    // Having no rows is not enough for the label: until an answer has come the search counts as
    // still running.
    EXPECT_FALSE(list->isSearch());
    EXPECT_FALSE(noResultsShown(*list));

    // A null list is taken as an answer without rooms, so it ends the wait and brings up the
    // label.
    list->OnSearchNameResult(nullptr);
    EXPECT_TRUE(list->isSearch());
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(noResultsShown(*list));
    auto label = std::dynamic_pointer_cast<ui::Label>(
        list->table()->viewWithTag(LRRoomListViewController::kNoResultsTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "对不起,没有符合您的搜索结果");

    // A second search (as the hall sends it): while it runs, neither the
    // earlier rows nor the label; an answer with rooms keeps it hidden.
    list->OnSearchNameResult(std::make_shared<services::web::RoomItemList>(
        services::web::RoomItemList{room(10005, 27)}));
    ASSERT_EQ(list->table()->numberOfRowsInSection(0), 1);
    // The new text has to be set before refresh(), which sends the search with it.
    list->setSearchString("音乐");
    list->refresh();
    EXPECT_EQ(roomsEnv->callsOf("search").back(), "search 音乐");
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 0);
    // The earlier row's cell has to be gone too, not only the count, or an old room could still be
    // tapped.
    EXPECT_FALSE(list->table()->cellForRowAtIndexPath({0, 0}));
    EXPECT_FALSE(noResultsShown(*list));
    list->OnSearchNameResult(std::make_shared<services::web::RoomItemList>(
        services::web::RoomItemList{room(10002, 12)}));
    EXPECT_EQ(list->table()->numberOfRowsInSection(0), 1);
    EXPECT_FALSE(noResultsShown(*list));
}

TEST_F(RoomList, TheSearchListAnswersTheHallsSearchPopover) {
    launch();
    auto& field = *hall->searchTextField();
    field.setText("音乐");
    hall->textFieldShouldReturn(field);
    app.runUntilIdle();
    auto popover = hall->roomListPopoverController();
    ASSERT_TRUE(popover);
    // The search list is the popover's content itself, without the navigation stack that
    // openMyRooms() has to go through.
    auto list =
        std::dynamic_pointer_cast<LRRoomListViewController>(popover->contentViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->roomListType(), LRRoomListViewController::kSearchList);
    // The table fills the popover's list.
    EXPECT_EQ(list->table()->frame().height(), list->view()->bounds().height());
    // Compares the whole list of searches, so a second request sent while the popover opens would
    // fail here.
    EXPECT_EQ(roomsEnv->callsOf("search"), (Log{"search 音乐"}));
}

// ---- the room screen's top rooms ------------------------------------------------------------

TEST_F(RoomList, TopRoomsAreAskedOnceAndAChoiceGoesBackToTheRoomScreen) {
    launch();
    std::vector<int64_t> chosen;
    LRScreenRequest request;
    request.roomListType = LRRoomListViewController::kTopRoomsList;
    // The callback writes into chosen by reference, so chosen has to live as long as the list can
    // call it.
    request.selectedRoomItem = [&](const std::shared_ptr<LRRoomItem>& r) {
        chosen.push_back(r->ID.get());
    };
    routerEnv->calls.clear();
    auto list = make(request);
    auto nav = LRNavigationController::initWithRootViewController(list);
    app.show(nav->view());
    list->viewWillAppear(false);
    // One request only, although the list is shown and then told again that it will appear.
    EXPECT_EQ(roomsEnv->callsOf("getRoomTopCountList"), (Log{"getRoomTopCountList 30"}));
    // The server's order is kept.
    list->OnRoomTopCountList(std::make_shared<services::web::RoomItemList>(
        services::web::RoomItemList{room(5, 1), room(6, 90), room(7, 40, true)}));
    // Room 6 has 90 users and room 7 is locked, yet nothing moves: the sorting of the search does
    // not apply to this list.
    EXPECT_EQ(names(*list), (std::vector<std::string>{"room 5#5", "room 6#6", "room 7#7"}));
    list->didSelectRowAtIndexPath(*list->table(), {0, 1});
    EXPECT_EQ(chosen, (std::vector<int64_t>{6}));
    // With a callback in the request the choice goes there, and the router is not asked to enter a
    // room.
    EXPECT_TRUE(routerEnv->calls.empty());
}

TEST_F(RoomList, ARowWithoutARoomGoesToTheRouterAsRoomZero) {
    launch();
    auto list = make({});
    list->view();
    // The list is empty, so row 4 has no room behind it. The tap must end in the tip without a
    // login; rfind at position 0 finds only calls that begin with loginRoom.
    list->didSelectRowAtIndexPath(*list->table(), {0, 4});
    for (const auto& c : routerEnv->calls) EXPECT_NE(c.rfind("loginRoom", 0), 0u) << c;
    EXPECT_EQ(tipText(), "手机端目前不存在此房间，请您尝试其它房间！");
}

TEST_F(RoomList, WithoutNetworkOrLoginTheListShowsTheNoNetworkPicture) {
    // Both are set before the list is made, because the check happens while its view is built.
    // This test needs no hall and does not launch one.
    baseEnv->network = 0;
    baseEnv->login = false;
    auto list = make({});
    list->view();
    // No table is made in this state, so refresh() at the end has to cope with its absence.
    EXPECT_FALSE(list->table());
    EXPECT_TRUE(list->view()->viewWithTag(LRBaseViewController::kNoNetworkPictureTag));
    list->refresh();  // nothing to reload
}

}  // namespace
}  // namespace roomstest
