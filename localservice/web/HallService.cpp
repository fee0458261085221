/*
 * Answers the client's questions about halls, recommendations, events, media servers and updates
 * from a small fixed room table and the config. hallListAnswer picks one kind of answer by the
 * query keys and builds it as UTF-8 XML, which xml() wraps and converts to GB 18030; most other
 * handlers send JSON or plain text through gbText. The handlers share no changing state: each
 * keeps its own copy of the config, so the ports and the picture base must be final before
 * installHallService is called.
 */
#include "localservice/web/HallService.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace ls::web {

namespace {

// One row of the room table. category refers to Category::id, and a room with no users is left out
// of the recommendations.
struct HallRoom {
    int64_t id;
    std::string name;  // UTF-8
    int users;
    int maxUsers;
    int category;
    bool locked;
};

struct Category {
    int id;
    const char* name;
    int order;
    const char* icon;
};

// The ids must cover the categories used in hallRooms: a room of any other category would be
// missing from the "peak" answer and from the user totals. icon is the middle of a file name, as
// in /pic/node_hot.png.
const Category kCategories[] = {
    {1, "热门大厅", 1, "hot"}, {2, "音乐大厅", 2, "music"}, {3, "交友大厅", 3, "friends"}};

// Built on each call because the first room's id comes from the config. Names stay UTF-8 here,
// since searching and escaping work on that before the answer is converted.
std::vector<HallRoom> hallRooms(const SmallServiceConfig& c) {
    return {{c.localRoomId, "本地房间 local room", 3, 200, 1, false},
            {10002, "音乐之声", 12, 300, 1, false},
            {10003, "夜猫子 night owls", 5, 100, 2, true},
            {10004, "新手大厅", 0, 100, 2, false},
            {10005, "午夜电台", 27, 500, 3, false}};
}

// The i-th room of a long search answer: names of differing lengths and
// scripts, differing counts, one in seven locked.
HallRoom madeUpRoom(int i) {
    static const char* const kNames[] = {"星光房间", "music room",     "夜猫子 night owls",
                                         "新手大厅", "午夜电台 radio", "聊天室"};
    constexpr int kFirstId = 20000;
    HallRoom r{};
    // Everything follows from i, so a repeated search gives the same rooms. For i = 7: id 20007,
    // "music room 8", 7 users of at most 300, category 2, locked.
    r.id = kFirstId + i;
    r.name = std::string(kNames[i % 6]) + " " + std::to_string(i + 1);
    r.users = i % 50;
    r.maxUsers = 100 + 100 * (i % 5);
    r.category = 1 + i % 3;
    r.locked = i % 7 == 0;
    return r;
}

// Makes a UTF-8 name fit for XML text and double-quoted attributes. Going byte by byte is enough,
// as the bytes of multi-byte characters are never equal to these four signs.
std::string esc(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '&')
            out += "&amp;";
        else if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else if (ch == '"')
            out += "&quot;";
        else
            out.push_back(ch);
    }
    return out;
}

std::string pic(const SmallServiceConfig& c, int64_t id) {
    return c.pictureBase + "/pic/room_" + std::to_string(id) + ".png";
}

// A "hall" element: the attributes of one room.
std::string hall(const SmallServiceConfig& c, const HallRoom& r) {
    // Each room carries the same host and port, so whichever hall is picked leads to the one room
    // server. A locked room has property 3, an open one 1.
    return "    <hall id=\"" + std::to_string(r.id) + "\" name=\"" + esc(r.name) +
           "\" usercount=\"" + std::to_string(r.users) + "\" max_users=\"" +
           std::to_string(r.maxUsers) + "\" port=\"" + std::to_string(c.roomPort) + "\" ip=\"" +
           c.roomHost + "\" pic=\"" + pic(c, r.id) + "\" property=\"" + (r.locked ? "3" : "1") +
           "\"/>\n";
}

// Takes the elements inside root as UTF-8. The XML declaration, the content type and the converted
// bytes must all name the same encoding, so change them together.
Answer xml(const std::string& utf8) {
    Answer a;
    a.contentType = "text/xml; charset=GB18030";
    a.body =
        toGb18030("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n<root>\n" + utf8 + "</root>\n");
    return a;
}

// Expects UTF-8 and converts it whatever the type, JSON included; text already in GB 18030 must
// not be passed in.
Answer gbText(const std::string& utf8, const char* type) {
    Answer a;
    a.contentType = type;
    a.body = toGb18030(utf8);
    return a;
}

}  // namespace

// The first key present in the order of the branches decides the answer, so a request with both
// "peak" and "room_id" is answered as "peak". With none of the keys it gets the category index.
Answer hallListAnswer(const SmallServiceConfig& c, const LoggedRequest& req) {
    const auto all = hallRooms(c);
    auto has = [&](const char* key) { return req.value(key).has_value(); };
    // A missing or non-numeric value counts as 0, so "top=abc" lists no room.
    auto num = [&](const char* key) { return std::atoll(req.value(key).value_or("0").c_str()); };
    std::string x;
    if (has("peak")) {
        // One node per asked category, with its recommended halls.
        std::string ids = req.value("peak").value_or("");
        // Nodes come out in table order, and a category asked for twice still appears once. The
        // commas around both sides make whole ids match: "12" becomes ",12,", which does not
        // contain ",1,".
        for (const auto& cat : kCategories) {
            if (("," + ids + ",").find("," + std::to_string(cat.id) + ",") == std::string::npos)
                continue;
            x += "  <node id=\"" + std::to_string(cat.id) + "\">\n";
            for (const auto& r : all)
                if (r.category == cat.id && r.users > 0) x += hall(c, r);
            x += "  </node>\n";
        }
    } else if (has("node_id")) {
        // An unknown category still gets its element, with no rooms in it. Rooms without users are
        // listed here, unlike under "peak".
        const int64_t cat = num("node_id");
        x += "  <dynamic_node id=\"" + std::to_string(cat) + "\">\n";
        for (const auto& r : all)
            if (r.category == cat)
                x += "    <room_node id=\"" + std::to_string(r.id) + "\" name=\"" + esc(r.name) +
                     "\" max_users=\"" + std::to_string(r.maxUsers) + "\" dynamic_node=\"" +
                     std::to_string(cat) + "\" usercount=\"" + std::to_string(r.users) +
                     "\"><pic>" + pic(c, r.id) + "</pic></room_node>\n";
        x += "  </dynamic_node>\n";
    } else if (has("get_node_users")) {
        const int64_t cat = num("get_node_users");
        x += "  <node_users>\n    <node id=\"" + std::to_string(cat) + "\">\n";
        // The lock is told as 1 or 0 here, not as the 3 or 1 of the property in hall().
        for (const auto& r : all)
            if (r.category == cat)
                x += "      <room_node id=\"" + std::to_string(r.id) + "\" count=\"" +
                     std::to_string(r.users) + "\" lock=\"" + (r.locked ? "1" : "0") + "\"/>\n";
        x += "    </node>\n  </node_users>\n";
    } else if ((has("search_id") || has("search_name")) && c.searchRooms > 0) {
        // Made-up rooms ignore the id or name asked for; the count from the config is always sent
        // in full.
        x += "  <find_room>\n";
        for (int i = 0; i < c.searchRooms; ++i) x += hall(c, madeUpRoom(i));
        x += "  </find_room>\n";
    } else if (has("search_id") || has("search_name")) {
        // The name arrives as escapes of its GB 18030 bytes.
        const std::string name = fromGb18030(req.value("search_name").value_or(""));
        const int64_t id = num("search_id");
        x += "  <find_room>\n";
        // Either key is enough, and a room matching both is listed once. Names match by
        // case-sensitive substring, so "night" finds 10003 and "Night" does not. The check for an
        // empty name matters, as find("") would match each room.
        for (const auto& r : all)
            if ((has("search_id") && r.id == id) ||
                (has("search_name") && !name.empty() && r.name.find(name) != std::string::npos))
                x += hall(c, r);
        x += "  </find_room>\n";
    } else if (has("room_id")) {
        // An id that is not in the table leaves the root element empty.
        const int64_t id = num("room_id");
        for (const auto& r : all)
            if (r.id == id)
                x += "  <addr_info name=\"" + esc(r.name) + "\">\n    <addr>" + c.roomHost +
                     "</addr>\n    <port>" + std::to_string(c.roomPort) +
                     "</port>\n    <property>" + (r.locked ? "3" : "1") +
                     "</property>\n  </addr_info>\n";
    } else if (has("guess")) {
        x += "  <guess>\n";
        for (const auto& r : all)
            if (r.id != num("guess")) x += hall(c, r);
        x += "  </guess>\n";
    } else if (has("top")) {
        x += "  <top>\n";
        // Takes the first n rooms in table order, not by user count: "top=2" gives the local room
        // and 10002.
        const int64_t n = num("top");
        int64_t k = 0;
        for (const auto& r : all)
            if (k++ < n) x += hall(c, r);
        x += "  </top>\n";
    } else {
        x += "  <table_list_index>\n    <service id=\"19\" name=\"lumora\">\n";
        // Totals are summed from the room table, so they agree with the room lists: 3 + 12 = 15
        // for category 1, 5 for category 2 and 27 for category 3.
        for (const auto& cat : kCategories) {
            int users = 0;
            for (const auto& r : all)
                if (r.category == cat.id) users += r.users;
            x += "      <node id=\"" + std::to_string(cat.id) + "\" name=\"" + cat.name +
                 "\" order=\"" + std::to_string(cat.order) + "\" icon=\"" + c.pictureBase +
                 "/pic/node_" + cat.icon + ".png\" usercount=\"" + std::to_string(users) + "\"/>\n";
        }
        x += "    </service>\n  </table_list_index>\n";
    }
    return xml(x);
}

// The handlers capture the config by value, so the caller's may go away, and later changes to it
// do not reach them.
void installHallService(WebStandin& s, const SmallServiceConfig& c) {
    s.respond("/fcgi-bin/get_listinfo.fcgi",
              [c](const LoggedRequest& req) { return hallListAnswer(c, req); });
    s.respond("/xml/recommend_hall_19.json", [c](const LoggedRequest&) {
        std::string json = "[\n";
        // Cleared only once a room is written, so skipping an empty room, even the first, leaves
        // no stray comma.
        bool first = true;
        for (const auto& r : hallRooms(c)) {
            if (r.users == 0) continue;
            json += std::string(first ? "" : ",\n") + "  {\"id\": " + std::to_string(r.id) +
                    ", \"name\": \"" + r.name + "\", \"pic\": \"" + pic(c, r.id) +
                    "\", \"usercount\": " + std::to_string(r.users) + "}";
            first = false;
        }
        return gbText(json + "\n]\n", "application/json");
    });
    s.respond("/xml/client_event_19.json", [c](const LoggedRequest&) {
        // Not in id order: the client sorts the highest id first.
        return gbText("[\n  {\"id\": 3, \"name\": \"周末歌会\", \"pic\": \"" + c.pictureBase +
                          "/pic/event_3.png\", \"url\": \"" + c.pictureBase +
                          "/event/3.html\"},\n  {\"id\": 10, \"name\": \"新人有礼\", \"pic\": \"" +
                          c.pictureBase + "/pic/event_10.png\", \"url\": \"" + c.pictureBase +
                          "/event/10.html\"},\n  {\"id\": \"7\", \"name\": \"午夜点歌\", "
                          "\"pic\": \"" +
                          c.pictureBase + "/pic/event_7.png\", \"url\": \"" + c.pictureBase +
                          "/event/7.html\"}\n]\n",
                      "application/json");
    });
    // Room 10002 is written out here, so renumbering it in hallRooms means changing it here too.
    s.respond("/fcgi_bin/get_hot_anchors.fcgi", [c](const LoggedRequest&) {
        return gbText("[\n  {\"hid\": " + std::to_string(c.localRoomId) +
                          ", \"mic\": 1, \"upic\": \"" + c.pictureBase +
                          "/pic/user_776.png\", \"nickname\": \"小白\"},\n  {\"hid\": 10002, "
                          "\"mic\": 2, \"upic\": \"" +
                          c.pictureBase + "/pic/user_777.png\", \"nickname\": \"alice\"}\n]\n",
                      "application/json");
    });
    s.respond("/fcgi_bin/get_hall_info.fcgi", [c](const LoggedRequest& req) {
        // UTF-8 lines of the hall and its mic configuration.
        const std::string id = req.value("id").value_or(std::to_string(c.localRoomId));
        Answer a;
        // Set directly, without gbText, so this answer is not converted. The three mics, 320x240,
        // x264 and AAC match what main puts on the mics; change them together.
        a.body = "hall_id=" + id +
                 "\nmic_num=3\nav_property=big=0{m1,2,3;w=320;h=240;f=15;cv=x264;bv=300;abr=0;"
                 "s=44;b=16;ch=2;ca=aac;ba=64;cbr=0}\n";
        return a;
    });
    s.respond("/fcgi_bin/get_multavs_crs_info.fcgi", [c](const LoggedRequest& req) {
        const std::string id = req.value("id").value_or(std::to_string(c.localRoomId));
        // Whatever hall is asked for, the answer names the one media server. With media port 7100,
        // hall 10002 gives "crshall={10002}(", the host, then ",7100,0," and the name.
        return gbText("count=1;crshall={" + id + "}(" + c.mediaHost + "," +
                          std::to_string(c.mediaPort) + ",0,本地媒体)",
                      "text/plain");
    });
    s.respond("/cgi-bin/query_isp.fcgi", [](const LoggedRequest&) {
        return gbText("ip=127.0.0.1\nisp_nu=5\n", "text/plain");
    });
    // The request is not read: the offer is the same whatever version the client has, and only the
    // version number comes from the config.
    s.respond("/cgi-bin/get_update_info.fcgi", [c](const LoggedRequest&) {
        return gbText(
            "update_ver=" + c.offeredVersion +
                "\nwnd_detail=新版本：更流畅的视频，修正了进入房间的问题\nupdate_type=1\n",
            "text/plain");
    });
}

}  // namespace ls::web
