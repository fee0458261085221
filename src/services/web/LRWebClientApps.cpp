// The app services of the hub: version check, ISP, activities, recommended
// apps, popular anchors, the word file and the web recharge request.
#include <algorithm>
#include <cstdio>

#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRRecommentAppItem.h"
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
constexpr int kAnchorRole = 10;
constexpr const char* kWordFile = "Word_410.rxw";
constexpr const char* kActivityArchive = "path_activityList";
}  // namespace

// Installs the hooks and applies what depends on them at once: the recharge key is registered as a
// secret, and the archived activities are loaded. Both happen only here, so a hook set in another
// way would miss them.
void LRWebClientManager::setServiceHooks(LRWebClientServiceHooks hooks) {
    RC_CHECK_MAIN_THREAD();
    serviceHooks_ = std::move(hooks);
    if (!serviceHooks_.rechargeKey.empty()) platform::registerSecret(serviceHooks_.rechargeKey);
    // A version check the collaborators already hold is kept; only an empty one is filled with the
    // hub's own.
    if (!collaborators_.versionCheck)
        collaborators_.versionCheck = [this] { getLumoraVersionIsCheckNetWork(true); };
    if (serviceHooks_.localListWithFileName) {
        auto list = serviceHooks_.localListWithFileName(kActivityArchive);
        if (list && list->is_array()) {
            // Both lists start as the archive, so until ActivityList() stores a fetched answer,
            // hasNewActivity() compares the archive with itself.
            activityList = *list;
            periousActivityList = *list;
        } else if (list) {
            RC_LOGW("LRWebClientManager: the archive %s holds no list; ignored", kActivityArchive);
        }
    }
}

// ---- version --------------------------------------------------------------------

void LRWebClientManager::getLumoraVersionIsCheckNetWork(bool /*checkNetwork*/) {
    // The answer finds its way back by its address: receiveData() looks for this host and path in
    // the notification's name and calls OnVersionUpdate(). A change of the path here has to be
    // made there as well.
    hubGet(hosts().url(WebRole::Update, "/cgi-bin/get_update_info.fcgi?p_id=") +
           std::to_string(kProductID) + "&ver=" + currentVersion);
}

void LRWebClientManager::OnVersionUpdate(const std::string& text) {
    const auto values = model::keyValues(text);
    // An answer without a single key leaves nnewVersion and updateContent as they were.
    if (values.empty()) return;
    auto value = [&](const char* key) -> std::optional<std::string> {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
    // No "update_ver" is nil, which never equals the running version; the
    // empty text stands for it (a running version is never empty).
    nnewVersion = value("update_ver").value_or("");
    auto detail = value("wnd_detail");
    updateContent = (detail && !detail->empty())
                        ? *detail
                        : localized("ERROR_GET_UPDATE_VERSION", "已有新版本，请尽快升级！");
    // Plain text inequality, not an ordering: with "4.1.0" running, an answer of "4.0.9" is
    // reported just as "4.2.0" is. A missing update_type is read as "0".
    if (nnewVersion != currentVersion) {
        const int type = model::textIntValue(value("update_type").value_or("0"));
        if (auto d = delegate()) d->OnVersionUpdate(*updateContent, type);
    }
}

// ---- ISP ------------------------------------------------------------------------------

void LRWebClientManager::getNetWorkType() {
    hubGet(hosts().url(WebRole::Isp, "/cgi-bin/query_isp.fcgi"));
}

std::string LRWebClientManager::networkTypeString() const {
    return hall::networkTypeName(networkType);
}

// Three outcomes: a code in the text is stored; readable text without a code changes nothing;
// bytes that are not GB 18030 store type 0 and still count as an answer. The hook is called in all
// three, so in the second it hears the earlier type again.
void LRWebClientManager::OnIspAnswer(const std::string& body) {
    if (auto text = platform::toUtf8Strict(body, "GB18030")) {
        if (auto code = hall::ispCodeOf(*text)) {
            networkType = *code;
            isGetNerWorkType = true;
        } else {
            RC_LOGW("OnCheckNetWorkType: no \"isp_nu=\" in the answer");
        }
    } else {
        networkType = 0;
        isGetNerWorkType = true;
    }
    if (serviceHooks_.OnCheckNetWorkType) serviceHooks_.OnCheckNetWorkType(networkType);
}

// ---- activities -------------------------------------------------------------------------

void LRWebClientManager::getActivityList() {
    // Always asked: the activity pages ask each time they open and wait for
    // OnActivityList. (Tying it to the recommended rooms, as that request's
    // own skip does, left a fresh install's pages empty for good: the
    // recommended rooms arrive at launch, before any page opens.)
    hubGet(
        hosts().url(WebRole::Content, "/xml/client_event_" + std::to_string(kProductID) + ".json"));
}

// A failed request, undecodable text, unreadable JSON and a value that is no list all end with
// sorted empty. They share one path: the delegate hears false, and both lists and the archive stay
// untouched.
void LRWebClientManager::ActivityList(const std::optional<std::string>& text) {
    std::optional<nlohmann::json> sorted;
    if (text) {
        if (auto value = hall::jsonOf(*text, "ActivityList")) {
            sorted = hall::sortedActivities(*value);
            if (!sorted) RC_LOGW("ActivityList: the answer is not a list; taken as failed");
        }
    }
    if (!sorted) {
        if (auto d = delegate()) d->OnActivityList(false);
        return;
    }
    // The old list has to be moved aside before it is overwritten, as hasNewActivity() compares
    // the two. The archive is written before the delegate is told.
    periousActivityList = activityList;
    activityList = std::move(*sorted);
    if (serviceHooks_.recodeListAtDocuments)
        serviceHooks_.recodeListAtDocuments(activityList, kActivityArchive);
    if (auto d = delegate()) d->OnActivityList(true);
}

bool LRWebClientManager::hasNewActivity() const {
    std::optional<nlohmann::json> earlier;
    // A null value means no earlier list was ever stored; it is passed on as nullopt, not as a
    // JSON null.
    if (!periousActivityList.is_null()) earlier = periousActivityList;
    return hall::hasNewActivity(earlier, activityList);
}

// ---- recommended apps -------------------------------------------------------------------

void LRWebClientManager::getRecommentAppList() {
    hubGet(hosts().url(WebRole::Content, "/xml/iphone_recommend_app.xml"));
}

// The body is within the HTTP client's answer limit.
void LRWebClientManager::OnRecommentAppList(const std::string& body) {
    LRRecommentAppListParseItem parser(body);
    parser.parse();
    // Only a list with at least one app replaces the present one. The delegate is called either
    // way and gets whatever appList then holds.
    if (!parser.appList.empty()) {
        if (parser.appList.size() > hall::kMaxElements) {
            RC_LOGW("OnRecommentAppList: %zu apps; the rest dropped", parser.appList.size());
            parser.appList.resize(hall::kMaxElements);
        }
        appList = std::move(parser.appList);
    } else {
        RC_LOGW("OnRecommentAppList: no app in the answer; the list stays");
    }
    if (auto d = delegate()) d->OnRecommentAppList(appList);
}

void LRWebClientManager::sortRecommentAppList() {
    // The sort is stable, so apps the selector does not rank apart keep their present order.
    std::stable_sort(appList.begin(), appList.end(), [](const auto& a, const auto& b) {
        return a && b && a->sorAppListSelector(*b) == model::Ordering::Ascending;
    });
}

// ---- popular anchors ------------------------------------------------------------------------

void LRWebClientManager::getPopularityAnchorList() {
    hubGet(hosts().url(WebRole::Mobile, "/fcgi_bin/get_hot_anchors.fcgi?product=") +
           std::to_string(kProductID) + "&role=" + std::to_string(kAnchorRole));
}

void LRWebClientManager::reGetPopularityAnthorList() {
    // The timer can outlive the hub. It holds only a weak reference to the flag and tests it
    // before it touches this.
    std::weak_ptr<std::atomic<bool>> alive = alive_;
    loop_.addTimer(kRetryMs, [this, alive] {
        if (auto a = alive.lock(); a && a->load()) getPopularityAnchorList();
    });
}

void LRWebClientManager::OnPopularityAnchorList(const std::optional<std::string>& text) {
    // Without text the delegate is not told and the old list stays; the request is repeated after
    // kRetryMs. receiveErro() passes nullopt for a failed request, receiveData() for an answer
    // that is not GB 18030.
    if (!text) {
        reGetPopularityAnthorList();
        return;
    }
    // Emptied first, so an answer that is unreadable or no list clears the anchors of the previous
    // one.
    popularityAntorList = nlohmann::json::array();
    if (auto value = hall::jsonOf(*text, "OnPopularityAnchorList")) {
        if (value->is_array())
            popularityAntorList.swap(*value);
        else
            RC_LOGW("OnPopularityAnchorList: the answer is not a list; taken as empty");
    }
    // An empty list is asked for again and also reported, so the delegate may hear an empty list
    // several times before a filled one.
    if (popularityAntorList.empty()) reGetPopularityAnthorList();
    if (auto d = delegate()) d->OnPopularityAnchorList(popularityAntorList);
}

// ---- word file --------------------------------------------------------------------------------

void LRWebClientManager::getIllegalWordRXW() {
    hubGet(hosts().url(WebRole::WordFile, "/rx_interface/down_policy/Word_410.rxw"));
}

void LRWebClientManager::OnWordFile(const LRWebRequest& request) {
    // An error page or a damaged download must not replace a good list.
    const std::string& body = request.responseData();
    // The status and the content are judged before the save hook runs, so a rejected answer never
    // reaches the stored file. Without a wordFileReadable hook the status alone decides.
    if (request.responseStatusCode() != 200) {
        RC_LOGW("getIllegalWordRXW: status %ld; the word file stays", request.responseStatusCode());
        return;
    }
    if (serviceHooks_.wordFileReadable && !serviceHooks_.wordFileReadable(body)) {
        RC_LOGW("getIllegalWordRXW: %zu bytes that are no word file; the word file stays",
                body.size());
        return;
    }
    // A missing save hook is logged like a failed save.
    if (!serviceHooks_.saveFileAtDocmuent || !serviceHooks_.saveFileAtDocmuent(body, kWordFile))
        RC_LOGW("getIllegalWordRXW: the word file could not be saved");
}

void LRWebClientManager::moveIllegalWordRxw() {
    if (serviceHooks_.moveResourceToDocuments)
        serviceHooks_.moveResourceToDocuments("Word_410", "rxw", kWordFile);
}

// ---- web recharge -----------------------------------------------------------------------------

HttpRequest LRWebClientManager::getRechargeWUXIAN(const RechargeProduct& product) const {
    // Only builds the request; sending it is up to the caller.
    HttpRequest req;
    req.method = "POST";
    req.url = hosts().url(WebRole::Recharge, "/wireless.php");
    auto user = currentUserItem();
    // These values stand when nobody is logged in: user and hall 0 with an empty name. A user who
    // is in no room keeps hall "0" too.
    std::string hallid = "0";
    int64_t userID = 0;
    std::string name, idText = "0";
    if (user) {
        if (auto room = user->currentRoomItem.get()) hallid = room->idString();
        userID = user->ID.get();
        name = user->name().value_or("");
        idText = user->idString();
    }
    // The digest runs over the decimal user ID, the key and the name, in that order and without
    // separators. The name goes in raw, while the body below carries it escaped; hashing the
    // escaped form would change the sign for any name that needs escapes.
    const std::string sign = model::MD5(std::to_string(userID) + serviceHooks_.rechargeKey + name);
    // Integer division drops the remainder: a proJPoint of "1050" gives u=10.
    const std::string u = std::to_string(model::textIntValue(product.proJPoint) / 100);
    const std::string money = std::to_string(model::textIntValue(product.proMoney));
    // Each value escaped as a form value, so a name with "&" or "=" stays
    // one value.
    req.body = "u=" + u + "&username=" + escapeFormValue(name) +
               "&userid=" + escapeFormValue(idText) + "&money=" + money +
               "&platform=ios&pid=" + std::to_string(kProductID) +
               "&hallid=" + escapeFormValue(hallid) + "&sign=" + sign;
    req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return req;
}

}  // namespace services::web
