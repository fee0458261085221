// The hall and room-list services end to end against the web stand-in.
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "tests/services/web/HallFixture.h"

namespace webtest {
namespace {

// The tree, room lists, recommendations, online counts and searches all go to this one path, and
// only the query tells them apart. A count by this path therefore mixes every kind of request.
constexpr const char* kList = "/fcgi-bin/get_listinfo.fcgi";

std::vector<ls::web::LoggedRequest> listRequestsWith(const ls::web::WebStandin& s,
                                                     const std::string& key) {
    std::vector<ls::web::LoggedRequest> out;
    for (auto& r : s.requests(kList))
        if (r.value(key)) out.push_back(r);
    return out;
}

TEST_F(HallFixture, CategoryTreeIsFollowedAtOnceByTheRecommendedRooms) {
    // Even right after another recommendation answer.
    defaults->setString("recommendTime", std::to_string(clock.wallMs() / 1000));
    hub->getRoomThemeList();
    // One request for the tree and one for the recommendations it triggers.
    ASSERT_TRUE(served(kList, 2));
    const auto peaks = listRequestsWith(standin, "peak");
    ASSERT_EQ(peaks.size(), 1u);
    // One request covers all categories: their ids are joined by commas, and the three ids match
    // the three entries expected in the dictionary below.
    EXPECT_EQ(*peaks[0].value("peak"), "1,2,3");
    ASSERT_TRUE(loop.runUntil([&] {
        auto t = user->themeDic();
        return t.count("1") && !t["1"]->roomListRecommentArray.empty();
    }));
    EXPECT_EQ(user->themeDic().size(), 3u);
}

TEST_F(HallFixture, SecondRecommendationWithinAnHourIsNotSentUntilANewTree) {
    hub->getRoomListRecommendWithTID("1,2");
    ASSERT_TRUE(served(kList, 1));
    // The second call is measured against the stored time, so it must not be made before that time
    // has been written.
    ASSERT_TRUE(
        loop.runUntil([&] { return defaults->getString("recommendTime").value_or("0") != "0"; }));
    // The capture starts after the first call, so the line found below can only come from the
    // second.
    platform::LogCapture log;
    hub->getRoomListRecommendWithTID("1,2");
    loop.runUntilIdle();
    EXPECT_TRUE(log.contains("数据间隔小忽略该推荐列表请求"));
    EXPECT_EQ(standin.requestCount(kList), 1u);
    // A new tree resets the time: the tree and its recommendation go out.
    hub->getRoomThemeList();
    // The count runs over the whole test: the first recommendation, then the tree and the
    // recommendation that follows it. Two of these three carry the peak key.
    ASSERT_TRUE(served(kList, 3));
    EXPECT_EQ(listRequestsWith(standin, "peak").size(), 2u);
}

TEST_F(HallFixture, RoomListIsFollowedByItsOnlineCounts) {
    hub->getRoomThemeList();
    // The tree and its recommendations come first, since the room list is filed under a category
    // the tree has delivered.
    ASSERT_TRUE(served(kList, 2));
    hub->getRoomListWithTID("1");
    // The test never asks for the counts itself. The hub sends this request on its own once the
    // room list has been answered.
    ASSERT_TRUE(
        loop.runUntil([&] { return !listRequestsWith(standin, "get_node_users").empty(); }));
    EXPECT_EQ(*listRequestsWith(standin, "get_node_users")[0].value("get_node_users"), "1");
    // Waits for the count as well as the rooms, because the list and the online numbers arrive in
    // two separate answers. Room 10002 must end up with 12 users.
    ASSERT_TRUE(loop.runUntil([&] {
        auto t = user->themeDic();
        return t.count("1") && t["1"]->roomList.size() == 2 &&
               t["1"]->roomList[1]->ID.get() == 10002 && t["1"]->roomList[1]->curUser.get() == 12;
    })) <<
        [&] {
            // Runs only when the wait above failed, since gtest evaluates streamed text in the
            // failure branch alone. It lists the rooms as id:users, for example 10002:12.
            std::string s;
            for (auto& r : user->themeDic()["1"]->roomList)
                s += std::to_string(r->ID.get()) + ":" + std::to_string(r->curUser.get()) + " ";
            return s;
        }();
}

TEST_F(HallFixture, SearchByChineseNameSendsGb18030EscapesAndHearsTheSameUrl) {
    hub->searchRoomListAccordeName("音乐");
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(screen->events[0], "OnSearchNameResult:10002");
    // The escapes are checked in the raw query, because a decoded value would no longer show which
    // bytes were sent.
    const auto r = listRequestsWith(standin, "search_name");
    ASSERT_EQ(r.size(), 1u);
    // 音 D2 F4, 乐 C0 D6 in GB 18030.
    EXPECT_NE(r[0].rawQuery.find("&search_name=%D2%F4%C0%D6"), std::string::npos) << r[0].rawQuery;
    EXPECT_EQ(screen->rooms->at(0)->name.get(), std::optional<std::string>("音乐之声"));
}

TEST_F(HallFixture, SearchByIdReadsEveryHallAttribute) {
    hub->searchRoomListAccordeID(10003);
    ASSERT_TRUE(heard(1));
    ASSERT_EQ(screen->events[0], "OnSearchIDResult:10003");
    // Port and picture address are compared with the fixture's configuration, the rest with fixed
    // values of hall 10003.
    const auto& room = *screen->rooms->at(0);
    EXPECT_TRUE(room.isLock.get());
    EXPECT_EQ(room.curUser.get(), 5);
    EXPECT_EQ(room.port.get(), config.roomPort);
    EXPECT_EQ(room.ipString.get(), "127.0.0.1");
    EXPECT_EQ(room.picURL.get(),
              std::optional<std::string>(config.pictureBase + "/pic/room_10003.png"));
}

// One property text as it stands in the answer, and whether the hall must then count as locked.
struct LockCase {
    const char* property;
    bool locked;
};
class HallLock : public HallFixture, public ::testing::WithParamInterface<LockCase> {};
TEST_P(HallLock, LockIsBitValueTwoOfProperty) {
    const std::string xml = std::string("<root><top><hall id=\"9\" property=\"") +
                            GetParam().property + "\"/></top></root>";
    // Hands a made-up answer straight to the hub, so no request goes out. The query in its address
    // decides how the body is read: a top key makes it a top list.
    hub->receiveData(answer(listUrl("&top=1"), xml));
    loop.runUntilIdle();
    ASSERT_EQ(screen->events.size(), 1u);
    EXPECT_EQ(screen->rooms->at(0)->isLock.get(), GetParam().locked);
}
// 3 is 1 + 2 and so contains the bit, as does 2 itself, while 1 and 0 do not. Empty text and text
// that is no number leave the hall unlocked.
INSTANTIATE_TEST_SUITE_P(Property, HallLock,
                         ::testing::Values(LockCase{"3", true}, LockCase{"1", false},
                                           LockCase{"2", true}, LockCase{"0", false},
                                           LockCase{"", false}, LockCase{"x", false}));

TEST_F(HallFixture, TopListOfZeroRoomsReachesTheScreenAsNil) {
    platform::LogCapture log;
    // An answer without rooms is reported as nil, not as an empty list, and leaves the failure
    // line in the log.
    hub->getRoomTopCountList(0);
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(screen->events[0], "OnRoomTopCountList:nil");
    EXPECT_EQ(screen->rooms, nullptr);
    EXPECT_TRUE(log.contains("数据获取失败="));
    // The nil result must not stand in the way of the next request, which delivers its two rooms
    // in order.
    hub->getRoomTopCountList(2);
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(screen->events[1], "OnRoomTopCountList:10001,10002");
}

TEST_F(HallFixture, RoomAddressFillsTheCurrentRoomThenEntersTheRoom) {
    // The current room has to be set before the login, as the address answer fills that item in.
    // Its placeholder name x must be replaced by the hall's real name.
    LRRoomItem hall;
    hall.initWithRoomID(10003, std::string("x"));
    user->setUpCurrentRoomItemWithRoomItem(hall);
    EXPECT_TRUE(hub->loginRoomWithID(10003));
    ASSERT_TRUE(heard(1));
    // Comparing the whole list also rules out a failure event before or after the entry.
    EXPECT_EQ(screen->events, std::vector<std::string>{"enterRoom"});
    auto room = user->currentRoomItem.get();
    ASSERT_TRUE(room);
    // The address stays the dotted text the answer wrote.
    EXPECT_EQ(room->ipString.get(), "127.0.0.1");
    EXPECT_EQ(room->port.get(), config.roomPort);
    EXPECT_TRUE(room->isLock.get());
    EXPECT_EQ(room->name.get(), std::optional<std::string>("夜猫子 night owls"));
}

TEST_F(HallFixture, NoLoginWithoutNetwork) {
    network = false;
    EXPECT_FALSE(hub->loginRoomWithID(10003));
    loop.runUntilIdle();
    // Without a path the count covers all requests, so nothing at all may have gone out.
    EXPECT_EQ(standin.requestCount(), 0u);
}

// One unreadable or incomplete answer. The key is the query part that selects the reader, an empty
// event means that nobody is told, and logged is a piece of text that must appear in the log.
struct BadAnswer {
    const char* name;
    std::string key;
    std::string body;
    std::string event;  // what the screen or bridge hears
    const char* logged;
};
class HallBadAnswer : public HallFixture, public ::testing::WithParamInterface<BadAnswer> {};

// An element nested 200,000 levels deep around a hall.
std::string deepXml(const std::string& inner) {
    // Deep enough that code recursing once per level could exhaust its stack. The tags are
    // balanced, so only the depth can be the reason for refusing the document.
    constexpr size_t kDeep = 200000;
    std::string s = "<root>";
    for (size_t i = 0; i < kDeep; ++i) s += "<d>";
    s += inner;
    for (size_t i = 0; i < kDeep; ++i) s += "</d>";
    return s + "</root>";
}

// Address failures reach the bridge with a message, and broken searches and top lists reach the
// screen as nil. Broken nodes, guesses and counts are only logged.
const BadAnswer kBad[] = {
    {"AddressDeep", "&room_id=5", deepXml("<addr_info name=\"a\"><addr>1.2.3.4</addr></addr_info>"),
     "onGetRoomLoginInfoFailed:进入房间失败，请您重新尝试！", "deeper than"},
    {"SearchDeep", "&search_id=5", deepXml("<find_room><hall id=\"5\"/></find_room>"),
     "OnSearchIDResult:nil", "deeper than"},
    {"NodeDeep", "&node_id=1", deepXml("<dynamic_node id=\"1\"/>"), "", "deeper than"},
    {"AddressWithoutAddrInfo", "&room_id=5", "<root><addr>1.2.3.4</addr></root>",
     "onGetRoomLoginInfoFailed:进入房间失败，请您重新尝试！", "no room address"},
    {"AddressNotXml", "&room_id=5", "{\"ip\":\"1.2.3.4\"}",
     "onGetRoomLoginInfoFailed:进入房间失败，请您重新尝试！", "not readable XML"},
    {"AddressTruncated", "&room_id=5", "<root><addr_info name=\"a\"><addr>1.2.3.4</addr><port>4",
     "onGetRoomLoginInfoFailed:进入房间失败，请您重新尝试！", "not readable XML"},
    {"SearchTruncated", "&search_id=5", "<root><find_room><hall id=\"5\"", "OnSearchIDResult:nil",
     "not readable XML"},
    {"TopTruncated", "&top=5", "<root><top><hall id=\"5\"/>", "OnRoomTopCountList:nil",
     "not readable XML"},
    {"TopEmptyBody", "&top=5", "", "OnRoomTopCountList:nil", "not readable XML"},
    {"GuessBroken", "&guess=5", "<<<", "", "数据获取失败="},
    {"NodeBroken", "&node_id=1", "<root><dynamic_node id=\"1\">", "", "重新获取列表"},
    {"CountsBroken", "&get_node_users=1", "\xff\xfe", "", "重新获取动态信息列表"},
};

TEST_P(HallBadAnswer, GivesAnEmptyResultAndALogLine) {
    const auto& c = GetParam();
    platform::LogCapture log;
    hub->receiveData(answer(listUrl(c.key), c.body));
    loop.runUntilIdle();
    if (c.event.empty()) {
        EXPECT_TRUE(screen->events.empty());
    } else {
        // The whole list is compared, so the failure must be announced exactly once.
        EXPECT_EQ(screen->events, std::vector<std::string>{c.event});
    }
    EXPECT_TRUE(log.contains(c.logged)) << c.logged;
}
// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Hostile, HallBadAnswer, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

// The answer holds 1 + 20005 = 20006 halls, of which the first 20000 are kept and 6 dropped. The
// oversized hall comes first, so it survives the cut and its id and user count can be seen at the
// limits of their types.
TEST_F(HallFixture, HugeCountsAreClampedAndTooManyRoomsAreCut) {
    std::string xml = "<root><top>";
    xml += "<hall id=\"99999999999999999999999\" usercount=\"99999999999999999999\" port=\"-5\"/>";
    for (int i = 0; i < 20005; ++i) xml += "<hall id=\"" + std::to_string(i) + "\"/>";
    xml += "</top></root>";
    platform::LogCapture log;
    hub->receiveData(answer(listUrl("&top=100000"), xml));
    loop.runUntilIdle();
    ASSERT_TRUE(screen->rooms);
    EXPECT_EQ(screen->rooms->size(), 20000u);
    EXPECT_EQ(screen->rooms->at(0)->curUser.get(), INT32_MAX);
    EXPECT_EQ(screen->rooms->at(0)->ID.get(), INT64_MAX);
    EXPECT_TRUE(log.contains("the rest dropped"));
}

TEST_F(HallFixture, TreeWithoutCategoriesIsAskedAgainEveryFiveSeconds) {
    standin.script(kList, ls::web::Answer{200, "<root><table_list_index/></root>"});
    // Waits for the hub to finish the request and for the loop to drain. The five seconds start
    // only when the answer has been handled, so the clock must not move before that.
    auto answered = [&] {
        EXPECT_TRUE(loop.runUntil([&] { return hub->requestCount() == 0; }));
        loop.runUntilIdle();
    };
    hub->getRoomThemeList();
    ASSERT_TRUE(served(kList, 1));
    answered();
    // 4999 ms must bring nothing, and the one millisecond after it must bring the second request.
    loop.advance(4999);
    EXPECT_EQ(standin.requestCount(kList), 1u);
    loop.advance(1);
    ASSERT_TRUE(served(kList, 2));
    answered();
    // Without a network the repetition stops.
    network = false;
    // The repetition that falls due here finds no network. The further 10000 ms would show two
    // more requests if it had been scheduled again.
    loop.advance(5000);
    loop.runUntilIdle();
    loop.advance(10000);
    EXPECT_EQ(standin.requestCount(kList), 2u);
}

TEST_F(HallFixture, RecommendedRoomsAndGuessesAndHallInformation) {
    hub->getRecommentRoomList();
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(screen->events[0], "OnRecommentRoomList");
    EXPECT_EQ(user->recommentRoomList().size(), 4u);
    // Skipped while the user has recommended rooms.
    hub->getRecommentRoomList();
    // The guesses are also stored in the current room, so one with the same id has to be in place
    // before they are asked for.
    LRRoomItem current;
    current.initWithRoomID(10001, std::string("x"));
    user->setUpCurrentRoomItemWithRoomItem(current);
    hub->getMediaRecommentList(10001);
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(screen->events[1], "OnMediaRecommentRoomList");
    EXPECT_EQ(hub->mediaRecommentList().size(), 4u);
    // The current room holds the same rooms.
    ASSERT_TRUE(user->currentRoomItem.get());
    const auto guesses = user->currentRoomItem.get()->meadiaRecommnetList();
    ASSERT_EQ(guesses.size(), 4u);
    EXPECT_EQ(guesses[0]->ID.get(), hub->mediaRecommentList()[0]->ID.get());
    // Proves that the second call above sent nothing.
    EXPECT_EQ(standin.requestCount("/xml/recommend_hall_19.json"), 1u);
    hub->getRoomInfo(10001);
    // One call for the room information leads to two events, the third and the fourth of this
    // test.
    ASSERT_TRUE(heard(4));
    EXPECT_EQ(screen->events[2], "OnGetRoomInfo:3");
    EXPECT_EQ(screen->events[3].rfind("OnGetRoomMicCifInfo:hall_id=10001", 0), 0u);
}

TEST_F(HallFixture, MediaServerListGoesToTheMediaBridge) {
    hub->getAvsAdressWithRoomID(10001);
    ASSERT_TRUE(heard(1));
    // rfind with position 0 is a prefix test, so the text after the room id may vary.
    EXPECT_EQ(screen->events[0].rfind("OnGetRoomAvsAdress:count=1;crshall={10001}", 0), 0u);
}

}  // namespace
}  // namespace webtest
