// The app services of the hub: version, ISP, activities, apps, anchors, the
// word file and the web recharge request.
#include <gtest/gtest.h>

#include "model/text/StringCategory.h"
#include "platform/foundation/Log.h"
#include "services/web/HallAnswers.h"
#include "tests/services/web/HallFixture.h"

namespace webtest {
namespace {

const std::string kUpdate = "/cgi-bin/get_update_info.fcgi?p_id=19&ver=3.0.911.0";

// An update_ver equal to the running version is still stored together with its text, so the two
// fields change while hasNewVersion stays false and no event is recorded.
TEST_F(HallFixture, VersionNamingTheRunningOneUpdatesButSendsNoCallback) {
    hub->receiveData(
        answer(url(kUpdate), platform::utf8ToGb("update_ver=3.0.911.0\nwnd_detail=无")));
    EXPECT_EQ(hub->nnewVersion, "3.0.911.0");
    EXPECT_EQ(hub->updateContent, std::optional<std::string>("无"));
    EXPECT_FALSE(hub->hasNewVersion());
    EXPECT_TRUE(screen->events.empty());
}

// A missing update_ver counts as a new version. With no wnd_detail either, the hub puts in its own
// text, and update_type=2 becomes the 2 at the end of the event.
TEST_F(HallFixture, VersionWithoutUpdateVerIsOfferedWithTheDefaultText) {
    hub->receiveData(answer(url(kUpdate), "update_type=2\n"));
    EXPECT_TRUE(hub->hasNewVersion());
    EXPECT_EQ(screen->events,
              std::vector<std::string>{"OnVersionUpdate:已有新版本，请尽快升级！:2"});
    // An empty dictionary does nothing.
    hub->receiveData(answer(url(kUpdate), "no lines of keys"));
    // The one event is left from the first answer; a second would mean that a body without
    // key=value lines had been offered as an update.
    EXPECT_EQ(screen->events.size(), 1u);
}

// A push whose aps type is 1 makes the hub ask for the update information itself, sending the
// running version as ver.
TEST_F(HallFixture, VersionCheckEndToEndAndFromAPush) {
    hub->receiveRemoteNotification({{"aps", {{"type", 1}}}});
    // An ASSERT is needed here because events[0] is read next and does not exist if the wait ends
    // without an event.
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(screen->events[0], "OnVersionUpdate:新版本：更流畅的视频，修正了进入房间的问题:1");
    EXPECT_EQ(*standin.requests("/cgi-bin/get_update_info.fcgi")[0].value("ver"), "3.0.911.0");
}

// The code is both the networkType expected after the answer and the number in the event; known is
// the expected isGetNerWorkType.
struct IspCase {
    const char* name;
    std::string body;
    int code;
    bool known;
    const char* provider;
};
class HallIsp : public HallFixture, public ::testing::WithParamInterface<IspCase> {};
// One digit after isp_nu= is used, so 12 gives 1. Nothing after the key, or a body that cannot be
// decoded, gives 0 and still counts as known. Without the key the earlier code stays and known is
// false. Codes 4 and 5 name 联通; the other codes here name 电信.
const IspCase kIsp[] = {
    {"Five", "isp_nu=5", 5, true, "联通"},
    {"Four", "ip=1.2.3.4\nisp_nu=4\n", 4, true, "联通"},
    {"Twelve", "isp_nu=12", 1, true, "电信"},
    {"Three", "isp_nu=3", 3, true, "电信"},
    {"NothingAfter", "isp_nu=", 0, true, "电信"},
    {"NoKey", "isp=5", 7, false, "电信"},
    {"NotGb18030", "isp_nu=5\x81", 0, true, "电信"},
};
TEST_P(HallIsp, CodeAndProvider) {
    const auto& c = GetParam();
    // No body in the table yields 7, so finding 7 afterwards proves that the NoKey answer left the
    // field alone.
    hub->networkType = 7;
    hub->receiveData(answer(url("/cgi-bin/query_isp.fcgi"), c.body));
    EXPECT_EQ(hub->networkType, c.code);
    EXPECT_EQ(hub->isGetNerWorkType, c.known);
    EXPECT_EQ(hub->networkTypeString(), c.provider);
    // The event is expected for the NoKey row too, where it carries the old code 7.
    EXPECT_EQ(screen->events,
              std::vector<std::string>{"OnCheckNetWorkType:" + std::to_string(c.code)});
}
// The generator turns the row's name into the test's suffix, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Answers, HallIsp, ::testing::ValuesIn(kIsp),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HallFixture, ActivitiesAreStoredHighestIdFirst) {
    hub->getActivityList();
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(screen->events[0], "OnActivityList:YES");
    std::vector<int64_t> ids;
    for (const auto& a : hub->activityList) ids.push_back(model::textLongLongValue(a["id"].dump()));
    // The answer holds 3, 10 and "7" (a text).
    ASSERT_EQ(hub->activityList.size(), 3u);
    // The ids compare as numbers, 10 before 7 before 3, but the entries are not rewritten: "7" is
    // still a text in the sorted list.
    EXPECT_EQ(hub->activityList[0]["id"], 10);
    EXPECT_EQ(hub->activityList[1]["id"], "7");
    EXPECT_EQ(hub->activityList[2]["id"], 3);
    // The archive must hold the same entries in the same sorted order as the hub's list, under the
    // name path_activityList.
    EXPECT_EQ(archives["path_activityList"], hub->activityList);
    // Restored from the archive by a new hub's hooks.
    EXPECT_TRUE(hub->hasNewActivity());
    // Marking the activities as read turns hasNewActivity off without another request.
    hub->newActivityIsRead();
    EXPECT_FALSE(hub->hasNewActivity());
}

// A fresh install holds recommended rooms from the launch on; the activity
// pages must still get their list each time they ask.
TEST_F(HallFixture, ActivitiesAreAskedAlsoWhileRecommendedRoomsAreHeld) {
    hub->getRecommentRoomList();
    ASSERT_TRUE(heard(1));
    // This is the precondition of the test: without rooms held by the user, the requests below
    // would prove nothing.
    ASSERT_FALSE(user->recommentRoomList().empty());
    const std::string path = "/xml/client_event_19.json";
    hub->getActivityList();
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(screen->events[1], "OnActivityList:YES");
    // Every opening asks again.
    hub->getActivityList();
    ASSERT_TRUE(heard(3));
    // The recommended rooms come from another path, so the two requests counted here are the two
    // getActivityList calls.
    EXPECT_EQ(standin.requestCount(path), 2u);
    EXPECT_EQ(screen->events[2], "OnActivityList:YES");
}

// Ascending means that a goes before b, which for this order is the case when a has the higher id.
struct OrderCase {
    nlohmann::json a, b;
    model::Ordering expected;
};
TEST(ActivityOrder, ComparesIdsHighestFirst) {
    // The text "5" equals the number 5, and a missing id equals 0. An id that is an array still
    // ranks above -1, as 0 would, instead of stopping the sort.
    const OrderCase cases[] = {
        {{{"id", 10}}, {{"id", 3}}, model::Ordering::Ascending},
        {{{"id", 3}}, {{"id", 10}}, model::Ordering::Descending},
        {{{"id", "5"}}, {{"id", 5}}, model::Ordering::Same},
        {nlohmann::json::object(), {{"id", 0}}, model::Ordering::Same},
        {{{"id", {1, 2}}}, {{"id", -1}}, model::Ordering::Ascending},
    };
    for (const auto& c : cases)
        EXPECT_EQ(services::web::hall::sortActivityList(c.a, c.b), c.expected) << c.a << c.b;
}

// An earlier of nullopt means that no list was held before, which differs from a held but empty
// list.
struct NewActivityCase {
    const char* name;
    std::optional<nlohmann::json> earlier;
    nlohmann::json now;
    bool expected;
};
class NewActivity : public ::testing::TestWithParam<NewActivityCase> {};
// The answer is true when the present list has a name that the earlier one lacks: a to a,c is new
// because of c, while a,b to b,a is not, as order does not count. An empty or null present list is
// never new, and with no earlier list one entry is enough.
const NewActivityCase kNew[] = {
    {"NilEarlierWithEntries", std::nullopt, nlohmann::json::parse(R"([{"name":"a"}])"), true},
    {"NilEarlierEmpty", std::nullopt, nlohmann::json::array(), false},
    {"SameNamesOtherOrder", nlohmann::json::parse(R"([{"name":"a"},{"name":"b"}])"),
     nlohmann::json::parse(R"([{"name":"b"},{"name":"a"}])"), false},
    {"OneNewName", nlohmann::json::parse(R"([{"name":"a"}])"),
     nlohmann::json::parse(R"([{"name":"a"},{"name":"c"}])"), true},
    {"NowNil", nlohmann::json::parse(R"([{"name":"a"}])"), nlohmann::json(), false},
    {"NowEmpty", nlohmann::json::parse(R"([{"name":"a"}])"), nlohmann::json::array(), false},
};
TEST_P(NewActivity, Cases) {
    const auto& c = GetParam();
    EXPECT_EQ(services::web::hall::hasNewActivity(c.earlier, c.now), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Lists, NewActivity, ::testing::ValuesIn(kNew),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty event means that the screen must hear nothing; logged is a part of the line that has to
// appear in the log.
struct BadJson {
    const char* name;
    std::string path;
    std::string body;
    std::string event;
    const char* logged;
};
class HallBadJson : public HallFixture, public ::testing::WithParamInterface<BadJson> {};
// Arrays nested 300,000 levels deep around an entry.
std::string deepJson(const std::string& inner) {
    // A reader that calls itself once per level can run out of stack at this depth.
    constexpr size_t kDeep = 300000;
    // The brackets balance, so the text is valid JSON, and the rows that use it expect a refusal
    // because of depth, not of syntax.
    return std::string(kDeep, '[') + inner + std::string(kDeep, ']');
}
// Broken text is logged as not JSON and valid text of the wrong shape as not a list. A list with
// unusable entries still succeeds: the entries are dropped and the event says YES. The recommended
// rooms differ by case: a plain number still notifies the screen, truncated text does not.
const BadJson kBadJson[] = {
    {"ActivitiesDeep", "/xml/client_event_19.json", deepJson(R"({"id":1})"), "OnActivityList:NO",
     "not JSON"},
    {"AnchorsDeep", "/fcgi_bin/get_hot_anchors.fcgi?product=19&role=10", deepJson(R"({"hid":1})"),
     "OnPopularityAnchorList:0", "not JSON"},
    {"RecommendedDeep", "/xml/recommend_hall_19.json", deepJson(R"({"id":1})"), "", "not JSON"},
    {"ActivitiesObject", "/xml/client_event_19.json", R"({"id":1})", "OnActivityList:NO",
     "not a list"},
    {"ActivitiesTruncated", "/xml/client_event_19.json", R"([{"id":1,"na)", "OnActivityList:NO",
     "not JSON"},
    {"ActivitiesWrongEntries", "/xml/client_event_19.json", R"([1,"x",null,{"id":{}}])",
     "OnActivityList:YES", "not activities dropped"},
    {"AnchorsObject", "/fcgi_bin/get_hot_anchors.fcgi?product=19&role=10", R"({"hid":1})",
     "OnPopularityAnchorList:0", "not a list"},
    {"AnchorsTruncated", "/fcgi_bin/get_hot_anchors.fcgi?product=19&role=10", "[{",
     "OnPopularityAnchorList:0", "not JSON"},
    {"RecommendedNumber", "/xml/recommend_hall_19.json", "12", "OnRecommentRoomList",
     "不是NSArray"},
    {"RecommendedTruncated", "/xml/recommend_hall_19.json", "[{\"id\":", "", "not JSON"},
    {"AppsTruncated", "/xml/iphone_recommend_app.xml", "<r><app id=\"1\"><app_na",
     "OnRecommentAppList:0", "no app"},
    {"HallInfoNotUtf8", "/fcgi_bin/get_hall_info.fcgi?id=1", "hall_id=\xff\xfe", "", "not UTF-8"},
};
TEST_P(HallBadJson, GivesAnEmptyResultAndALogLine) {
    const auto& c = GetParam();
    // The capture has to exist before the answer is delivered, or the line logged while reading it
    // would be missed.
    platform::LogCapture log;
    hub->receiveData(answer(url(c.path), c.body));
    // Work the hub has put off to a later loop pass must finish first; otherwise the check for no
    // events could pass too early.
    loop.runUntilIdle();
    if (c.event.empty()) {
        EXPECT_TRUE(screen->events.empty());
    } else {
        // Comparing the whole list also catches a second, unwanted event.
        EXPECT_EQ(screen->events, std::vector<std::string>{c.event});
    }
    EXPECT_TRUE(log.contains(c.logged)) << c.logged;
}
INSTANTIATE_TEST_SUITE_P(Hostile, HallBadJson, ::testing::ValuesIn(kBadJson),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HallFixture, EmptyAnchorListReachesTheScreenAndIsAskedAgainFiveSecondsLater) {
    const std::string path = "/fcgi_bin/get_hot_anchors.fcgi";
    // The first answer is an empty list and the second has one anchor, so the event counts 0 and 1
    // show which answer was read.
    standin.script(path, std::vector<ls::web::Answer>{{200, "[]"}, {200, "[{\"hid\":1}]"}});
    hub->getPopularityAnchorList();
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(screen->events[0], "OnPopularityAnchorList:0");
    EXPECT_EQ(*standin.requests(path)[0].value("role"), "10");
    // The first request has to be finished in the hub before the clock is moved, so that the wait
    // for the next one is already running.
    ASSERT_TRUE(loop.runUntil([&] { return hub->requestCount() == 0; }));
    // The edge is tested to the millisecond: nothing is asked at 4999, and the step of 1 brings it
    // to 5000.
    loop.advance(4999);
    EXPECT_EQ(standin.requestCount(path), 1u);
    loop.advance(1);
    ASSERT_TRUE(heard(2));
    EXPECT_EQ(screen->events[1], "OnPopularityAnchorList:1");
    // A list with anchors is not asked again.
    ASSERT_TRUE(loop.runUntil([&] { return hub->requestCount() == 0; }));
    // Twice the waiting time passes, and the count must stay at 2.
    loop.advance(10000);
    EXPECT_EQ(standin.requestCount(path), 2u);
}

TEST_F(HallFixture, RecommendedAppsKeepThePreviousListWhenAnAnswerHasNone) {
    standin.respond("/xml/iphone_recommend_app.xml", [](const ls::web::LoggedRequest&) {
        return ls::web::Answer{
            200,
            "<apps><app id=\"1\" asc=\"5\"><app_name>a</app_name></app><app id=\"2\" "
            "asc=\"1\"><app_name>b</app_name></app></apps>"};
    });
    hub->getRecommentAppList();
    ASSERT_TRUE(heard(1));
    ASSERT_EQ(hub->appList.size(), 2u);
    // Sorting goes by asc and not by id: app 2 with asc 1 moves ahead of app 1 with asc 5.
    hub->sortRecommentAppList();
    EXPECT_EQ(hub->appList[0]->ID, 2);
    // An answer without apps still notifies the screen, but the 2 in the event is the size of the
    // list kept from before.
    hub->receiveData(answer(url("/xml/iphone_recommend_app.xml"), "<apps/>"));
    EXPECT_EQ(screen->events.back(), "OnRecommentAppList:2");
}

// readable is what the hook will reply about the downloaded bytes; saved says whether the file
// should then be stored.
struct WordCase {
    const char* name;
    long status;
    bool readable;
    bool saved;
};
class HallWordFile : public HallFixture, public ::testing::WithParamInterface<WordCase> {};
// Both conditions are needed: a 404 page is not saved even though the hook would accept it, nor is
// a 200 answer that the hook rejects.
const WordCase kWord[] = {
    {"Good", 200, true, true},
    {"ErrorPage", 404, true, false},
    {"Damaged", 200, false, false},
};
TEST_P(HallWordFile, OnlyAReadableWordFileReplacesTheOldOne) {
    const auto& c = GetParam();
    // The hook is changed in place, leaving the other hooks from SetUp as they are, among them the
    // one that fills saved.
    hub->serviceHooks().wordFileReadable = [&c](std::string_view) { return c.readable; };
    platform::LogCapture log;
    hub->receiveData(answer(url("/rx_interface/down_policy/Word_410.rxw"), "bytes", c.status));
    // The file is stored under the last part of the address path.
    EXPECT_EQ(saved.count("Word_410.rxw"), c.saved ? 1u : 0u);
    // The log line and the saved file exclude each other, so a refused download always leaves a
    // trace.
    EXPECT_EQ(log.contains("the word file stays"), !c.saved);
}
INSTANTIATE_TEST_SUITE_P(Downloads, HallWordFile, ::testing::ValuesIn(kWord),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HallFixture, RechargeRequestForAUserInNoRoom) {
    // The id is larger than 32 bits can hold, so a narrowing anywhere on the way would change both
    // userid and the sign.
    user->ID.set(123456789012LL);
    user->setName(std::string("小明&co"));
    const auto req = hub->getRechargeWUXIAN({"150", "30"});
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.url, url("/wireless.php"));
    // The hash runs over id, key and name with nothing between them, and takes the name as plain
    // UTF-8, not in the escaped form used in the body.
    const std::string sign = model::MD5("123456789012rk7Q2mZp9XvL4sTb8NwE1cYhJ6uGfD3aK0o小明&co");
    // The & inside the name has to become %26, or it would end the username field. The second
    // argument, 30, is sent as money, and hallid is 0 while the user is in no room.
    EXPECT_EQ(req.body,
              "u=1&username=%E5%B0%8F%E6%98%8E%26co&userid=123456789012&money=30"
              "&platform=ios&pid=19&hallid=0&sign=" +
                  sign);
    LRRoomItem room;
    room.initWithRoomID(10001, std::string("r"));
    // With a current room set, hallid changes from 0 to the room's id, 10001.
    user->setUpCurrentRoomItemWithRoomItem(room);
    EXPECT_NE(hub->getRechargeWUXIAN({"99", "1"}).body.find("u=0&"), std::string::npos);
    EXPECT_NE(hub->getRechargeWUXIAN({"99", "1"}).body.find("&hallid=10001&"), std::string::npos);
}

}  // namespace
}  // namespace webtest
