// The themes page: its columns in display order, each theme's rows (the
// recommended rooms first, the locked tail left out, at most 50), the header
// tile's texts, the requests at loading, the answers that reload a column,
// and a chosen room entered through the hall.
#include "app/hall/rooms/LRRoomThemeViewCell.h"
#include "app/widgets/LRImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tests/app/hall/rooms/RoomsFixture.h"

namespace roomstest {
namespace {

// Fixture for the themes page. Themes have to be added before open(), since the page reads them
// while it loads; one added later shows only after OnRefreshThemeList().
class ThemesPage : public RoomsFixture {
  protected:
    // The page as the hall shows it on "分类".
    std::shared_ptr<LRRoomClassViewController> open() {
        // The hall is launched on the first call only, so a test that launched it itself can still
        // call open(). Segment 1 creates the page, and the cast gives null if the registry made
        // another kind of screen.
        if (!hall) launch();
        hall->selectedSegmentIndex(1);
        app.runUntilIdle();
        return std::dynamic_pointer_cast<LRRoomClassViewController>(
            hall->roomClassViewController());
    }
    // Filters the scroll view's direct subviews down to the header tiles. Their order is the
    // subview order, which the tests read as the column order.
    static std::vector<std::shared_ptr<LRRoomThemeViewCell>> tiles(LRRoomClassViewController& p) {
        std::vector<std::shared_ptr<LRRoomThemeViewCell>> out;
        for (const auto& v : p.scrollView()->subviews())
            if (auto t = std::dynamic_pointer_cast<LRRoomThemeViewCell>(v)) out.push_back(t);
        return out;
    }
    // Reads a column through its table's row count and the page's own row lookup, so the two are
    // checked against each other. A missing table gives an empty list, like an empty column, and a
    // row without a room gives -1.
    static std::vector<int64_t> rowIds(LRRoomClassViewController& p, int column) {
        std::vector<int64_t> out;
        auto table = p.tableOfColumn(column);
        const int rows = table ? table->numberOfRowsInSection(0) : 0;
        for (int i = 0; i < rows; ++i) {
            auto r = p.currentRoomItem(column, i);
            out.push_back(r ? r->ID.get() : -1);
        }
        return out;
    }
    // Users fall by one from 100, so the order by users is also the order by id. many(1, 10, 3)
    // gives rooms 1 to 10 with 100 down to 91 users, and i >= 7 locks rooms 8, 9 and 10.
    static LRRoomThemeItem::RoomList many(int64_t first, int n, int lockedTail = 0) {
        LRRoomThemeItem::RoomList out;
        for (int i = 0; i < n; ++i) out.push_back(room(first + i, 100 - i, i >= n - lockedTail));
        return out;
    }
};

TEST_F(ThemesPage, ColumnsFollowTheDisplayOrder290PointsApart) {
    // Added in the order 3, 1, 2, so columns laid out in insertion order or by falling order would
    // not pass.
    addTheme(30, 3, "交友");
    addTheme(10, 1, "热门");
    addTheme(20, 2, "音乐");
    auto page = open();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->view()->frame(), (ui::Rect{0, 64, 1024, 704}));
    auto shown = tiles(*page);
    ASSERT_EQ(shown.size(), 3u);
    const char* order[] = {"热门", "音乐", "交友"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[size_t(i)]->frame(), (ui::Rect{290.0 * i, 0, 290, 95}));
        EXPECT_EQ(shown[size_t(i)]->nameLabel()->text(), order[i]);
        EXPECT_EQ(shown[size_t(i)]->imageView()->tag(), i);
        auto table = page->tableOfColumn(i);
        ASSERT_TRUE(table);
        // The table fills what the tile leaves of the page's height: 704 - 95 = 609.
        EXPECT_EQ(table->frame(), (ui::Rect{290.0 * i, 95, 290, 609}));
    }
    EXPECT_EQ(page->scrollView()->contentSize(), (ui::Size{870, 704}));
    EXPECT_EQ(page->indexWithRoomThemeID(20), 1);
    // An unknown theme id gives column 0, not a negative index, so callers can't tell it from a
    // real match with the first column.
    EXPECT_EQ(page->indexWithRoomThemeID(99), 0);
}

struct RowsCase {
    const char* name;
    int rooms;
    int lockedTail;
    std::vector<int64_t> recommended;  // ids; those from 1 on are the theme's own rooms
    // Rows expected after duplicates are merged, the locked tail is dropped and the limit is
    // applied.
    size_t rows;
};

class ThemeRows : public ThemesPage, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(ThemeRows, CountTheRecommendedThenTheOpenRoomsUpTo50) {
    const RowsCase& c = GetParam();
    LRRoomThemeItem::RoomList recommended;
    // These are new room objects even where the id is one of the theme's own, so a duplicate can
    // be recognised only by its id, not by its pointer.
    for (int64_t id : c.recommended) recommended.push_back(room(id, 1));
    addTheme(1, 1, "热门", many(1, c.rooms, c.lockedTail), recommended);
    auto page = open();
    ASSERT_TRUE(page);
    const auto ids = rowIds(*page, 0);
    ASSERT_EQ(ids.size(), c.rows);
    // The recommended rooms first, in their order; no room twice.
    for (size_t i = 0; i < c.recommended.size() && i < ids.size(); ++i)
        EXPECT_EQ(ids[i], c.recommended[i]);
    // adjacent_find sees only equal neighbours, so it needs a sorted copy; ids itself keeps the
    // row order checked above.
    std::vector<int64_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(std::count(ids.begin(), ids.end(), -1), 0);
}

// Worked counts: 10 rooms less 3 locked plus 2 recommended is 9; 80 are cut to 50; 5 rooms plus 2
// recommended, of which room 2 is already counted, is 6. When every room is locked none is left
// out, so 4 stay 4.
INSTANTIATE_TEST_SUITE_P(
    Themes, ThemeRows,
    ::testing::Values(RowsCase{"LockedTailAndTwoRecommended", 10, 3, {501, 502}, 9},
                      RowsCase{"EightyOpenRooms", 80, 0, {}, 50},
                      RowsCase{"RecommendedAmongTheRooms", 5, 0, {2, 601}, 6},
                      RowsCase{"AllLocked", 4, 4, {}, 4}, RowsCase{"OneRoom", 1, 0, {}, 1},
                      RowsCase{"NoRooms", 0, 0, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThemesPage, NineRowsAreTheTwoRecommendedThenTheSevenOpenRoomsByUsers) {
    // The recommended rooms have 1 and 2 users against 94 or more for the open ones, so they lead
    // by being recommended. Room 501 before 502 shows that they aren't sorted by users either.
    addTheme(1, 1, "热门", many(1, 10, 3), {room(501, 1), room(502, 2)});
    auto page = open();
    EXPECT_EQ(rowIds(*page, 0), (std::vector<int64_t>{501, 502, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ThemesPage, TheOnlineTextIsEmptyForNoOneAndCountsPeopleOtherwise) {
    addTheme(1, 1, "热门", {}, {}, 0);
    addTheme(2, 2, "音乐", {}, {}, 1234);
    // A negative count has to read like zero, without a number or a unit.
    addTheme(3, 3, "交友", {}, {}, -5);
    auto page = open();
    auto shown = tiles(*page);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->onlineLabel()->text(), "");
    EXPECT_EQ(shown[1]->onlineLabel()->text(), "1234人");
    EXPECT_EQ(shown[2]->onlineLabel()->text(), "");
}

TEST_F(ThemesPage, KnownThemesAskForTheirRecommendedRoomsAndEmptyOnesForTheirRooms) {
    addTheme(10, 1, "热门", many(1, 2));
    addTheme(20, 2, "音乐");
    auto page = open();
    ASSERT_TRUE(page);
    // Both themes go into a single request, with the ids joined in display order. Only theme 20,
    // which has no rooms yet, is asked for its room list as well.
    EXPECT_EQ(roomsEnv->callsOf("recommend"), (Log{"recommend 10,20"}));
    EXPECT_EQ(roomsEnv->callsOf("rooms"), (Log{"rooms 20"}));
    EXPECT_TRUE(roomsEnv->callsOf("getRoomThemeList").empty());
}

TEST_F(ThemesPage, WithoutThemesItAsksForTheTreeAndLaysItOutWhenItArrives) {
    auto page = open();
    ASSERT_TRUE(page);
    EXPECT_EQ(roomsEnv->callsOf("getRoomThemeList"), (Log{"getRoomThemeList"}));
    EXPECT_TRUE(tiles(*page).empty());
    EXPECT_EQ(page->scrollView()->contentSize().width, 0);
    addTheme(1, 1, "热门", many(1, 3));
    addTheme(2, 2, "音乐", many(11, 3));
    // Filling the tree doesn't touch the page; this callback makes it lay out the columns.
    page->OnRefreshThemeList();
    EXPECT_EQ(tiles(*page).size(), 2u);
    // A second tree replaces the columns rather than piling them up.
    page->OnRefreshThemeList();
    EXPECT_EQ(tiles(*page).size(), 2u);
    // Two columns of 290 each; a width of 1160 would mean the old ones were still counted.
    EXPECT_EQ(page->scrollView()->contentSize().width, 580);
}

TEST_F(ThemesPage, ALiveCountAnswerReloadsOnlyItsThemesColumn) {
    auto first = addTheme(1, 1, "热门", many(1, 3));
    addTheme(2, 2, "音乐", many(11, 3));
    auto page = open();
    page->view()->layoutIfNeeded();
    // The first layout makes the tables ask for their initial cells. Done before the counters are
    // read, it leaves any later growth to a reload.
    for (int c = 0; c < 2; ++c) page->tableOfColumn(c)->layoutIfNeeded();
    const int before0 = page->tableOfColumn(0)->cellRequests();
    const int before1 = page->tableOfColumn(1)->cellRequests();
    first->roomList[0]->curUser.set(177);
    // The argument is the theme's id, although a room here has the id 1 too.
    page->OnUpdateRoomDynamicInfoView(1);
    page->tableOfColumn(0)->layoutIfNeeded();
    // Column 1 is laid out as well, so that a reload wrongly given to it would show in its
    // counter.
    page->tableOfColumn(1)->layoutIfNeeded();
    EXPECT_GT(page->tableOfColumn(0)->cellRequests(), before0);
    EXPECT_EQ(page->tableOfColumn(1)->cellRequests(), before1);
    auto cell = std::dynamic_pointer_cast<LRRoomListCell>(
        page->tableOfColumn(0)->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->numLabel()->text(), "［177人］ ");
    // A theme that matches no column reloads column 0.
    page->OnUpdateRoomDynamicInfoView(99);
    page->tableOfColumn(0)->layoutIfNeeded();
    page->tableOfColumn(1)->layoutIfNeeded();
    EXPECT_EQ(page->tableOfColumn(1)->cellRequests(), before1);
}

TEST_F(ThemesPage, ARoomListAnswerAsksForItsLiveCounts) {
    addTheme(1, 1, "热门", many(1, 3));
    addTheme(2, 2, "音乐", many(11, 3));
    auto page = open();
    page->OnRoomListRefresh(2);
    // The id in the request is the theme's, so one answer covers the whole column.
    EXPECT_EQ(roomsEnv->callsOf("dynamic"), (Log{"dynamic 2"}));
}

TEST_F(ThemesPage, AChosenRoomIsEnteredThroughTheHallOnMicOne) {
    addTheme(1, 1, "热门", {room(10002, 12, false, "音乐之声")});
    auto page = open();
    auto table = page->tableOfColumn(0);
    table->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    // Empties the log of what launching and opening wrote, so the entry's calls start at index 0.
    // The login has to come before the mic index.
    routerEnv->calls.clear();
    tapView(*cell);
    ASSERT_GE(routerEnv->calls.size(), 2u);
    EXPECT_EQ(routerEnv->calls[0], "loginRoom 10002 音乐之声");
    EXPECT_EQ(routerEnv->calls[1], "setCurrentRoomMicIndex 1");
    // The row must not stay selected after the tap.
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_TRUE(hall->isEnterRoomViewing());
}

TEST_F(ThemesPage, ASuccessfulEntryWhileThePageHoldsTheRoomManagerPushesTheRoom) {
    auto page = open();
    // The hall puts up the loading view, but the page gets the answer because it holds the room
    // manager's delegate. The page therefore has to clear a view that belongs to the hall.
    hall->addFullLoadView("正在加载...", 0.7);
    page->OnLoginRoomSucc();
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    app.advance(1.0);
    EXPECT_TRUE(router->mainRoomViewController());
}

TEST_F(ThemesPage, AFailedEntryWhileThePageHoldsTheRoomManagerShowsItsTip) {
    auto page = open();
    hall->addFullLoadView("正在加载...", 0.7);
    // With the second argument empty, the tip falls back to a fixed text. It is looked up on the
    // page, not on the hall, while the loading view is cleared from the hall.
    page->OnLoginRoomFailed(1, std::nullopt);
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    EXPECT_EQ(routertest::RouterFixture::tipText(page), "进入房间失败，请您重新尝试！");
}

}  // namespace
}  // namespace roomstest
