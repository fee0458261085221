// The current user's hall side, over a hall answer fixture: the tree, the
// hidden rooms, search, stored, recent and recommended rooms.
#include <gtest/gtest.h>

#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/Log.h"
#include "tests/model/current/CurrentUserFixture.h"
#include "tests/support/OffMainThread.h"

using model::XmlElementList;
using platform::Value;
using platform::ValueDict;

namespace {

// Built from the source directory set at compile time, so the tests do not depend on the directory
// they are started in.
const char* kFixture = RC_SOURCE_DIR "/tests/model/current/fixtures/hall-answer.xml";

// Hands the fixture's answers to the user as the hub selects them.
void applyFixture(LRCurrentUserItem& u) {
    auto root = model::parseXmlDocument(platform::readFileText(kFixture).value_or(""));
    // An unreadable file arrives here as an empty text. ASSERT_TRUE returns from the function it
    // stands in, which is why this helper returns void, and it ends the helper but not the calling
    // test.
    ASSERT_TRUE(root);
    XmlElementList nodes;
    for (auto& i : root->elementsNamed("table_list_index", true))
        for (auto& n : i->elementsNamed("node", true)) nodes.push_back(n);
    // The tree has to come first: rooms and recommendations for a node that is not in it are
    // dropped.
    u.setThemeDicWithArray(nodes);
    for (auto& dyn : root->elementsNamed("dynamic_node", true)) {
        XmlElementList rooms = dyn->elementsNamed("room_node", true), pics;
        for (auto& r : rooms)
            for (auto& p : r->elementsNamed("pic")) pics.push_back(p);
        // Three lists in fixed places: the node's own element, its rooms, and the pictures of
        // those rooms.
        u.setThemeRoomListWithArray({{dyn}, rooms, pics});
    }
    // The online counts belong to rooms that are already listed, so they follow the room lists.
    for (auto& c : root->elementsNamed("node_users", true))
        for (auto& n : c->elementsNamed("node"))
            u.setThemeRoomListAnyamicInfoWithArray({{n}, n->elementsNamed("room_node")});
    for (auto& p : root->elementsNamed("peak", true))
        for (auto& n : p->elementsNamed("node"))
            u.setThemeRoomRecommendListWithArray(n->elementsNamed("hall"), n->attributeText("id"));
}

std::vector<int64_t> ids(const LRCurrentUserItem::RoomList& rooms) {
    std::vector<int64_t> out;
    for (auto& r : rooms) out.push_back(r->ID.get());
    return out;
}

// Each entry is a dictionary with one pair, the room id as text and the room's name. An empty
// entry would have no front(), so the lists given here must not hold one.
std::vector<std::string> keys(const LRCurrentUserItem::RoomEntryList& list) {
    std::vector<std::string> out;
    for (auto& e : list) out.push_back(e.entries().front().first);
    return out;
}

// The property 1 makes the room hidden. Although a node is named, the room goes to the separate
// hidden list.
std::shared_ptr<LRRoomItem> hiddenRoom(int64_t id, int64_t node, const char* name) {
    auto r = std::make_shared<LRRoomItem>();
    r->initWithDic(nlohmann::json{{"id", id}, {"node", node}, {"name", name}, {"property", 1}});
    return r;
}

class CurrentUserHall : public ::testing::Test {
  protected:
    CurrentUserHall() {
        auto s = home.services();
        // Added to the services before the user item is made from them. The counter belongs to the
        // fixture, as the home does, so it is there whenever a test runs the loop.
        s.OnRefreshThemeList = [this] { ++refreshes; };
        user = std::make_shared<LRCurrentUserItem>(s);
    }
    rctest::CurrentUserHome home;
    int refreshes = 0;
    std::shared_ptr<LRCurrentUserItem> user;
};

TEST_F(CurrentUserHall, AStoredRoomAddedFromAnotherThreadStopsTheProgram) {
    EXPECT_DIES_OFF_MAIN_THREAD(user->addStoreRoom(42, std::string("room")));
}

TEST_F(CurrentUserHall, FixtureBuildsTheTree) {
    applyFixture(*user);
    EXPECT_EQ(refreshes, 0) << "the refresh is queued, never inline";
    home.loop.runUntilIdle();
    // One refresh is heard for the whole series of answers that applyFixture() hands over.
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(user->isHasHidden.get());
    EXPECT_EQ(user->roomThemeList().size(), 3u);
    // The themes have an order of their own, which is not that of their ids: node 10 is at index
    // 1, after node 20. Names and look-ups by index follow the same order.
    EXPECT_EQ(user->roomThemeIDList(), (std::vector<std::string>{"20", "10", "30"}));
    auto names = user->roomThemeNameList();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Talk Show");
    EXPECT_EQ(user->roomThemeItemWithIndex(1)->nodeID, 10);
    // Valid indexes are 0 to 2 here; one below and one above both give null.
    EXPECT_EQ(user->roomThemeItemWithIndex(-1), nullptr);
    EXPECT_EQ(user->roomThemeItemWithIndex(3), nullptr);

    auto music = user->themeDic().at("10");
    EXPECT_EQ(ids(music->roomList), (std::vector<int64_t>{1001, 1002}));
    EXPECT_EQ(music->roomList[0]->picURL.get(), "http://pic.example/room/1001.png");
    EXPECT_EQ(music->roomList[0]->curUser.get(), 77);  // the online counts
    EXPECT_TRUE(music->roomList[0]->isLock.get());
    auto talk = user->themeDic().at("20");
    // Room 1001 is listed in node 10 and in node 20, as two objects with their own values. What is
    // set on one copy, such as the online count checked above, does not show on the other.
    EXPECT_EQ(ids(talk->roomList), (std::vector<int64_t>{2001, 2002, 1001}));
    ASSERT_EQ(talk->roomListRecommentArray.size(), 1u);
    EXPECT_TRUE(talk->roomListRecommentArray[0]->isLock.get());
    EXPECT_TRUE(user->themeDic().at("30")->roomList.empty());
}

TEST_F(CurrentUserHall, ANewTreeReplacesNodesOfTheSameIdAndKeepsTheOthers) {
    applyFixture(*user);
    // Names just node 10. Nodes 20 and 30 stay, so there are still three, while the new node 10
    // starts without rooms and needs its room list applied again.
    auto again = model::parseXmlDocument(R"(<s><node id="10" name="Music 2" order="9"/></s>)");
    user->setThemeDicWithArray(again->elementsNamed("node"));
    EXPECT_EQ(user->themeDic().size(), 3u);
    EXPECT_EQ(user->themeDic().at("10")->nodeName, "Music 2");
    EXPECT_TRUE(user->themeDic().at("10")->roomList.empty());
}

TEST_F(CurrentUserHall, AnswersForUnknownNodesAreDropped) {
    applyFixture(*user);
    platform::LogCapture log;
    auto doc = model::parseXmlDocument(R"(<d id="99"><room_node id="1"/></d>)");
    user->setThemeRoomListWithArray({{doc}, doc->elementsNamed("room_node"), {}});
    // Without any list there is no element that could name the node, so this gets a log line of
    // its own. The other two calls name the node 99, which accounts for the count of 2 below.
    user->setThemeRoomListWithArray({});
    user->setThemeRoomRecommendListWithArray({}, "99");
    EXPECT_EQ(log.count("is not in the hall tree"), 2u);
    EXPECT_TRUE(log.contains("no node element"));
    // The room in the dropped answer must not be reachable by its id either.
    EXPECT_EQ(user->roomItemWithRoomID(1), nullptr);
}

TEST_F(CurrentUserHall, HiddenRoomsAreFoundAndAnsweredLast) {
    applyFixture(*user);
    user->addRoomItemAtTheme(hiddenRoom(4001, 10, "Secret"));
    // Has the id of a room that the tree already lists. The look-up goes on through the hidden
    // rooms after the nodes and keeps its last match, so this object is the one answered for 1001.
    auto hiddenTwin = hiddenRoom(1001, 10, "Blue Note");
    user->addRoomItemAtTheme(hiddenTwin);
    EXPECT_EQ(ids(user->hideRoomList()), (std::vector<int64_t>{4001, 1001}));
    EXPECT_EQ(user->themeDic().at("10")->roomList.size(), 2u) << "no node lists a hidden room";
    EXPECT_EQ(user->roomItemWithRoomID(4001)->name.get(), "Secret");
    EXPECT_EQ(user->roomItemWithRoomID(1001), hiddenTwin);  // the last match
    EXPECT_EQ(user->roomItemWithRoomID(5), nullptr);

    // A visible room goes to its node, or nowhere when the node is unknown.
    auto visible = std::make_shared<LRRoomItem>();
    // No property is given, so the room counts as visible and is listed under its node.
    visible->initWithDic(nlohmann::json{{"id", 3005}, {"node", 30}, {"name", "Quiz"}});
    user->addRoomItemAtTheme(visible);
    auto orphan = std::make_shared<LRRoomItem>();
    orphan->initWithDic(nlohmann::json{{"id", 3006}, {"node", 77}, {"name", "Lost"}});
    user->addRoomItemAtTheme(orphan);
    EXPECT_EQ(ids(user->themeDic().at("30")->roomList), (std::vector<int64_t>{3005}));
    EXPECT_EQ(user->roomItemWithRoomID(3006), nullptr);
}

struct SearchRow {
    const char* key;
    // 0 looks in names and ids, 1 in names alone.
    int type;
    std::vector<int64_t> found;  // nodes in id-text order, then hidden rooms
};

class HallSearch : public ::testing::TestWithParam<SearchRow> {};

TEST_P(HallSearch, MatchesNamesAndIds) {
    rctest::CurrentUserHome home;
    auto user = std::make_shared<LRCurrentUserItem>(home.services());
    applyFixture(*user);
    user->addRoomItemAtTheme(hiddenRoom(4001, 10, "Secret note"));
    EXPECT_EQ(ids(user->searchMatchRoomListWith(GetParam().key, GetParam().type)),
              GetParam().found);
}

// A room listed in two nodes is found twice. "1001" with type 0 gives 1001 from node 10, then 2002
// and 1001 from node 20. With type 1 just 2002 is left, so it was found by its name and the other
// two by their ids. "note" ends with 4001 because hidden rooms come after the nodes.
INSTANTIATE_TEST_SUITE_P(Keys, HallSearch,
                         ::testing::Values(SearchRow{"note", 0, {1001, 1001, 4001}},
                                           SearchRow{"NOTE", 1, {1001, 1001, 4001}},
                                           SearchRow{"1001", 0, {1001, 2002, 1001}},
                                           SearchRow{"1001", 1, {2002}},
                                           SearchRow{"2001", 0, {2001}}, SearchRow{"2001", 1, {}},
                                           SearchRow{"jazz", 1, {1002}},
                                           SearchRow{"蓝调", 0, {1002}}, SearchRow{"x", 0, {}}));

TEST_F(CurrentUserHall, RecommendedRooms) {
    applyFixture(*user);
    platform::LogCapture log;
    // 1002 is known, so the hall's room is taken and the name sent with it is not used. The ids 0
    // and -4 are dropped without a log line, while 7 and {} are logged. "9001" is accepted
    // although it is text, and as the hall does not know it, a new room is made from the entry.
    user->setRecommentRoomListWithList(nlohmann::json::parse(
        R"([{"id":1002,"name":"ignored"},{"id":0,"name":"zero"},{"id":-4},7,{},
            {"id":"9001","name":"New Room"}])"));
    auto list = user->recommentRoomList();
    EXPECT_EQ(ids(list), (std::vector<int64_t>{1002, 9001}));
    EXPECT_EQ(list[0], user->roomItemWithRoomID(1002)) << "the hall's own object";
    EXPECT_EQ(list[1]->name.get(), "New Room");
    EXPECT_EQ(log.count("获取到的推荐房间item不是NSDictionary"), 2u) << "7 and {}; id 0 silently";
    // Appended, not replaced; an answer that is not a list is logged and dropped.
    user->setRecommentRoomListWithList(nlohmann::json::parse(R"({"id":5})"));
    EXPECT_TRUE(log.contains("获取到的推荐房间列表不是NSArray"));
    user->setRecommentRoomListWithList(nlohmann::json::parse(R"([{"id":1001}])"));
    EXPECT_EQ(ids(user->recommentRoomList()), (std::vector<int64_t>{1002, 9001, 1001}));
    user->sortRecommentRoomList();
    // Unlocked first, then more users first. 1001 is the object of its last
    // node (Talk Show: 50 users, unlocked; the counts updated Music's copy).
    EXPECT_EQ(ids(user->recommentRoomList()), (std::vector<int64_t>{1001, 1002, 9001}));
}

struct StoreRow {
    const char* what;
    bool loaded;
    int64_t id;
    bool stored;
};

class StoreRoom : public ::testing::TestWithParam<StoreRow> {};

TEST_P(StoreRoom, OnlyKnownRoomsOnceTheHallIsLoaded) {
    rctest::CurrentUserHome home;
    auto user = std::make_shared<LRCurrentUserItem>(home.services());
    applyFixture(*user);
    // Until the hall is loaded an unknown id cannot be told from one that has not arrived yet, so
    // 777 is accepted. Once it is loaded, only rooms that the hall knows can be stored.
    user->roomListLoaded.set(GetParam().loaded);
    user->addStoreRoom(GetParam().id, std::nullopt);
    EXPECT_EQ(user->isSaveRoomWithRoomID(GetParam().id), GetParam().stored);
    // The list has a first entry only if the room was stored, so the index below needs this guard.
    if (GetParam().stored) {
        EXPECT_EQ(user->saveRoomList()[0].find(std::to_string(GetParam().id))->toString(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreRoom,
                         ::testing::Values(StoreRow{"unknown_before_loading", false, 777, true},
                                           StoreRow{"unknown_after_loading", true, 777, false},
                                           StoreRow{"known_after_loading", true, 2001, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CurrentUserHall, StoredRoomsNewestFirstAndUnchangedWhenStoredAgain) {
    user->addStoreRoom(1, std::string("One"));
    user->addStoreRoom(2, std::string("Two"));
    // Storing a room again neither moves it to the front nor renames it: the order stays 2, 1 and
    // the name stays "One". The recent rooms behave differently and do move.
    user->addStoreRoom(1, std::string("Renamed"));
    EXPECT_EQ(keys(user->saveRoomList()), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(user->saveRoomList()[1].find("1")->toString(), "One");
    user->removeStoreRoom(2);
    EXPECT_EQ(keys(user->saveRoomList()), (std::vector<std::string>{"1"}));
    EXPECT_FALSE(user->isSaveRoomWithRoomID(2));
}

TEST_F(CurrentUserHall, TwentyFirstRecentRoomDropsTheOldest) {
    // The newest room goes to the front, so after the loop the list runs from 20 down to 1 and is
    // full.
    for (int64_t id = 1; id <= 20; ++id) user->addRecentRoom(id, "room " + std::to_string(id));
    EXPECT_EQ(user->recentEnterRoomList().size(), 20u);
    user->addRecentRoom(5, std::string("new name"));  // again: only moved
    auto list = user->recentEnterRoomList();
    EXPECT_EQ(list.size(), 20u);
    EXPECT_EQ(keys(list).front(), "5");
    EXPECT_EQ(list.front().find("5")->toString(), "room 5");
    // The 21st room pushes out the last entry. That is room 1, because moving room 5 to the front
    // changed nothing at the end of the list.
    user->addRecentRoom(21, std::nullopt);
    // The list was fetched as a copy, so it has to be read again to show the change.
    list = user->recentEnterRoomList();
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(keys(list).front(), "21");
    EXPECT_EQ(list.front().find("21")->toString(), "");
    EXPECT_FALSE(user->isRecentRoomWithRoomID(1)) << "the oldest went";
    EXPECT_TRUE(user->isRecentRoomWithRoomID(2));

    // Kept in the archive: the next user item of this home reads it.
    auto next = std::make_shared<LRCurrentUserItem>(home.services());
    EXPECT_EQ(keys(next->recentEnterRoomList()), keys(list));
    EXPECT_EQ(next->recentRoomItemWithRoomID(21)->find("21")->toString(), "");

    platform::LogCapture log;
    next->RemoveRecentRoom(21, std::nullopt);
    // The first call finds the entry and removes it. This one finds nothing, logs it once and
    // leaves the other 19 alone.
    next->RemoveRecentRoom(21, std::nullopt);
    EXPECT_EQ(log.count("删除出错了"), 1u);
    EXPECT_EQ(next->recentEnterRoomList().size(), 19u);
}

TEST_F(CurrentUserHall, DamagedRecentArchiveReadsAsEmpty) {
    // A dictionary under the name where a list is expected. The user item was made before this
    // write, so the archive is evidently read when the list is asked for and not just at
    // construction.
    home.utility->recodeListAtDocuments(Value(ValueDict{{"x", Value(1)}}), "path_recentRoomList");
    platform::LogCapture log;
    EXPECT_TRUE(user->recentEnterRoomList().empty());
    EXPECT_TRUE(log.contains("not a list"));
}

TEST_F(CurrentUserHall, RemoveNoExistRoomInRoomList) {
    applyFixture(*user);
    // Rooms 1001 and 2002 are in the hall tree, 555 is not, and the third entry has no id at all.
    LRCurrentUserItem::RoomEntryList list{ValueDict{{"1001", Value("a")}},
                                          ValueDict{{"555", Value("b")}}, ValueDict{},
                                          ValueDict{{"2002", Value("c")}}};
    // The list is changed in place and the result tells whether something was removed: two entries
    // go on the first pass, and the second pass finds nothing and gives false. The remaining
    // entries keep their order.
    EXPECT_TRUE(user->removeNoExistRoomInRoomList(list));
    EXPECT_EQ(keys(list), (std::vector<std::string>{"1001", "2002"}));
    EXPECT_FALSE(user->removeNoExistRoomInRoomList(list));
}

}  // namespace
