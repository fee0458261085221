// The hall's room-list answers: a search finds the rooms that match, or, when
// the service is set to, as many made-up rooms as it is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localservice/web/HallService.h"

namespace {

using namespace ls::web;

// The ids of the answer's rooms, in order.
std::vector<int64_t> hallIds(const std::string& gb) {
    const std::string xml = fromGb18030(gb);
    std::vector<int64_t> ids;
    const std::string open = "<hall id=\"";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1))
        ids.push_back(std::stoll(xml.substr(at + open.size())));
    return ids;
}

struct SearchCase {
    const char* name;
    int searchRooms;
    const char* key;
    std::string value;  // GB 18030 for a name
    size_t count;
    int64_t first, last;  // ids
};

class HallSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(HallSearch, FindsTheRoomsItShould) {
    SmallServiceConfig config;
    config.searchRooms = GetParam().searchRooms;
    LoggedRequest request;
    request.path = "/fcgi-bin/get_listinfo.fcgi";
    request.params = {{"p_id", "19"}, {GetParam().key, GetParam().value}};
    const Answer answer = hallListAnswer(config, request);
    EXPECT_EQ(answer.status, 200);
    EXPECT_NE(fromGb18030(answer.body).find("<find_room>"), std::string::npos);
    const std::vector<int64_t> ids = hallIds(answer.body);
    ASSERT_EQ(ids.size(), GetParam().count);
    if (ids.empty()) return;
    EXPECT_EQ(ids.front(), GetParam().first);
    EXPECT_EQ(ids.back(), GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HallSearch,
    ::testing::Values(SearchCase{"NameMatches", 0, "search_name", toGb18030("音乐"), 1, 10002,
                                 10002},
                      SearchCase{"IdMatches", 0, "search_id", "10001", 1, 10001, 10001},
                      SearchCase{"NothingMatches", 0, "search_name", "zzz", 0, 0, 0},
                      SearchCase{"MadeUpByName", 3, "search_name", "zzz", 3, 20000, 20002},
                      SearchCase{"MadeUpById", 10000, "search_id", "10001", 10000, 20000, 29999}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HallSearch, MadeUpRoomsAreWholeHallsOfTheirOwn) {
    SmallServiceConfig config;
    config.searchRooms = 8;
    LoggedRequest request;
    request.params = {{"search_name", "x"}};
    const std::string xml = fromGb18030(hallListAnswer(config, request).body);
    // Each with its own name, the room server's address and a locked one
    // among them.
    EXPECT_NE(xml.find("name=\"星光房间 1\""), std::string::npos);
    EXPECT_NE(xml.find("name=\"星光房间 7\""), std::string::npos);
    EXPECT_NE(xml.find("port=\"4100\" ip=\"127.0.0.1\""), std::string::npos);
    EXPECT_NE(xml.find("property=\"3\""), std::string::npos);
    // The other answers keep to the service's own rooms.
    request.params = {{"top", "10"}};
    EXPECT_EQ(hallIds(hallListAnswer(config, request).body).size(), 5u);
}

}  // namespace
