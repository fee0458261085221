// The answer dispatch of the hub's own services: which handler each answer
// and each failure reaches, in rule order.
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "tests/services/web/HallFixture.h"

namespace webtest {
namespace {

// Each row names an address, and the tests check which callback or hook the hub reaches for it.
// Results go in through receiveData and failures through receiveErro; the loop then runs until
// idle, and the events recorded by the fixture are compared. The address selects the handler, and
// for the room list its query key also selects the report. The remaining tests cover timing: the
// delayed reading of the room list and the repeated requests after a failure.
struct DispatchCase {
    const char* name;
    std::string path;      // after the base
    std::string body;      // UTF-8; sent as GB 18030
    std::string expected;  // the first event, "" for none
};

class HallDispatch : public HallFixture, public ::testing::WithParamInterface<DispatchCase> {};

// The single hall has id 7, which is the 7 at the end of the expected OnSearchIDResult events.
const std::string kFind =
    "<root><find_room><hall id=\"7\" name=\"a\" property=\"0\"/></find_room></root>";

// The number after OnGetRoomInfo counts the key=value pairs read: hall_id and mic_num make 2. In
// FirstRuleWins the address holds both bases, and the single pair reported as 1 shows that the
// hall information handler took it.
const DispatchCase kResults[] = {
    {"Update", "/cgi-bin/get_update_info.fcgi?p_id=19&ver=1.0",
     "update_ver=2\nwnd_detail=新\nupdate_type=3", "OnVersionUpdate:新:3"},
    {"WordFile", "/rx_interface/down_policy/Word_410.rxw", "words",
     "saveFileAtDocmuent:Word_410.rxw"},
    {"HallInfo", "/fcgi_bin/get_hall_info.fcgi?id=5", "hall_id=5\nmic_num=3", "OnGetRoomInfo:2"},
    {"Apps", "/xml/iphone_recommend_app.xml",
     "<r><app id=\"1\" asc=\"2\"><app_name>x</app_name></app></r>", "OnRecommentAppList:1"},
    {"Anchors", "/fcgi_bin/get_hot_anchors.fcgi?product=19&role=10", "[{\"hid\":1}]",
     "OnPopularityAnchorList:1"},
    {"MediaServers", "/fcgi_bin/get_multavs_crs_info.fcgi?id=5", "crshall={5}",
     "OnGetRoomAvsAdress:crshall={5}"},
    {"RoomList", "/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0&search_id=7", kFind,
     "OnSearchIDResult:7"},
    {"RecommendedRooms", "/xml/recommend_hall_19.json", "[{\"id\":4,\"name\":\"r\"}]",
     "OnRecommentRoomList"},
    {"Activities", "/xml/client_event_19.json", "[{\"id\":1,\"name\":\"a\"}]",
     "OnActivityList:YES"},
    {"Isp", "/cgi-bin/query_isp.fcgi", "isp_nu=4", "OnCheckNetWorkType:4"},
    {"Other", "/other.php", "x", ""},
    // Equality, not containment, for the two content lists.
    {"RecommendedRoomsWithQuery", "/xml/recommend_hall_19.json?x=1", "[]", ""},
    // The first rule that matches wins: the hall-information base comes
    // before the room-list base.
    {"FirstRuleWins", "/fcgi_bin/get_hall_info.fcgi?id=1&/fcgi-bin/get_listinfo.fcgi?p_id=",
     "hall_id=1", "OnGetRoomInfo:1"},
};

TEST_P(HallDispatch, ResultReachesItsHandler) {
    const auto& c = GetParam();
    hub->receiveData(answer(url(c.path), platform::utf8ToGb(c.body)));
    // The room list is read one pass after its answer, so without this run its row would find no
    // event.
    loop.runUntilIdle();
    if (c.expected.empty()) {
        // The message is built only if the expectation fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(screen->events.empty()) << screen->events.front();
    } else {
        // This has to stop the test, since front() on an empty vector is undefined.
        ASSERT_FALSE(screen->events.empty());
        // Only the first event counts here; further ones would not fail the row.
        EXPECT_EQ(screen->events.front(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, HallDispatch, ::testing::ValuesIn(kResults),
                         [](const auto& info) { return std::string(info.param.name); });

// expected is the complete list of events, so an empty list demands silence.
struct FailureCase {
    const char* name;
    std::string path;
    std::vector<std::string> expected;
};

class HallFailure : public HallFixture, public ::testing::WithParamInterface<FailureCase> {};

// The first five rows share one base address and differ in the query key: room_id reports a failed
// login, search_id and search_name hand over nil, and top and peak stay silent. A failed ISP query
// reports code 0.
const FailureCase kFailures[] = {
    {"RoomAddress",
     "/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0&room_id=5",
     {"onGetRoomLoginInfoFailed:进入房间失败，请您重新尝试！"}},
    {"SearchId",
     "/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0&search_id=5",
     {"OnSearchIDResult:nil"}},
    {"SearchName",
     "/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0&search_name=%D2%F4",
     {"OnSearchNameResult:nil"}},
    {"TopNotReported", "/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0&top=5", {}},
    {"PeakNotReported", "/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0&peak=1,2", {}},
    {"HallInfo", "/fcgi_bin/get_hall_info.fcgi?id=5", {"OnGetRoomMicCifInfo:nil"}},
    {"MediaServers", "/fcgi_bin/get_multavs_crs_info.fcgi?id=5", {"OnGetRoomAvsAdress:nil"}},
    {"RecommendedRooms", "/xml/recommend_hall_19.json", {}},
    {"Activities", "/xml/client_event_19.json", {"OnActivityList:NO"}},
    {"Isp", "/cgi-bin/query_isp.fcgi", {"OnCheckNetWorkType:0"}},
    {"UpdateNotReported", "/cgi-bin/get_update_info.fcgi?p_id=19&ver=1", {}},
    {"AppsNotReported", "/xml/iphone_recommend_app.xml", {}},
};

TEST_P(HallFailure, FailureReachesItsHandler) {
    const auto& c = GetParam();
    // The failure carries the address with Error appended, and the hub must still find the
    // matching rule.
    hub->receiveErro(failure(url(c.path)));
    loop.runUntilIdle();
    EXPECT_EQ(screen->events, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, HallFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HallFixture, FailedTreeAndFailedAnchorsAreAskedAgainAfterFiveSeconds) {
    // With no key after the base address, the failed request is the one for the whole tree.
    hub->receiveErro(failure(listUrl("")));
    hub->receiveErro(failure(url("/fcgi_bin/get_hot_anchors.fcgi?product=19&role=10")));
    loop.runUntilIdle();
    // Going idle must not send anything: the repeat waits for the clock, and this count covers all
    // paths.
    EXPECT_EQ(standin.requestCount(), 0u);
    loop.advance(4999);
    EXPECT_EQ(standin.requestCount(), 0u);
    loop.advance(1);
    EXPECT_TRUE(served("/fcgi-bin/get_listinfo.fcgi", 1));
    EXPECT_TRUE(served("/fcgi_bin/get_hot_anchors.fcgi", 1));
}

// The room-list answer is read one loop pass after its notification.
TEST_F(HallFixture, RoomListAnswerIsReadOnePassLater) {
    hub->receiveData(answer(listUrl("&search_id=7"), kFind));
    // This check comes before the loop runs, so it fails if the hub reads the list inside
    // receiveData.
    EXPECT_TRUE(screen->events.empty());
    loop.runUntilIdle();
    EXPECT_EQ(screen->events, std::vector<std::string>{"OnSearchIDResult:7"});
}

}  // namespace
}  // namespace webtest
