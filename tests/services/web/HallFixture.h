// The hub with a logged-in user, the hall's stand-in answers, and a record
// of every delegate callback and bridge hook in the order they came.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "localservice/web/HallService.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRRecommentAppItem.h"
#include "model/items/LRRoomItem.h"
#include "platform/foundation/TextCodec.h"
#include "tests/model/current/CurrentUserFixture.h"
#include "tests/services/web/HubFixture.h"

namespace webtest {

class Screen : public LRWebClientDelegate {
  public:
    std::vector<std::string> events;
    std::shared_ptr<RoomItemList> rooms;  // the last list handed over
    nlohmann::json anchors;
    std::vector<std::pair<std::string, std::string>> info;

    static std::string listText(const std::shared_ptr<RoomItemList>& r) {
        if (!r) return "nil";
        std::string s;
        for (const auto& room : *r) s += (s.empty() ? "" : ",") + std::to_string(room->ID.get());
        return s;
    }
    void OnVersionUpdate(const std::string& text, int type) override {
        events.push_back("OnVersionUpdate:" + text + ":" + std::to_string(type));
    }
    void OnRecommentAppList(const std::vector<std::shared_ptr<LRRecommentAppItem>>& a) override {
        events.push_back("OnRecommentAppList:" + std::to_string(a.size()));
    }
    void OnPopularityAnchorList(const nlohmann::json& a) override {
        anchors = a;
        events.push_back("OnPopularityAnchorList:" + std::to_string(a.size()));
    }
    void OnActivityList(bool ok) override {
        events.push_back(std::string("OnActivityList:") + (ok ? "YES" : "NO"));
    }
    void OnRecommentRoomList() override { events.push_back("OnRecommentRoomList"); }
    void OnMediaRecommentRoomList() override { events.push_back("OnMediaRecommentRoomList"); }
    void OnRoomTopCountList(const std::shared_ptr<RoomItemList>& r) override {
        rooms = r;
        events.push_back("OnRoomTopCountList:" + listText(r));
    }
    void OnSearchIDResult(const std::shared_ptr<RoomItemList>& r) override {
        rooms = r;
        events.push_back("OnSearchIDResult:" + listText(r));
    }
    void OnSearchNameResult(const std::shared_ptr<RoomItemList>& r) override {
        rooms = r;
        events.push_back("OnSearchNameResult:" + listText(r));
    }
    void OnGetRoomInfo(const std::vector<std::pair<std::string, std::string>>& i) override {
        info = i;
        events.push_back("OnGetRoomInfo:" + std::to_string(i.size()));
    }
};

class HallFixture : public HubFixture {
  public:
    void SetUp() override {
        HubFixture::SetUp();
        ls::web::installHallService(standin, config);
        user = std::make_shared<LRCurrentUserItem>(home.services());
        hub->setCurrentUserItem(user);
        screen = std::make_shared<Screen>();
        hub->setDelegate(screen);
        LRWebClientServiceHooks h;
        // The hooks keep a reference to the vector inside this screen. Replacing screen later in a
        // test would leave them writing to a vector that may be gone.
        auto& ev = screen->events;
        h.enterRoom = [&ev] { ev.push_back("enterRoom"); };
        h.onGetRoomLoginInfoFailed = [&ev](const std::string& r) {
            ev.push_back("onGetRoomLoginInfoFailed:" + r);
        };
        h.OnGetRoomMicCifInfo = [&ev](const std::optional<std::string>& t) {
            ev.push_back("OnGetRoomMicCifInfo:" + t.value_or("nil"));
        };
        h.OnGetRoomAvsAdress = [&ev](const std::optional<std::string>& t) {
            ev.push_back("OnGetRoomAvsAdress:" + t.value_or("nil"));
        };
        h.OnCheckNetWorkType = [&ev](int t) {
            ev.push_back("OnCheckNetWorkType:" + std::to_string(t));
        };
        // Data and name are copied because they arrive as views, which need not stay valid after
        // the call. Returning true tells the hub that the file was saved.
        h.saveFileAtDocmuent = [this, &ev](std::string_view data, std::string_view name) {
            saved[std::string(name)] = std::string(data);
            ev.push_back("saveFileAtDocmuent:" + std::string(name));
            return true;
        };
        // Archiving adds no event, so tests that compare the whole event list are not disturbed by
        // it.
        h.recodeListAtDocuments = [this](const nlohmann::json& list, std::string_view name) {
            archives[std::string(name)] = list;
        };
        // A name never archived gives nullopt, which the caller can tell from an archived empty
        // list.
        h.localListWithFileName = [this](std::string_view name) -> std::optional<nlohmann::json> {
            auto it = archives.find(std::string(name));
            if (it == archives.end()) return std::nullopt;
            return it->second;
        };
        // The recharge test hashes this same text between the user's id and name, so the two must
        // be changed together.
        h.rechargeKey = "rk7Q2mZp9XvL4sTb8NwE1cYhJ6uGfD3aK0o";
        // The hooks are moved into the hub, so every field of h has to be set before this line.
        hub->setServiceHooks(std::move(h));
    }

    // What the hub's dispatch gets for an answer of that name and body.
    static LRWebNotification answer(const std::string& name, const std::string& body,
                                    long status = 200) {
        LRWebNotification n;
        n.name = name;
        n.request = std::make_shared<LRWebRequest>();
        n.request->response.status = status;
        // The body is passed on as raw bytes; a caller with text beyond ASCII has to convert it to
        // GB 18030 first.
        n.request->response.body = body;
        return n;
    }
    // A failure is recognised by the Error at the end of its name. It carries an error object and,
    // unlike answer, no request.
    static LRWebNotification failure(const std::string& name) {
        LRWebNotification n;
        n.name = name + "Error";
        n.error = std::make_shared<LRWebError>();
        n.error->code = HttpErrorCode::Connect;
        return n;
    }
    // The key is appended as it is and needs its own leading &, as in &search_id=7; an empty key
    // gives the address of the whole tree.
    std::string listUrl(const std::string& key) const {
        return url("/fcgi-bin/get_listinfo.fcgi?p_id=19&ver=0.0.0.0") + key;
    }
    // Runs the loop until the screen heard n events (real time, bounded).
    bool heard(size_t n) {
        // At least n events are enough, so events that arrive together do not make the wait miss
        // its mark. The result is false if the time runs out, so callers should check it.
        return loop.runUntil([&] { return screen->events.size() >= n; });
    }
    bool served(const std::string& path, size_t n) {
        return loop.runUntil([&] { return standin.requestCount(path) >= n; });
    }
    // The whole text must match, values included, but its place in the list does not matter.
    bool hasEvent(const std::string& e) const {
        for (const auto& x : screen->events)
            if (x == e) return true;
        return false;
    }

    // Members are destroyed in reverse order, so home, declared first, outlives the user that was
    // built from its services.
    rctest::CurrentUserHome home;
    ls::web::SmallServiceConfig config;
    std::shared_ptr<LRCurrentUserItem> user;
    std::shared_ptr<Screen> screen;
    // Maps a file name to the bytes saved last; a later save under the same name replaces them.
    std::map<std::string, std::string> saved;
    // Stays empty until the hub archives a list, but a test may also fill it beforehand to act as
    // an earlier run.
    std::map<std::string, nlohmann::json> archives;
};

}  // namespace webtest
