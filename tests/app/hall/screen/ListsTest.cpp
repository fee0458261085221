// The hall's two lists: the hot-room list built from the recommended and
// the top rooms, the switch between the lists and the strip's highlight
// after it, a first top-room answer that failed, and the search field with
// its cover and popover.
#include "app/hall/screen/LRHallSearchResults.h"
#include "platform/ui/PopoverController.h"
#include "tests/app/hall/screen/HallFixture.h"

namespace halltest {
namespace {

namespace L = hall::layout;

// ---- building the hot-room list ----------------------------------------------------------

hall::RoomList idsFrom(int64_t first, int n) {
    return *rooms(first, n);
}

std::vector<int64_t> idsOf(const hall::RoomList& list) {
    std::vector<int64_t> out;
    for (const auto& r : list) out.push_back(r->ID.get());
    return out;
}

std::vector<int64_t> range(int64_t first, int n) {
    std::vector<int64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(first + i);
    return out;
}

struct MergeCase {
    const char* name;
    hall::RoomList recommended;
    hall::RoomList top;
    std::optional<std::vector<int64_t>> expected;
};

std::vector<int64_t> concat(std::vector<int64_t> a, const std::vector<int64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

hall::RoomList concatRooms(hall::RoomList a, const hall::RoomList& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class HotRoomMerge : public ::testing::TestWithParam<MergeCase> {};

const MergeCase kMerges[] = {
    {"TwoRecommendedAndFortyTop", idsFrom(100, 2), idsFrom(500, 40),
     concat({100, 101}, range(500, 28))},
    {"SevenRecommendedTakeFive", idsFrom(100, 7), idsFrom(500, 3),
     concat(range(100, 5), range(500, 3))},
    {"ATopRoomAlsoRecommendedIsListedOnce", idsFrom(100, 2),
     concatRooms(idsFrom(101, 1), idsFrom(500, 2)), std::vector<int64_t>{100, 101, 500, 501}},
    {"TwoTopRoomsOfOneIdAreListedOnce",
     {},
     concatRooms(idsFrom(500, 1), idsFrom(500, 2)),
     std::vector<int64_t>{500, 501}},
    {"NoTopRoomsChangeNothing", idsFrom(100, 3), {}, std::nullopt},
    {"NoRecommendedRooms", {}, idsFrom(500, 31), range(500, 30)},
};

TEST_P(HotRoomMerge, FiveRecommendedThenTopRoomsAtMostThirty) {
    const auto& c = GetParam();
    auto built = hall::hotRoomList(c.recommended, c.top);
    ASSERT_EQ(built.has_value(), c.expected.has_value());
    if (built) {
        EXPECT_EQ(idsOf(*built), *c.expected);
    }
}
INSTANTIATE_TEST_SUITE_P(Lists, HotRoomMerge, ::testing::ValuesIn(kMerges),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the switch --------------------------------------------------------------------------

class HallLists : public HallFixture {};

TEST_F(HallLists, TheSwitchShowsTheHotRoomsBuiltFromTheAnswers) {
    launch();
    answerThreeAnchors();
    recommend({100, 101});
    hallEnv->calls.clear();
    hall->roomListSwitch();
    EXPECT_FALSE(hall->showAnthorRoomList());
    EXPECT_EQ(hall->roomListTitleLabel()->text(), "热门房间");
    EXPECT_EQ(hallEnv->calls.front(), "getRecommentRoomList");
    // The recommended rooms arrive, then the top rooms.
    hall->OnRecommentRoomList();
    EXPECT_EQ(hallEnv->calls.back(), "getRoomTopCountList 30");
    hall->OnRoomTopCountList(rooms(500, 40));
    app.runUntilIdle();
    EXPECT_EQ(idsOf(hall->recommentRoomList()), concat({100, 101}, range(500, 28)));
    EXPECT_EQ(hall->anthorListView()->totalGrids(), 30u);
    EXPECT_EQ(hall->numberOfInfiniteGrids(*hall->videoListView()), 30u);
    // The switch itself leaves the preview alone.
    EXPECT_TRUE(hall->showAnthorRoom());

    // A later answer while the list holds rooms changes nothing.
    hall->OnRoomTopCountList(rooms(900, 5));
    EXPECT_EQ(hall->recommentRoomList().size(), 30u);

    // Back to the anchors and again to the rooms: the list built before stays.
    hall->roomListSwitch();
    EXPECT_TRUE(hall->showAnthorRoomList());
    EXPECT_EQ(hall->roomListTitleLabel()->text(), "人气主播");
    EXPECT_EQ(hall->anthorListView()->totalGrids(), 3u);
    hall->roomListSwitch();
    EXPECT_EQ(hall->recommentRoomList().size(), 30u);
    EXPECT_EQ(hall->anthorListView()->totalGrids(), 30u);
}

TEST_F(HallLists, ASwitchBeforeAnyTopRoomAnswerKeepsTheListEmptyAndAsksAgain) {
    launch();
    recommend({100});
    hall->roomListSwitch();
    EXPECT_TRUE(hall->recommentRoomList().empty());
    // The first top-room answer failed.
    hall->OnRoomTopCountList(nullptr);
    EXPECT_TRUE(hall->recommentRoomList().empty());
    EXPECT_EQ(hall->anthorListView()->totalGrids(), 0u);
    hall->roomListSwitch();
    // The hub holds recommended rooms now, so it asks for none and no
    // recommended-rooms answer will ask for the top rooms: the switch does,
    // or the list would stay empty for good.
    hallEnv->calls.clear();
    hall->roomListSwitch();
    EXPECT_EQ(hallEnv->callsOf("getRoomTopCountList"), (Log{"getRoomTopCountList 30"}));
    hall->OnRoomTopCountList(rooms(500, 3));
    app.runUntilIdle();
    EXPECT_EQ(idsOf(hall->recommentRoomList()), (std::vector<int64_t>{100, 500, 501, 502}));
    EXPECT_EQ(hall->anthorListView()->totalGrids(), 4u);
}

TEST_F(HallLists, WithoutRecommendedRoomsTheSwitchWaitsForTheirAnswer) {
    launch();
    hallEnv->calls.clear();
    hall->roomListSwitch();
    EXPECT_EQ(hallEnv->count("getRoomTopCountList"), 0u);
}

TEST_F(HallLists, BackToTheAnchorsTheStripMarksTheMicOfTheUsersRoom) {
    launch();
    // Two performers of one room, on mics 1 and 2; the user previews mic 2
    // and then sits in that room.
    answerAnchors(nlohmann::json::array(
        {anchor(10001, 1, "小白"), anchor(10002, 1, "eve"), anchor(10002, 2, "alice")}));
    hall->didSelectGridAtIndex(*hall->anthorListView(), 2);
    app.advance(0.7);
    ASSERT_EQ(hall->currentMicIndex(), 2);
    hallEnv->user->currentRoomItem.set(currentRoom(10002));

    hall->roomListSwitch();
    EXPECT_EQ(hall->anthorListView()->selectedIndex(), -1);
    hall->roomListSwitch();
    EXPECT_EQ(hall->anthorListView()->selectedIndex(), 2);

    // The hub's list has no mic 2 of that room now: nothing is marked.
    hallEnv->anchors = nlohmann::json::array({anchor(10001, 1, "小白"), anchor(10002, 1, "eve")});
    hall->roomListSwitch();
    hall->roomListSwitch();
    EXPECT_EQ(hall->anthorListView()->selectedIndex(), -1);
}

// ---- the search --------------------------------------------------------------------------

// The room list the hall shows in its search popover.
class FakeSearchList : public LRBaseViewController, public LRHallSearchResults {
  public:
    explicit FakeSearchList(std::string text) : searches{std::move(text)} {}
    const char* className() const override { return "FakeSearchList"; }
    void loadView() override {
        setView(std::make_shared<ui::View>(ui::Rect{0, 0, 290, 400}));
        table = std::make_shared<ui::View>(ui::Rect{0, 44, 290, 356});
        view()->addSubview(table);
    }
    void setSearchString(const std::string& text) override { pending = text; }
    void refresh() override { searches.push_back(pending); }
    ui::ViewPtr tableView() override { return table; }

    std::vector<std::string> searches;
    std::string pending;
    ui::ViewPtr table;
};

class HallSearch : public HallFixture {
  public:
    void SetUp() override {
        HallFixture::SetUp();
        registry.registerFactory(LRScreenId::RoomList, [this](const LRScreenRequest& q) {
            auto list = std::make_shared<FakeSearchList>(q.searchString.value_or("<none>"));
            made.push_back(list);
            return list;
        });
    }
    ui::TextField& field() { return *hall->searchTextField(); }
    // Editing begins as a tap in the field begins it.
    void beginEditing() {
        ASSERT_TRUE(hall->textFieldShouldBeginEditing(field()));
        ASSERT_TRUE(field().becomeFirstResponder());
    }
    bool pressSearch(const std::string& text) {
        field().setText(text);
        return hall->textFieldShouldReturn(field());
    }
    ui::ViewPtr cover() { return hall->view()->viewWithTag(L::kSearchCoverTag); }

    std::vector<std::shared_ptr<FakeSearchList>> made;
};

TEST_F(HallSearch, EditingLaysTheCoverAndItsTapEndsEditing) {
    launch();
    beginEditing();
    auto c = cover();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->frame(), (ui::Rect{0, 68, 1024, 768}));
    EXPECT_DOUBLE_EQ(c->alpha(), 0.5);
    hall->coverViewTap(*std::dynamic_pointer_cast<LRCoverView>(c));
    EXPECT_FALSE(field().isFirstResponder());
    hall->textFieldDidEndEditing(field());
    EXPECT_FALSE(cover());
}

TEST_F(HallSearch, AnEmptyTextTipsAndSearchesNothing) {
    launch();
    beginEditing();
    EXPECT_FALSE(pressSearch(""));
    EXPECT_EQ(tipText(), "对不起,没有符合您的搜索结果");
    EXPECT_TRUE(made.empty());
    EXPECT_FALSE(hall->roomListPopoverController());
}

TEST_F(HallSearch, TheSearchKeyTwiceSearchesAgainInTheSamePopover) {
    launch();
    beginEditing();
    EXPECT_FALSE(pressSearch("音乐"));
    ASSERT_EQ(made.size(), 1u);
    auto popover = hall->roomListPopoverController();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverContentSize(), (ui::Size{290, 344}));
    // The list's table is 300 high (its origin and width kept); the popover
    // lays the list's view out in its own frame.
    EXPECT_EQ(made[0]->table->frame(), (ui::Rect{0, 44, 290, 300}));
    EXPECT_EQ(made[0]->searches, (std::vector<std::string>{"音乐"}));

    EXPECT_FALSE(pressSearch("10001"));
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(hall->roomListPopoverController(), popover);
    EXPECT_EQ(made[0]->searches, (std::vector<std::string>{"音乐", "10001"}));

    // The end of editing closes the popover and clears the field.
    field().resignFirstResponder();
    hall->textFieldDidEndEditing(field());
    app.advance(1);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(hall->roomListPopoverController());
    EXPECT_EQ(field().text(), "");
    EXPECT_FALSE(cover());
}

}  // namespace
}  // namespace halltest
