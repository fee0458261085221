#include "localservice/web/SmallWebService.h"

#include <iconv.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace ls::web {

namespace {

std::string convert(const std::string& in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return in;
    std::string out;
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer.data();
        size_t dstLeft = buffer.size();
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), size_t(dst - buffer.data()));
        if (r == size_t(-1) && errno != E2BIG) {
            out.push_back('?');
            ++src;
            --srcLeft;
        }
    }
    iconv_close(cd);
    return out;
}

struct Room {
    int64_t id;
    const char* name;  // UTF-8
    int users;
    int category;
    bool locked;
};

std::vector<Room> rooms(const SmallServiceConfig& c) {
    return {{c.localRoomId, "本地房间 local room", 3, 1, false},
            {10002, "音乐之声", 12, 1, false},
            {10003, "夜猫子 night owls", 5, 2, true},
            {10004, "新手大厅", 0, 2, false}};
}

std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(ch);
        }
    }
    return out;
}

std::string hallElement(const SmallServiceConfig& c, const Room& r, const char* tag = "hall") {
    return std::string("<") + tag + " id=\"" + std::to_string(r.id) + "\" name=\"" +
           xmlEscape(r.name) + "\" usercount=\"" + std::to_string(r.users) + "\" port=\"" +
           std::to_string(c.roomPort) + "\" ip=\"" + c.roomHost + "\" pic=\"" + c.pictureBase +
           "/pic/room_" + std::to_string(r.id) + ".png\" property=\"" + (r.locked ? "2" : "0") +
           "\"";
}

Answer xmlAnswer(const std::string& utf8Body) {
    Answer a;
    a.contentType = "text/xml; charset=GB18030";
    a.body = toGb18030("<?xml version=\"1.0\" encoding=\"GB18030\"?>\n" + utf8Body);
    return a;
}

Answer textAnswer(const std::string& body, const char* type = "text/plain") {
    Answer a;
    a.contentType = type;
    a.body = body;
    return a;
}

const char* kCategoryNames[] = {"", "热门大厅", "音乐大厅"};

Answer listAnswer(const SmallServiceConfig& c, const LoggedRequest& req) {
    const auto all = rooms(c);
    auto has = [&](const char* key) { return req.value(key).has_value(); };
    auto num = [&](const char* key) { return std::atoll(req.value(key).value_or("0").c_str()); };
    std::string xml = "<root>";
    if (has("peak")) {
        for (int cat = 1; cat <= 2; ++cat) {
            xml += "<node id=\"" + std::to_string(cat) + "\">";
            for (const auto& r : all)
                if (r.category == cat) xml += hallElement(c, r) + "/>";
            xml += "</node>";
        }
    } else if (has("node_id")) {
        const int cat = int(num("node_id"));
        xml += "<dynamic_node id=\"" + std::to_string(cat) + "\">";
        for (const auto& r : all)
            if (r.category == cat)
                xml += hallElement(c, r, "room_node") + "><pic>" + c.pictureBase + "/pic/room_" +
                       std::to_string(r.id) + ".png</pic></room_node>";
        xml += "</dynamic_node>";
    } else if (has("get_node_users")) {
        const int cat = int(num("get_node_users"));
        xml += "<node_users><node id=\"" + std::to_string(cat) + "\">";
        for (const auto& r : all)
            if (r.category == cat)
                xml += "<room_node id=\"" + std::to_string(r.id) + "\" usercount=\"" +
                       std::to_string(r.users) + "\"/>";
        xml += "</node></node_users>";
    } else if (has("search_id") || has("search_name")) {
        // The name arrives as GB 18030 escapes.
        const std::string name = fromGb18030(req.value("search_name").value_or(""));
        const int64_t id = num("search_id");
        xml += "<find_room>";
        for (const auto& r : all)
            if ((has("search_id") && r.id == id) ||
                (has("search_name") && !name.empty() &&
                 std::string(r.name).find(name) != std::string::npos))
                xml += hallElement(c, r) + "/>";
        xml += "</find_room>";
    } else if (has("room_id")) {
        const int64_t id = num("room_id");
        for (const auto& r : all)
            if (r.id == id)
                xml += "<addr_info name=\"" + xmlEscape(r.name) + "\"><addr>" + c.roomHost +
                       "</addr><port>" + std::to_string(c.roomPort) + "</port><property>" +
                       (r.locked ? "1" : "0") + "</property></addr_info>";
    } else if (has("guess")) {
        xml += "<guess>";
        for (const auto& r : all)
            if (r.id != num("guess")) xml += hallElement(c, r) + "/>";
        xml += "</guess>";
    } else if (has("top")) {
        xml += "<top>";
        const int64_t n = num("top");
        int64_t k = 0;
        for (const auto& r : all)
            if (k++ < n) xml += hallElement(c, r) + "/>";
        xml += "</top>";
    } else {
        xml += "<table_list_index><service>";
        for (int cat = 1; cat <= 2; ++cat)
            xml +=
                "<node id=\"" + std::to_string(cat) + "\" name=\"" + kCategoryNames[cat] + "\"/>";
        xml += "</service></table_list_index>";
    }
    xml += "</root>";
    return xmlAnswer(xml);
}

}  // namespace

std::string toGb18030(const std::string& utf8) {
    return convert(utf8, "GB18030", "UTF-8");
}

std::string fromGb18030(const std::string& gb) {
    return convert(gb, "UTF-8", "GB18030");
}

void installSmallService(WebStandin& s, const SmallServiceConfig& c) {
    s.respond("/fcgi-bin/get_listinfo.fcgi",
              [c](const LoggedRequest& req) { return listAnswer(c, req); });
    s.respond("/xml/recommend_hall_19.json", [c](const LoggedRequest&) {
        std::string json = "[";
        for (const auto& r : rooms(c)) {
            if (json.size() > 1) json += ",";
            json += "{\"id\":" + std::to_string(r.id) + ",\"name\":\"" + r.name + "\"}";
        }
        return textAnswer(toGb18030(json + "]"), "application/json");
    });
    s.respond("/fcgi_bin/get_hall_info.fcgi", [c](const LoggedRequest& req) {
        const std::string id = req.value("id").value_or(std::to_string(c.localRoomId));
        return textAnswer("hall_id=" + id +
                          "\nmic_num=3\nav_property=big=0{m1,2,3;w=320;h=240;f=15;cv=x264;bv="
                          "300;abr=0;s=44;b=16;ch=2;ca=aac;ba=64;cbr=0}\n");
    });
    s.respond("/fcgi_bin/get_multavs_crs_info.fcgi", [c](const LoggedRequest& req) {
        const std::string id = req.value("id").value_or(std::to_string(c.localRoomId));
        return textAnswer("count=1;crshall={" + id + "}(" + c.mediaHost + "," +
                          std::to_string(c.mediaPort) + ",0,avs-local)");
    });
    s.respond("/cgi-bin/get_update_info.fcgi", [c](const LoggedRequest&) {
        return textAnswer(toGb18030("update_ver=" + c.offeredVersion +
                                    "\nwnd_detail=新版本：更流畅的视频\nupdate_type=1\n"));
    });
    s.respond("/cgi-bin/query_isp.fcgi",
              [](const LoggedRequest&) { return textAnswer("isp_nu=5"); });
    s.respond("/xml/client_event_19.json", [c](const LoggedRequest&) {
        return textAnswer(toGb18030("[{\"id\":1,\"name\":\"周末歌会\",\"pic\":\"" + c.pictureBase +
                                    "/pic/event_1.png\",\"url\":\"" + c.pictureBase +
                                    "/event/1.html\"},{\"id\":2,\"name\":\"新人有礼\",\"pic\":\"" +
                                    c.pictureBase + "/pic/event_2.png\",\"url\":\"" +
                                    c.pictureBase + "/event/2.html\"}]"),
                          "application/json");
    });
    s.respond("/xml/iphone_recommend_app.xml", [c](const LoggedRequest&) {
        // Listed by "asc", not in the order they come.
        return xmlAnswer("<root><app id=\"1\" asc=\"2\"><app_name>小游戏</app_name><pic_url>" +
                         c.pictureBase + "/pic/app_1.png</pic_url><down_url>" + c.pictureBase +
                         "/app/1</down_url><intro>一个小游戏</intro></app><app id=\"2\" "
                         "asc=\"1\"><app_name>相册</app_name><pic_url>" +
                         c.pictureBase + "/pic/app_2.png</pic_url><down_url>" + c.pictureBase +
                         "/app/2</down_url><intro>照片分享</intro></app></root>");
    });
    // Feedback and reports: taken when they name a user and carry a text.
    s.respond("/show/response.api.php", [](const LoggedRequest& req) {
        const bool taken = req.value("ac") == std::optional<std::string>("response") &&
                           !req.value("uid").value_or("").empty() &&
                           !req.value("content").value_or("").empty();
        return textAnswer(taken ? "{\"type\":1}" : "{\"type\":0}", "application/json");
    });
    s.respond("/fcgi_bin/get_hot_anchors.fcgi", [c](const LoggedRequest&) {
        return textAnswer(
            toGb18030("[{\"hid\":" + std::to_string(c.localRoomId) + ",\"mic\":1,\"upic\":\"" +
                      c.pictureBase + "/pic/user_776.png\",\"nickname\":\"bob\"},{\"hid\":" +
                      std::to_string(c.localRoomId) + ",\"mic\":2,\"upic\":\"" + c.pictureBase +
                      "/pic/user_777.png\",\"nickname\":\"alice\"}]"),
            "application/json");
    });
    // The gift catalogue: a list of categories, each with its gifts under
    // "gift_item" (gift 12 is the one the local room's gift answers name).
    // Each gift's picture is "<gift_image><id>_a_t.png", served below.
    const std::string giftImage = c.pictureBase + kGiftPicturePath;
    s.respond("/interface/getgiftlist.php", [giftImage](const LoggedRequest&) {
        auto gift = [&](int id, const char* name, int price, const char* unit) {
            return "{\"gift_id\":" + std::to_string(id) + ",\"gift_name\":\"" + name +
                   "\",\"gift_price\":" + std::to_string(price) + ",\"gift_unit\":\"" + unit +
                   "\",\"gift_image\":\"" + giftImage + "\"}";
        };
        return textAnswer(
            toGb18030("[{\"category_id\":1,\"category_name\":\"礼物\",\"category_type\":0,"
                      "\"gift_item\":[" +
                      gift(12, "玫瑰", 10, "朵") + "," + gift(13, "香槟", 100, "瓶") +
                      "]},{\"category_id\":2,\"category_name\":\"豪华\",\"category_type\":0,"
                      "\"gift_item\":[" +
                      gift(14, "跑车", 1000, "辆") + "]}]"),
            "application/json");
    });
    // The gifts' pictures, drawn by the artwork generator at build time
    // (Standin_gift_<id> of assets/manifest.tsv); none without the folder.
    for (int id : {12, 13, 14})
        s.respond(std::string(kGiftPicturePath) + std::to_string(id) + "_a_t.png",
                  [dir = c.artworkDir, id](const LoggedRequest&) {
                      Answer a;
                      std::ifstream in(dir + "/Standin_gift_" + std::to_string(id) + ".png",
                                       std::ios::binary);
                      if (dir.empty() || !in) {
                          a.status = 404;
                          return a;
                      }
                      a.body.assign(std::istreambuf_iterator<char>(in), {});
                      a.contentType = "image/png";
                      return a;
                  });
    const char* rankings[] = {"/ios/list/get_recharge_list.php",
                              "/ios/list/get_giftconsume_list.php"};
    for (const char* path : rankings)
        s.respond(path, [c](const LoggedRequest&) {
            return textAnswer(
                toGb18030("[{\"user_id\":\"776\",\"pic\":\"" + c.pictureBase +
                          "/pic/user_776.png\",\"nick_nm\":\"bob\",\"point\":\"900\"},"
                          "{\"user_id\":\"777\",\"pic\":null,\"nick_nm\":\"alice\","
                          "\"point\":\"450\"}]"),
                "application/json");
        });
    s.respond("/ios/list/get_LoginTimes_list.php", [c](const LoggedRequest&) {
        return textAnswer(
            toGb18030("[{\"hall_id\":\"" + std::to_string(c.localRoomId) +
                      "\",\"LoginTimes\":\"42\",\"pic\":null,\"name\":\"本地房间\"}]"),
            "application/json");
    });
    s.respond("/html/rankingMessage.json", [c](const LoggedRequest&) {
        return textAnswer("{\"period\":\"1\",\"info\":[{\"user_id\":\"776\",\"photo_path\":\"" +
                              c.pictureBase +
                              "/pic/user_776.png\",\"state\":\"1\",\"rose_amount\":\"99\"}]}",
                          "application/json");
    });
    s.respond("/interface/clientlog/e.gig", [](const LoggedRequest&) { return textAnswer("1"); });
    s.respond("/extend.php", [](const LoggedRequest&) { return textAnswer("1"); });
    const char* passports[] = {"/facebook/faceb_reg.php", "/twitter/twitter_reg.php",
                               "/tolvi/IosApi.php", "/qqApp/mInterface.php"};
    for (const char* path : passports)
        s.respond(path, [](const LoggedRequest& req) {
            if (req.signatureOk && !*req.signatureOk)
                return textAnswer("{\"result\":\"fail\",\"code\":2,\"reason\":\"bad check\"}",
                                  "application/json");
            return textAnswer(
                "{\"result\":\"succ\",\"user_id\":\"80001\",\"user_pwd\":\"local-pass\","
                "\"code\":0,\"reason\":\"\"}",
                "application/json");
        });
}

}  // namespace ls::web
