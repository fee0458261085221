// Rooms, hall nodes and the recommended apps, from the hall fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "model/items/LRRecommentAppItem.h"
#include "model/items/LRRoomItem.h"
#include "model/items/LRRoomThemeItem.h"
#include "platform/foundation/Log.h"
#include "tests/model/items/FakeItemEnvironment.h"

namespace {

// Exercises room ordering, theme nodes, head counts and the app and login answers. The longest
// test follows one theme node through its life: it is filled from XML, given pictures and then
// rooms, updated by a dynamic answer, sorted and recounted, and each step builds on the state the
// previous one left. The fake environment records the refresh notices and supplies the hosts and
// hidden rooms that the items read.
class RoomItemsTest : public ::testing::Test {
  protected:
    ScopedItemEnvironment scoped;
    FakeItemEnvironment& env = *scoped.env;
};

// Builds a room with just the fields that ordering and counting use; a test that needs a theme
// sets themeID itself.
std::shared_ptr<LRRoomItem> room(int64_t id, bool locked, int users) {
    auto r = std::make_shared<LRRoomItem>();
    r->ID.set(id);
    r->isLock.set(locked);
    r->curUser.set(users);
    return r;
}

TEST_F(RoomItemsTest, RoomOrder) {
    std::vector<std::shared_ptr<LRRoomItem>> rooms = {room(1, true, 100), room(2, false, 5),
                                                      room(3, false, 9), room(4, true, 1)};
    // Open rooms come before locked ones, and within each group the fuller room comes first: 3
    // with 9 users, 2 with 5, then the locked 1 with 100 and 4 with 1. Rooms that differ in
    // nothing but their id compare as Same, so the stable sort keeps them in the order they came.
    std::stable_sort(rooms.begin(), rooms.end(), &LRRoomItem::sortsBefore);
    std::vector<int64_t> ids;
    for (auto& r : rooms) ids.push_back(r->ID.get());
    EXPECT_EQ(ids, (std::vector<int64_t>{3, 2, 1, 4}));
    EXPECT_EQ(room(5, false, 3)->sortRoomListSelector(*room(6, false, 3)), model::Ordering::Same);
}

// The locked flags of a room list, in list order, and the index wanted, where -1 means that no
// position qualifies.
struct LockCase {
    std::vector<bool> locks;
    int want;
};

class LockFirstIndex : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockFirstIndex, Table) {
    LRRoomThemeItem t;
    int id = 1;
    for (bool l : GetParam().locks) t.roomList.push_back(room(id++, l, 0));
    EXPECT_EQ(t.lockFirstIndex(), GetParam().want);
}

// Having a locked room is not enough: one open room before the locks gives -1, as does a list with
// a single locked room. Where an index is returned, two open rooms stand directly before it, and a
// lock at the very front does not end the search, so true, false, false, true gives 3.
INSTANTIATE_TEST_SUITE_P(Table, LockFirstIndex,
                         ::testing::Values(LockCase{{false, false, true, true}, 2},
                                           LockCase{{false, true, true}, -1}, LockCase{{true}, -1},
                                           LockCase{{false, false}, -1}, LockCase{{}, -1},
                                           LockCase{{true, false, false, true}, 3}));

TEST_F(RoomItemsTest, HeadCountText) {
    LRRoomItem r;
    // A fresh room gives an empty text, not a zero count. The brackets are full-width characters
    // and the trailing blank belongs to the text.
    EXPECT_EQ(r.roomcurUserNumAndMaxNumUser(), "");
    r.curUser.set(12);
    EXPECT_EQ(r.roomcurUserNumAndMaxNumUser(), "［12人］ ");
}

TEST_F(RoomItemsTest, HallAnswerBuildsNodesAndRooms) {
    auto root = model::parseXmlDocument(readFixture("hall.xml"));
    ASSERT_TRUE(root);
    auto nodes = root->elementsNamed("node");
    ASSERT_EQ(nodes.size(), 2u);
    LRRoomThemeItem t;
    t.initWithXML(*nodes[0]);
    EXPECT_EQ(t.nodeID, 10);
    EXPECT_EQ(t.nodeName, "音乐 & 歌曲");
    EXPECT_EQ(t.dispOrder, 2);
    EXPECT_EQ(t.picUrl, "http://pic.test/rx/client/treeicon/mobile10.png");
    EXPECT_EQ(t.onlinePeopleNum, 120);
    LRRoomThemeItem other;
    other.initWithXML(*nodes[1]);
    // The comparison runs from other to t, so Ascending puts the second node of the answer ahead
    // of the first.
    EXPECT_EQ(other.sortWithDispOrder(t), model::Ordering::Ascending);

    auto list = root->elementsNamed("roomlist")[0];
    // The pictures go in before the node has rooms, so it has to keep them until setRoomListArray
    // builds the rooms and gives each its address.
    t.setRoomListArrayPic(list->elementsNamed("pic"));
    t.setRoomListArray(list->elementsNamed("room"));
    ASSERT_EQ(t.roomList.size(), 3u);
    EXPECT_EQ(t.roomList[0]->picURL.get(), "http://pics.example/a.jpg");
    EXPECT_EQ(t.roomList[1]->picURL.get(), "http://pics.example/b.jpg");
    EXPECT_FALSE(t.roomList[2]->picURL.get());  // no picture element: no picture
    EXPECT_EQ(t.roomList[1]->themeID.get(), 10);
    EXPECT_EQ(t.roomList[1]->maxUser.get(), 300);
    EXPECT_FALSE(t.roomList[0]->isRecommend.get());
    // Handing over pictures and rooms has announced the node once, not twice.
    EXPECT_EQ(env.refreshed, (std::vector<int64_t>{10}));

    t.setRoomListRecommentArray(root->elementsNamed("recommend")[0]->elementsNamed("room"));
    ASSERT_EQ(t.roomListRecommentArray.size(), 2u);
    EXPECT_TRUE(t.roomListRecommentArray[0]->isLock.get());   // property 3
    EXPECT_FALSE(t.roomListRecommentArray[1]->isLock.get());  // property 1
    EXPECT_TRUE(t.roomListRecommentArray[0]->isRecommend.get());
    EXPECT_EQ(t.roomListRecommentArray[0]->picURL.get(), "http://pics.example/r1.jpg");
    EXPECT_EQ(env.refreshed.size(), 2u);

    // The dynamic answer changes rooms already in the list, and it is announced through the other
    // callback, so env.refreshed does not grow.
    t.setRoomAnyamicInfoArray(root->elementsNamed("dynamic")[0]->elementsNamed("info"));
    EXPECT_EQ(t.roomList[2]->curUser.get(), 77);
    EXPECT_TRUE(t.roomList[2]->isLock.get());
    EXPECT_EQ(env.dynamicUpdated, (std::vector<int64_t>{10}));

    // an unmatched id changes nothing but is still announced
    auto none = model::parseXmlDocument("<d><info id=\"5\" count=\"3\" lock=\"1\"/></d>");
    t.setRoomAnyamicInfoArray(none->elementsNamed("info"));
    EXPECT_EQ(env.dynamicUpdated.size(), 2u);

    // Sorting follows the same rule as above: the room that the dynamic answer locked does not
    // move ahead of open rooms, even with 77 users.
    t.sortRoomList();
    EXPECT_EQ(t.roomList[0]->ID.get(), 1002);
    EXPECT_EQ(t.roomList[2]->ID.get(), 1003);

    auto hiddenHere = room(4000, false, 6);
    hiddenHere->themeID.set(10);
    auto hiddenElsewhere = room(4001, false, 50);
    hiddenElsewhere->themeID.set(11);
    env.hidden = {hiddenHere, hiddenElsewhere};
    // The count takes in the node's own rooms and the hidden rooms with its theme id: 40 + 90 + 77
    // + 6 = 213. The 50 users of the hidden room under theme 11 stay out.
    t.updateOnlinePeopleNum();
    EXPECT_EQ(t.onlinePeopleNum, 40 + 90 + 77 + 6);
    // Adding a room updates the total at once, from 213 to 217, with no separate call to
    // updateOnlinePeopleNum.
    t.addRoomItemAtRoomList(room(4002, false, 4));
    EXPECT_EQ(t.onlinePeopleNum, 40 + 90 + 77 + 6 + 4);
}

TEST_F(RoomItemsTest, JsonRoomsAndDynamicValues) {
    auto doc = nlohmann::json::parse(readFixture("rooms.json"));
    LRRoomItem a, b;
    a.initWithDic(doc[0]);
    b.initWithDic(doc[1]);
    EXPECT_EQ(a.ID.get(), 3001);
    EXPECT_EQ(a.maxUser.get(), 200);
    EXPECT_EQ(a.themeID.get(), 10);
    EXPECT_EQ(a.picURL.get(), "http://act.test:8080/upload/3001.jpg");  // old host replaced
    EXPECT_FALSE(a.isHide.get());
    EXPECT_EQ(b.ID.get(), 3002);
    EXPECT_EQ(b.maxUser.get(), 80);
    EXPECT_TRUE(b.isHide.get());
    // An address on some other host is left as it came.
    EXPECT_EQ(b.picURL.get(), "http://cdn.example/3002.jpg");
    a.setValuesWithAnyamicDic(
        nlohmann::json::parse(R"({"port": 4100, "ip": "10.0.0.5", "lock": true, "cur_user": 9})"));
    EXPECT_EQ(a.port.get(), 4100);
    EXPECT_EQ(a.ipString.get(), "10.0.0.5");
    EXPECT_TRUE(a.isLock.get());
    EXPECT_EQ(a.curUser.get(), 9);
}

TEST_F(RoomItemsTest, OtherInitialisers) {
    LRRoomItem r;
    r.initWithRoomID(77, std::string("Act"));
    // This initialiser receives no picture, so the address is built from the activity host and the
    // room id.
    EXPECT_EQ(r.picURL.get(), "http://act.test:8080/upload/activities/77.jpg");
    r.password.set("pw");
    r.port.set(5);
    r.isHide.set(true);
    r.isRecommend.set(true);
    LRRoomItem c;
    // A copy carries the password and port but not the hidden and recommended marks, although both
    // are set on the source.
    c.initWithRoomItem(r);
    EXPECT_EQ(c.password.get(), "pw");
    EXPECT_EQ(c.port.get(), 5);
    EXPECT_FALSE(c.isHide.get());
    EXPECT_FALSE(c.isRecommend.get());
    LRRoomItem d;
    d.ID.set(77);
    d.name.set("other");
    // Identity rests on the id: the two rooms differ in name and password.
    EXPECT_TRUE(d.sameRoom(r));
    EXPECT_EQ(r.description(), "77,Name-Act");
    EXPECT_EQ(LRRoomItem().password.get(), "");
}

TEST_F(RoomItemsTest, RecommendedAppsKeepWholeTexts) {
    LRRecommentAppListParseItem p(readFixture("apps.xml"));
    ASSERT_TRUE(p.parse());
    ASSERT_EQ(p.appList.size(), 2u);
    // After a finished parse the apps are reached through appList; the single-item pointer is
    // null.
    EXPECT_FALSE(p.recommentAppItem);
    auto& a = *p.appList[0];
    EXPECT_EQ(a.ID, 7);
    EXPECT_EQ(a.ascIndex, 2);
    // A parser can deliver text around an entity in several pieces, so names and addresses
    // containing one show whether the pieces are joined.
    EXPECT_EQ(a.name, "Cards & Dice");
    EXPECT_EQ(a.downUrl, "http://apps.example/get?id=7&from=pad");
    EXPECT_EQ(a.introducion, "Two games in one <app>");
    EXPECT_EQ(p.appList[1]->sorAppListSelector(a), model::Ordering::Ascending);
}

TEST_F(RoomItemsTest, MicroBlogLoginAnswerHidesThePassword) {
    LRParseTolviAmountItem p(readFixture("tolvi_login.xml"));
    ASSERT_TRUE(p.parse());
    EXPECT_EQ(p.userName, "tolvi_4711");
    EXPECT_EQ(p.password, "s3cr&t-pass");
    // The capture starts after parsing, so it sees just the warning below. The password must be
    // missing from the log although it is passed as an ordinary argument, and the form looked for
    // is the decoded one, with the entity resolved.
    platform::LogCapture log;
    RC_LOGW("password is %s", p.password->c_str());
    EXPECT_FALSE(log.contains("s3cr&t-pass"));
}

}  // namespace
