// The hall and room-list services of the hub, and the answer dispatch of all
// the hub's own services.
#include <cstdlib>

#include "model/current/LRCurrentUserItem.h"
#include "model/items/ItemEnvironment.h"
#include "model/items/LRRoomItem.h"
#include "model/text/StringCategory.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TextCodec.h"
#include "services/web/HallAnswers.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/UrlText.h"

namespace services::web {

namespace {
constexpr const char* kListPath = "/fcgi-bin/get_listinfo.fcgi?p_id=";
// Doubles as a marker: listUrl() puts it before any further parameter, so only the address of the
// bare category tree ends with it. The answer handlers rely on that.
constexpr const char* kTreeEnd = "&ver=0.0.0.0";
constexpr const char* kRecommendTime = "recommendTime";
// Seconds that must have passed since the stored recommendTime before recommendations are asked
// for again.
constexpr float kRecommendInterval = 3600.0f;
constexpr const char* kLoginRoomError = "ERROR_QVM_LOGIN_ROOM_ERROR";
constexpr const char* kLoginRoomErrorText = "进入房间失败，请您重新尝试！";

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}
bool endsWith(const std::string& s, const std::string& end) {
    // The size test comes first, as the unsigned difference would wrap for a text shorter than the
    // end.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Forwards the hub's own answers to it; revoked with the hub.
class HubObserver final : public LRWebClientHTTPDelegate {
  public:
    HubObserver(LRWebClientManager& hub, std::weak_ptr<std::atomic<bool>> alive)
        : hub_(hub), alive_(std::move(alive)) {}
    void receiveData(const LRWebNotification& n) override {
        // hub_ is a plain reference that does not keep the hub alive, so the shared flag is tested
        // before every use of it.
        if (auto a = alive_.lock(); a && a->load()) hub_.receiveData(n);
    }
    void receiveErro(const LRWebNotification& n) override {
        if (auto a = alive_.lock(); a && a->load()) hub_.receiveErro(n);
    }

  private:
    LRWebClientManager& hub_;
    std::weak_ptr<std::atomic<bool>> alive_;
};

// A room-list document: nullptr when the bytes are no XML. The body is within
// the HTTP client's answer limit, which stops larger answers as they arrive.
std::shared_ptr<model::XmlElement> listDocument(const std::string& body) {
    // A null result is passed on to the caller, which treats it as a document without elements.
    auto root = model::parseXmlDocument(body);
    if (!root) RC_LOGW("room list: the answer is not readable XML (%zu bytes)", body.size());
    return root;
}
}  // namespace

std::shared_ptr<LRWebClientHTTPDelegate> LRWebClientManager::makeSelfObserver() {
    // The observer shares the hub's alive_ flag, so notifications that arrive after the flag is
    // gone or false are dropped.
    return std::make_shared<HubObserver>(*this, alive_);
}

// Runs the task on a later pass of the loop, and not at all once the hub's flag is gone or false.
// That check is what lets the tasks capture this.
void LRWebClientManager::postToMain(std::function<void()> task) {
    std::weak_ptr<std::atomic<bool>> alive = alive_;
    loop_.post([alive, task = std::move(task)] {
        if (auto a = alive.lock(); a && a->load()) task();
    });
}

// The common way out for the hub's own requests. selfObserver_ is the receiver, so each answer
// returns through receiveData() or receiveErro(), which know it by its address alone. Pass escaped
// as true when the address already carries its escapes.
void LRWebClientManager::hubGet(const std::string& url, bool escaped) {
    RequestOptions o;
    o.escaped = escaped;
    request(url, std::nullopt, selfObserver_, o);
}

std::string LRWebClientManager::listUrl(const std::string& keyAndValue) const {
    return hosts().url(WebRole::List, kListPath) + std::to_string(kProductID) + kTreeEnd +
           keyAndValue;
}

std::string LRWebClientManager::localized(const std::string& key,
                                          const std::string& defaultText) const {
    // The hook, when set, takes the place of the model's own lookup.
    if (serviceHooks_.localizedString) return serviceHooks_.localizedString(key, defaultText);
    return model::localized(key, defaultText);
}

// ---- requests ----------------------------------------------------------------

void LRWebClientManager::getRoomThemeList() {
    postToMain([this] { getRoomThemeListPart2(); });
}

void LRWebClientManager::getRoomThemeListPart2() {
    hubGet(listUrl(""));
}

// Asks for recommendations at most once per interval, counted from the last "&peak=" answer and
// not from the last request. A call that comes too early is only logged; nothing is queued for
// later.
void LRWebClientManager::getRoomListRecommendWithTID(const std::string& ids) {
    const float now = float(double(loop_.clock().wallMs()) / 1000.0);
    // With no stored time, or a stored "0", last is 0 and a present-day clock is far past the
    // interval, so the request goes out.
    float last = 0;
    if (auto stored = defaults_->getString(kRecommendTime))
        last = std::strtof(stored->c_str(), nullptr);
    if (now - last > kRecommendInterval) {
        hubGet(listUrl("&peak=" + ids));
    } else {
        RC_LOGI("数据间隔小忽略该推荐列表请求");
    }
}

// The answer sets the category's rooms and then asks for their changing values through
// getroomDynamicInfoList(), so one call here leads to two requests.
void LRWebClientManager::getRoomListWithTID(const std::string& themeID) {
    hubGet(listUrl("&node_id=" + themeID));
}

void LRWebClientManager::getroomDynamicInfoList(const std::string& themeID) {
    hubGet(listUrl("&get_node_users=" + themeID));
}

void LRWebClientManager::searchRoomListAccordeID(int64_t roomID) {
    hubGet(listUrl("&search_id=" + std::to_string(roomID)));
}

void LRWebClientManager::searchRoomListAccordeName(const std::string& name) {
    // The list host's own part of the URL needs no escapes; the name is
    // escaped here over its GB 18030 bytes, so the hub must not escape again.
    hubGet(escapeUrl(listUrl("")) + "&search_name=" + hall::gb18030QueryEscape(name), true);
}

void LRWebClientManager::getRoomIPWithRoomID(int64_t roomID) {
    postToMain([this, roomID] { getRoomIPWithRoomIDPart2(roomID); });
}

void LRWebClientManager::getRoomIPWithRoomIDPart2(int64_t roomID) {
    hubGet(listUrl("&room_id=" + std::to_string(roomID)));
}

// False means nothing was sent; a missing networkUsable hook counts as a usable network. True says
// only that the address request is queued. The outcome comes later, through the enterRoom hook or
// the onGetRoomLoginInfoFailed hook.
bool LRWebClientManager::loginRoomWithID(int64_t roomID) {
    if (collaborators_.networkUsable && !collaborators_.networkUsable()) return false;
    getRoomIPWithRoomID(roomID);
    return true;
}

void LRWebClientManager::getMediaRecommentList(int64_t roomID) {
    hubGet(listUrl("&guess=" + std::to_string(roomID)));
}

void LRWebClientManager::getRoomTopCountList(int count) {
    hubGet(listUrl("&top=" + std::to_string(count)));
}

void LRWebClientManager::getRecommentRoomList() {
    // A user who already has recommended rooms is not asked for again. With nobody logged in the
    // request does go out, but its answer is dropped unless someone has logged in by then.
    if (auto user = currentUserItem(); user && !user->recommentRoomList().empty()) return;
    hubGet(hosts().url(WebRole::Content,
                       "/xml/recommend_hall_" + std::to_string(kProductID) + ".json"));
}

void LRWebClientManager::getRoomInfo(int64_t roomID) {
    const std::string url =
        hosts().url(WebRole::MobileHallInfo, "/fcgi_bin/get_hall_info.fcgi?id=") +
        std::to_string(roomID);
    // Logged in its redacted form; the request itself uses the full address.
    RC_LOGI("getRoomInfo theUrl:%s", redactUrl(url).c_str());
    hubGet(url);
}

void LRWebClientManager::getAvsAdressWithRoomID(int64_t roomID) {
    RC_LOGI("getAvsAdressWithRoomID");
    hubGet(hosts().url(WebRole::Address, "/fcgi_bin/get_multavs_crs_info.fcgi?id=") +
               std::to_string(roomID),
           true);
}

void LRWebClientManager::reGetRoomThemeList() {
    // Same guard as in postToMain(): the pending timer must not reach the hub once its flag is
    // gone or false.
    std::weak_ptr<std::atomic<bool>> alive = alive_;
    loop_.addTimer(kRetryMs, [this, alive] {
        if (auto a = alive.lock(); a && a->load()) getRoomThemeList();
    });
}

// ---- the answer dispatch ------------------------------------------------------

void LRWebClientManager::receiveData(const LRWebNotification& n) {
    // Routes an answer by the request's address, which is the notification's name. The first
    // matching branch takes it; an address no branch knows is only removed from the request list.
    RC_CHECK_MAIN_THREAD();
    if (!n.request) return;
    const std::string& name = n.name;
    const std::string& body = n.request->responseData();
    // The answers are GB 18030 text; nullopt when the body is not.
    const auto text = platform::toUtf8Strict(body, "GB18030");
    const auto& h = hosts();
    const std::string product = std::to_string(kProductID);

    // Addresses that go on with parameters are matched by containment. The two JSON files have
    // fixed addresses and are compared whole.
    if (contains(name, h.url(WebRole::Update, "/cgi-bin/get_update_info.fcgi?"))) {
        if (text)
            OnVersionUpdate(*text);
        else
            RC_LOGW("OnVersionUpdate: the answer is not GB 18030 text; dropped");
    } else if (contains(name, h.url(WebRole::WordFile, "/rx_interface/down_policy/Word_410.rxw"))) {
        OnWordFile(*n.request);
    } else if (contains(name, h.url(WebRole::MobileHallInfo, "/fcgi_bin/get_hall_info.fcgi?id"))) {
        OnGetRoomInfo(body);
    } else if (contains(name, h.url(WebRole::Content, "/xml/iphone_recommend_app.xml"))) {
        OnRecommentAppList(body);
    } else if (contains(name, h.url(WebRole::Mobile, "/fcgi_bin/get_hot_anchors.fcgi?product="))) {
        OnPopularityAnchorList(text);
    } else if (contains(name, h.url(WebRole::Address, "/fcgi_bin/get_multavs_crs_info.fcgi?id="))) {
        if (serviceHooks_.OnGetRoomAvsAdress) serviceHooks_.OnGetRoomAvsAdress(text);
    } else if (contains(name, h.url(WebRole::List, kListPath))) {
        // Read one loop pass later.
        postToMain([this, n] { getNewTLSInfoResulta(n); });
    } else if (name == h.url(WebRole::Content, "/xml/recommend_hall_" + product + ".json")) {
        RecommentRoomList(text);
    } else if (name == h.url(WebRole::Content, "/xml/client_event_" + product + ".json")) {
        ActivityList(text);
    } else if (contains(name, h.url(WebRole::Isp, "/cgi-bin/query_isp.fcgi"))) {
        OnIspAnswer(body);
    }
    // For a room-list answer this runs before the posted getNewTLSInfoResulta(), which calls
    // removeRequest() for the same request again, so that call has to bear repeating.
    removeRequest(n.request);
}

// The name here is the address with "Error" appended. The containment tests work on it unchanged,
// while the whole comparisons must append "Error" themselves. Failures of the version check, the
// word file and the recommended apps have no branch, so their earlier values simply stay.
void LRWebClientManager::receiveErro(const LRWebNotification& n) {
    RC_CHECK_MAIN_THREAD();
    const std::string& name = n.name;
    const auto& h = hosts();
    const std::string product = std::to_string(kProductID);
    if (contains(name, h.url(WebRole::List, kListPath))) {
        getNewTLSInfoResultaFail(n);
    } else if (contains(name, h.url(WebRole::MobileHallInfo, "/fcgi_bin/get_hall_info.fcgi?id"))) {
        OnGetRoomInfo(std::nullopt);
    } else if (contains(name, h.url(WebRole::Mobile, "/fcgi_bin/get_hot_anchors.fcgi?product="))) {
        OnPopularityAnchorList(std::nullopt);
    } else if (contains(name, h.url(WebRole::Address, "/fcgi_bin/get_multavs_crs_info.fcgi?id="))) {
        if (serviceHooks_.OnGetRoomAvsAdress) serviceHooks_.OnGetRoomAvsAdress(std::nullopt);
    } else if (name ==
               h.url(WebRole::Content, "/xml/recommend_hall_" + product + ".json") + "Error") {
        RecommentRoomList(std::nullopt);
    } else if (name ==
               h.url(WebRole::Content, "/xml/client_event_" + product + ".json") + "Error") {
        ActivityList(std::nullopt);
    } else if (contains(name, h.url(WebRole::Isp, "/cgi-bin/query_isp.fcgi"))) {
        // Only the hook hears 0; networkType keeps its last value.
        if (serviceHooks_.OnCheckNetWorkType) serviceHooks_.OnCheckNetWorkType(0);
    }
}

// ---- the room-list answers --------------------------------------------------------

void LRWebClientManager::getNewTLSInfoResulta(const LRWebNotification& n) {
    // Handles each kind of room-list answer, told apart by the parameter in its address. All of
    // them come from the same path, so the document itself is not asked what it is.
    const std::string& name = n.name;
    const auto root = listDocument(n.request ? n.request->responseData() : std::string());
    if (n.request) removeRequest(n.request);
    // An unreadable document gives empty lists, so the branches below need a single test for both
    // a missing document and missing elements.
    auto select = [&](std::vector<std::string_view> path) {
        return root ? hall::selectPath(root, path) : model::XmlElementList{};
    };
    auto user = currentUserItem();

    // The tree starts a chain: its categories are stored, then their ids are used to ask for the
    // recommendations, whose answer comes back here with "&peak=".
    if (endsWith(name, kTreeEnd)) {
        const auto nodes = select({"table_list_index", "service", "node"});
        // Tested before the user, so an empty or unreadable tree is asked for again even while
        // nobody is logged in.
        if (nodes.empty()) {
            RC_LOGW("room list: a category tree without categories; asked again in 5 s");
            reGetRoomThemeList();
            return;
        }
        if (!user) {
            RC_LOGW("room list: a category tree but nobody is logged in; dropped");
            return;
        }
        user->setThemeDicWithArray(nodes);
        std::string ids;
        for (const auto& [id, theme] : user->themeDic()) ids += id + ",";
        // Must come before getRoomListRecommendWithTID() below: it clears the last time, so a
        // fresh tree gets its recommendations even when the interval has not passed.
        defaults_->setString(kRecommendTime, "0");
        if (ids.empty()) {
            RC_LOGW("room list: the category tree holds no category id; no recommendations asked");
            return;
        }
        // Drops the last comma: ids "3" and "7" were joined as "3,7," and go out as "3,7". The
        // return above keeps pop_back() away from an empty string.
        ids.pop_back();
        getRoomListRecommendWithTID(ids);
        return;
    }

    if (contains(name, "&peak=")) {
        char now[32];
        // Nine significant digits are enough to restore a float exactly, so strtof() in
        // getRoomListRecommendWithTID() reads back the same value.
        std::snprintf(now, sizeof now, "%.9g",
                      double(float(double(loop_.clock().wallMs()) / 1000.0)));
        // Stored before the document is looked at, so an unreadable answer starts the interval as
        // well. A failed request does not, as it never gets here.
        defaults_->setString(kRecommendTime, now);
        if (!root) return;
        for (const auto& node : root->elementsNamed("node")) {
            const auto halls = node->elementsNamed("hall");
            const std::string id = node->attributeText("id");
            // A category without halls is only logged; the rooms already recommended for it stay.
            if (halls.empty()) {
                RC_LOGI("重新获取推荐列表或无推荐%s", id.c_str());
            } else if (user) {
                // Copies at most kMaxElements halls; a longer answer is cut there.
                model::XmlElementList copy(
                    halls.begin(),
                    halls.begin() + std::ptrdiff_t(std::min(halls.size(), hall::kMaxElements)));
                user->setThemeRoomRecommendListWithArray(copy, id);
            }
        }
    } else if (contains(name, "&node_id=")) {
        const auto dynamic = select({"dynamic_node"});
        const auto rooms = select({"dynamic_node", "room_node"});
        const auto pics = select({"dynamic_node", "room_node", "pic"});
        // The pictures may be missing; the rooms and their dynamic_node may not, since the
        // latter's id is needed for the follow-up request.
        if (!rooms.empty() && !dynamic.empty() && user) {
            user->setThemeRoomListWithArray({dynamic, rooms, pics});
            // Asked only after the rooms are stored, as its answer fills in values of rooms the
            // user item then already has.
            getroomDynamicInfoList(dynamic.front()->attributeText("id"));
        } else {
            RC_LOGI("重新获取列表");
        }
    } else if (contains(name, "&get_node_users=")) {
        const auto nodes = select({"node_users", "node"});
        const auto rooms = select({"node_users", "node", "room_node"});
        if (!nodes.empty() && !rooms.empty() && user)
            user->setThemeRoomListAnyamicInfoWithArray({nodes, rooms});
        else
            RC_LOGI("重新获取动态信息列表");
    } else if (contains(name, "&search_id=")) {
        // The pointer is never null here, even for an empty result; null is kept for a request
        // that failed.
        const auto halls = select({"find_room", "hall"});
        searchRoomWithIDResult(&halls);
    } else if (contains(name, "&search_name=")) {
        const auto halls = select({"find_room", "hall"});
        searchRoomWithNameResult(&halls);
    } else if (contains(name, "&room_id=")) {
        // An answer without an address ends like a failed request: the login waiting on it hears
        // the same localized error.
        const auto address = root ? hall::roomAddressOf(root) : std::nullopt;
        if (address) {
            OnNEWSearchRoomIP(*address);
        } else {
            RC_LOGW("room list: no room address in the answer");
            if (serviceHooks_.onGetRoomLoginInfoFailed)
                serviceHooks_.onGetRoomLoginInfoFailed(
                    localized(kLoginRoomError, kLoginRoomErrorText));
        }
    } else if (contains(name, "&guess=")) {
        const auto halls = select({"guess", "hall"});
        // Without halls neither the stored list changes nor the delegate is told, unlike the top
        // list below.
        if (!halls.empty())
            MediaRecomentRoomList(halls);
        else
            RC_LOGI("数据获取失败=%s", redactUrl(name).c_str());
    } else if (contains(name, "&top=")) {
        const auto halls = select({"top", "hall"});
        if (halls.empty()) RC_LOGI("数据获取失败=%s", redactUrl(name).c_str());
        // An empty top list still answers the screen, as nil.
        RoomTopCountList(halls);
    }
}

void LRWebClientManager::getNewTLSInfoResultaFail(const LRWebNotification& n) {
    std::string name = n.name;
    if (endsWith(name, "Error")) name.resize(name.size() - 5);
    // Only the tree is asked for again. A room address and the two searches report their failure,
    // because a caller waits for them; the remaining kinds pass without a word and their earlier
    // data stays.
    if (endsWith(name, kTreeEnd)) {
        reGetRoomThemeList();
    } else if (contains(name, "&room_id=")) {
        if (serviceHooks_.onGetRoomLoginInfoFailed)
            serviceHooks_.onGetRoomLoginInfoFailed(localized(kLoginRoomError, kLoginRoomErrorText));
    } else if (contains(name, "&search_id=")) {
        searchRoomWithIDResult(nullptr);
    } else if (contains(name, "&search_name=")) {
        searchRoomWithNameResult(nullptr);
    }
}

void LRWebClientManager::RoomTopCountList(const model::XmlElementList& halls) {
    auto rooms = hall::roomsOfHalls(&halls, false);
    if (auto d = delegate()) d->OnRoomTopCountList(rooms);
}

// halls is null when the request failed. The delegate is called in that case too, so a search gets
// its reply either way.
void LRWebClientManager::searchRoomWithIDResult(const model::XmlElementList* halls) {
    auto rooms = hall::roomsOfHalls(halls, true);
    if (auto d = delegate()) d->OnSearchIDResult(rooms);
}

void LRWebClientManager::searchRoomWithNameResult(const model::XmlElementList* halls) {
    auto rooms = hall::roomsOfHalls(halls, true);
    if (auto d = delegate()) d->OnSearchNameResult(rooms);
}

// The address is captured by value, as both tasks run after this call has returned.
void LRWebClientManager::OnNEWSearchRoomIP(const nlohmann::json& address) {
    // The current room first, then the room bridge's login: two loop tasks
    // in that order.
    postToMain([this, address] {
        if (auto user = currentUserItem())
            user->setCurrentRoomValuesWithDic(address);
        else
            RC_LOGW("OnNEWSearchRoomIP: nobody is logged in; the address is dropped");
    });
    postToMain([this] {
        if (serviceHooks_.enterRoom) serviceHooks_.enterRoom();
    });
}

// Fills two places from one answer: the hub's own list, cut at kMaxElements, and the list of the
// user's current room, which is handed all the halls. The delegate is told last, when both are
// set.
void LRWebClientManager::MediaRecomentRoomList(const model::XmlElementList& halls) {
    RoomItemList rooms;
    for (const auto& h : halls) {
        if (rooms.size() >= hall::kMaxElements) break;
        auto room = std::make_shared<LRRoomItem>();
        room->initWithXML(*h);
        rooms.push_back(std::move(room));
    }
    // Replaces the whole list; rooms of an earlier answer are not merged in.
    mediaRecommentList_ = std::move(rooms);
    // The current room holds its own recommended rooms for the room screens.
    if (auto user = currentUserItem()) {
        if (auto room = user->currentRoomItem.get()) room->setMediaRecommentListWithList(&halls);
    }
    if (auto d = delegate()) d->OnMediaRecommentRoomList();
}

// The delegate hears only of success. A failed request, unreadable JSON or a missing user each
// return early and leave the earlier rooms in place.
void LRWebClientManager::RecommentRoomList(const std::optional<std::string>& text) {
    if (!text) return;
    auto value = hall::jsonOf(*text, "RecommentRoomList");
    if (!value) return;
    auto user = currentUserItem();
    if (!user) {
        RC_LOGW("RecommentRoomList: nobody is logged in; dropped");
        return;
    }
    user->setRecommentRoomListWithList(*value);
    if (auto d = delegate()) d->OnRecommentRoomList();
}

void LRWebClientManager::OnGetRoomInfo(const std::optional<std::string>& body) {
    // nullopt comes from receiveErro(). The failure goes to the hook alone; the delegate is not
    // called.
    if (!body) {
        RC_LOGW("OnGetRoomInfo theString失败");
        if (serviceHooks_.OnGetRoomMicCifInfo) serviceHooks_.OnGetRoomMicCifInfo(std::nullopt);
        return;
    }
    // Unlike the hub's other text answers this one is UTF-8, which is why receiveData() hands over
    // the raw body.
    auto text = platform::toUtf8Strict(*body, "UTF-8");
    if (!text) {
        RC_LOGW("OnGetRoomInfo: the answer is not UTF-8 text; dropped");
        return;
    }
    // For an empty text, as for one that is not UTF-8, neither the delegate nor the hook is
    // called.
    if (text->empty()) return;
    std::vector<std::pair<std::string, std::string>> info;
    // The delegate gets the answer split into pairs, while the hook below gets the same text
    // unsplit.
    for (auto& [k, v] : model::keyValues(*text)) info.emplace_back(k, v);
    if (auto d = delegate()) d->OnGetRoomInfo(info);
    if (serviceHooks_.OnGetRoomMicCifInfo) serviceHooks_.OnGetRoomMicCifInfo(*text);
}

}  // namespace services::web
