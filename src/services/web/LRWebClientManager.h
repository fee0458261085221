// The HTTP request hub: the one object through which the managers talk to
// the service's web interfaces, and the holder of the state they share (the
// logged-in user, the version, the launch and termination work, log-out).
//
// The request pattern: a caller names the observer of its request (the
// hub's httpDelegate, set right before the call, or passed to request()),
// hands over a URL and, for a POST, form values; the answer arrives on the
// main loop as receiveData() with the notification named by the URL, a
// failure as receiveErro() with that name followed by "Error". A request
// equal to one in flight (same URL, and equal or missing form values) is
// dropped. Without a usable network nothing is sent and nothing reported.
//
// Threads: the request operations, cancel*() and the httpDelegate accessors
// may be called from any thread; everything else, and every callback, runs on
// the main loop (the loop given at construction). requestList is only touched
// under requestListLock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/items/XmlElement.h"
#include "platform/foundation/Mutex.h"
#include "services/web/HttpClient.h"
#include "services/web/LRWebClientDelegate.h"
#include "services/web/LRWebClientServiceHooks.h"
#include "services/web/LRWebDefaults.h"
#include "services/web/LRWebRequest.h"
#include "services/web/WebHosts.h"

namespace platform {
class NotificationCenter;
class RunLoop;
class Settings;
}  // namespace platform

// The logged-in user with the current room and the hall's lists, and the
// cellular traffic counters: model items, built with the data model; the hub
// only holds them.
class LRCurrentUserItem;
class LRFlowNumItem;
class LRRecommentAppItem;

namespace services::web {

// What the hub asks of the managers and utilities around it. Each hook may
// be left empty: it is then skipped (logged once at debug level).
struct LRWebClientCollaborators {
    // The utility singleton's reachability test (examineNetWorkStatus).
    std::function<bool()> networkUsable;
    // Launch work.
    std::function<void()> loadLocalizedString;
    std::function<void()> addTransactionObserver;  // the purchase manager
    std::function<bool()> appHasLaunchedBefore;    // getAppIsFirstLanuch
    // setAppIsFirstLanuch and the first-launch settings (save the login,
    // no unread tip, sound and message tips on cellular, video kept on).
    std::function<void()> applyFirstLaunchSettings;
    std::function<void()> promotionSetup;  // the statistics reporter's setup
    std::function<void(int)> setUserSwitchAudioIndex;
    std::function<void()> sendSetuptime;
    std::function<void()> deleteFileAtTemporary;
    std::function<void(const std::string& key, int policy, const std::string& channel,
                       const std::string& version)>
        startAnalytics;
    // Termination work.
    std::function<void(bool sync)> sendPromotion;
    std::function<void()> closePlayer;  // the media bridge
    // Log-out.
    std::function<void()> accountLogOut;                              // the account bridge
    std::function<void(const std::string& userName)> forgetPassword;  // the credential store
    // Removes the saved account of that user name and stores the rest; the
    // entry's "tolvi" flag when it existed, nothing when it did not.
    std::function<std::optional<bool>(const std::string& userName)> removeSavedAccount;
    // The version check of the app services (getLumoraVersionIsCheckNetWork).
    std::function<void()> versionCheck;
    // The parent and child channel ids of the settings (either may be empty).
    std::function<std::pair<std::string, std::string>()> channelIds;
    // Cancels every queued picture download (the picture queue).
    std::function<void()> cancelPictureDownloads;
    // At creation: the archived traffic counters brought to today and this
    // month, or a new item when none is stored.
    std::function<std::shared_ptr<LRFlowNumItem>()> localFlowNumItem;
};

struct LRWebClientConfig {
    WebHosts hosts;
    int64_t requestTimeoutMs = 10000;
    // Largest answer body of any request (the HTTP client's limit).
    int64_t maxAnswerBytes = keys::kMaxAnswerBytesDefault;
    std::string analyticsKey;
    std::string currentVersion = "3.0.911.0";  // the bundle's short version
    // Folder of the resources "gb.txt" and "big5.txt"; empty: none.
    std::string resourceDir;

    static LRWebClientConfig fromSettings(const platform::Settings& settings);
};

// One cookie of a request.
struct HttpCookie {
    std::string name;
    std::string value;
};

class LRWebClientManager {
  public:
    using RequestHandle = uint64_t;  // 0: nothing was started

    LRWebClientManager(platform::RunLoop& mainLoop, LRWebClientConfig config,
                       std::shared_ptr<LRWebDefaults> defaults,
                       LRWebClientCollaborators collaborators = {},
                       std::shared_ptr<CookieJar> cookies = {},
                       platform::NotificationCenter* center = nullptr);
    ~LRWebClientManager();
    LRWebClientManager(const LRWebClientManager&) = delete;
    LRWebClientManager& operator=(const LRWebClientManager&) = delete;

    // The process's hub on RunLoop::main(), the process settings, user
    // defaults and notification centre, and the utility object's hooks; made on
    // first use. The other managers add their hooks at launch.
    static LRWebClientManager& defaultWebClient();
    // Makes hub the process's hub, ahead of the first defaultWebClient(); it
    // must then live as long as the process. False (logged) once the process
    // had its hub.
    static bool setDefaultWebClient(LRWebClientManager* hub);

    // ---- the request pattern ---------------------------------------------
    // GET without form values, POST with them (also with none at all).
    void API(const std::string& url, const std::optional<FormValues>& parameters);
    void API(const std::string& url, const std::optional<FormValues>& parameters,
             const std::string& method);
    // With one cookie as the request's only cookie.
    void API(const std::string& url, const std::optional<FormValues>& parameters,
             const HttpCookie& httpCookie);
    // The caller has escaped the URL itself (the name search in GB 18030).
    void NEWAPI(const std::string& url, const std::optional<FormValues>& parameters);

    struct RequestOptions {
        std::optional<std::string> method;  // default: GET without form values, else POST
        std::optional<std::string> cookie;
        bool escaped = false;   // the URL is already escaped (NEWAPI)
        int64_t timeoutMs = 0;  // 0: the configured time-out
    };
    // The same with the observer named per call (safe from any thread);
    // the operations above call it with httpDelegate.
    RequestHandle request(const std::string& url, const std::optional<FormValues>& parameters,
                          const std::weak_ptr<LRWebClientHTTPDelegate>& observer,
                          const RequestOptions& options);
    RequestHandle request(const std::string& url, const std::optional<FormValues>& parameters,
                          const std::weak_ptr<LRWebClientHTTPDelegate>& observer) {
        return request(url, parameters, observer, RequestOptions{});
    }

    // A request withdrawn here is never reported. Any thread.
    bool cancelRequest(RequestHandle handle);
    // Every request of that observer (a manager resetting at log-out).
    size_t cancelRequestsOf(const LRWebClientHTTPDelegate* observer);
    size_t cancelAllRequests();

    // Direct exchanges that bypass the notifications (answers on a queue of
    // the caller's, or blocking): the client the hub uses.
    HttpClient& httpClient() { return *http_; }
    const std::shared_ptr<CookieJar>& cookieJar() const { return http_->cookieJar(); }

    // ---- requestList ------------------------------------------------------
    void removeRequest(const std::shared_ptr<LRWebRequest>& request);
    bool isRequestingWithRequest(const LRWebRequest& request);
    size_t requestCount() const;
    // Empties the list (the other web services do so on every answer).
    void removeAllRequests();

    // Completion and failure, on the main loop.
    void requestFinished(const std::shared_ptr<LRWebRequest>& request);
    void requestFailed(const std::shared_ptr<LRWebRequest>& request);
    void failHandle(const std::shared_ptr<LRWebError>& error,
                    const std::shared_ptr<LRWebRequest>& request);

    // ---- launch, termination, log-out, device token -------------------------
    void didFinishLaunching();
    void applicationWillTerminate();
    void logOutLumora();
    void logOutCurrentUser();
    bool getUserIsLogOut() const;
    void clearData();
    void saveDeviceToken(const std::optional<std::string>& token);
    std::optional<std::string> getDeviceToken();
    void receiveRemoteNotification(const nlohmann::json& payload);
    void OnStoreRoomListRefresh();
    void OnRecentRoomListRefresh();
    std::string getChannelId() const;
    std::string channelId() const { return getChannelId(); }
    bool isNewVersionWithLocal();

    // ---- hall and room lists (LRWebClientHall.cpp) ---------------------------
    // Any thread: the request goes out from the main loop.
    void getRoomThemeList();
    void getRoomThemeListPart2();
    void getRoomListRecommendWithTID(const std::string& ids);
    void getRoomListWithTID(const std::string& themeID);
    void getroomDynamicInfoList(const std::string& themeID);
    void searchRoomListAccordeID(int64_t roomID);
    void searchRoomListAccordeName(const std::string& name);
    void getRoomIPWithRoomID(int64_t roomID);  // any thread
    void getRoomIPWithRoomIDPart2(int64_t roomID);
    bool loginRoomWithID(int64_t roomID);
    void getMediaRecommentList(int64_t roomID);
    void getRoomTopCountList(int count);
    void getRecommentRoomList();
    void getRoomInfo(int64_t roomID);
    void getAvsAdressWithRoomID(int64_t roomID);
    void reGetRoomThemeList();
    // The "guess" rooms of the room last asked for (main loop).
    RoomItemList mediaRecommentList() const { return mediaRecommentList_; }

    // The answer dispatch of the hub's own services (main loop).
    void receiveData(const LRWebNotification& notification);
    void receiveErro(const LRWebNotification& notification);

    // ---- app services (LRWebClientApps.cpp) ---------------------------------
    void getLumoraVersionIsCheckNetWork(bool checkNetwork);
    bool hasNewVersion() const { return currentVersion != nnewVersion; }
    void getNetWorkType();
    std::string networkTypeString() const;
    void getActivityList();
    bool hasNewActivity() const;
    void newActivityIsRead() { periousActivityList = activityList; }
    void getRecommentAppList();
    void sortRecommentAppList();
    void getPopularityAnchorList();
    void reGetPopularityAnthorList();
    void getIllegalWordRXW();
    void moveIllegalWordRxw();
    // The web recharge page's request (built, not sent).
    struct RechargeProduct {
        std::string proJPoint;
        std::string proMoney;
    };
    HttpRequest getRechargeWUXIAN(const RechargeProduct& product) const;

    void OnVersionUpdate(const std::string& text);
    void ActivityList(const std::optional<std::string>& text);
    void OnRecommentAppList(const std::string& body);
    void OnPopularityAnchorList(const std::optional<std::string>& text);

    // The hooks of these services; setting them restores the activity list
    // from its archive.
    void setServiceHooks(LRWebClientServiceHooks hooks);
    LRWebClientServiceHooks& serviceHooks() { return serviceHooks_; }

    // ---- shared state -------------------------------------------------------
    std::shared_ptr<LRWebClientDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<LRWebClientDelegate>& d) { delegate_ = d; }
    std::shared_ptr<LRWebClientHTTPDelegate> httpDelegate() const;
    void setHttpDelegate(const std::weak_ptr<LRWebClientHTTPDelegate>& d);

    std::shared_ptr<LRCurrentUserItem> currentUserItem() const;
    void setCurrentUserItem(std::shared_ptr<LRCurrentUserItem> item);
    std::shared_ptr<LRFlowNumItem> flowNumItem() const { return flowNumItem_; }
    void setFlowNumItem(std::shared_ptr<LRFlowNumItem> item) { flowNumItem_ = std::move(item); }

    int32_t networkType = 0;
    std::string currentVersion;
    std::string nnewVersion;
    std::optional<std::string> updateContent;
    std::string upgradeAddress;
    bool isEnterBackground = false;
    bool isFirstLanuch = false;
    bool isGetNerWorkType = false;
    // The lists of the app services: activities as dictionaries, the list
    // before the last download, the popular anchors and the recommended apps.
    // null stands for nil (nothing downloaded or restored).
    nlohmann::json activityList;
    nlohmann::json periousActivityList;
    nlohmann::json popularityAntorList;
    std::vector<std::shared_ptr<LRRecommentAppItem>> appList;
    // The simplified and traditional characters at the same positions; the
    // conversions read them under localLock.
    platform::Mutex& localLock() { return localLock_; }
    std::string string_GB GUARDED_BY(localLock_);
    std::string string_BIG5 GUARDED_BY(localLock_);

    const WebHosts& hosts() const { return config_.hosts; }
    const LRWebClientConfig& config() const { return config_; }
    platform::RunLoop& mainLoop() const { return loop_; }
    LRWebDefaults& defaults() const { return *defaults_; }
    LRWebClientCollaborators& collaborators() { return collaborators_; }

    platform::NotificationCenter& notificationCenter() const { return center_; }

  private:
    // The product id every hall and app request names, and the wait before a
    // failed list is asked again.
    static constexpr int kProductID = 19;
    static constexpr int64_t kRetryMs = 5000;
    // The room-list answers (LRWebClientHall.cpp).
    void getNewTLSInfoResulta(const LRWebNotification& notification);
    void getNewTLSInfoResultaFail(const LRWebNotification& notification);
    void RoomTopCountList(const model::XmlElementList& halls);
    void searchRoomWithIDResult(const model::XmlElementList* halls);
    void searchRoomWithNameResult(const model::XmlElementList* halls);
    void OnNEWSearchRoomIP(const nlohmann::json& address);
    void MediaRecomentRoomList(const model::XmlElementList& halls);
    void RecommentRoomList(const std::optional<std::string>& text);
    void OnGetRoomInfo(const std::optional<std::string>& body);
    void OnIspAnswer(const std::string& body);
    void OnWordFile(const LRWebRequest& request);
    // A GET of the hub's own services with the hub as observer.
    void hubGet(const std::string& url, bool escaped = false);
    std::string listUrl(const std::string& keyAndValue) const;
    std::string localized(const std::string& key, const std::string& defaultText) const;
    std::shared_ptr<LRWebClientHTTPDelegate> makeSelfObserver();
    // Runs the task on the main loop unless the hub is gone.
    void postToMain(std::function<void()> task);

    void deliverAnswer(const std::shared_ptr<LRWebRequest>& request);
    void withdraw(const std::shared_ptr<LRWebRequest>& request);

    platform::RunLoop& loop_;
    platform::NotificationCenter& center_;
    LRWebClientConfig config_;
    std::shared_ptr<LRWebDefaults> defaults_;
    LRWebClientCollaborators collaborators_;
    std::unique_ptr<HttpClient> http_;
    // Revoked at destruction: answers still queued for the loop do nothing.
    std::shared_ptr<std::atomic<bool>> alive_;

    std::weak_ptr<LRWebClientDelegate> delegate_;
    mutable platform::Mutex httpDelegateLock_;
    std::weak_ptr<LRWebClientHTTPDelegate> httpDelegate_ GUARDED_BY(httpDelegateLock_);
    mutable platform::Mutex userLock_;
    std::shared_ptr<LRCurrentUserItem> currentUserItem_ GUARDED_BY(userLock_);
    std::shared_ptr<LRFlowNumItem> flowNumItem_;

    mutable platform::Mutex requestListLock_;
    std::vector<std::shared_ptr<LRWebRequest>> requestList_ GUARDED_BY(requestListLock_);
    std::atomic<uint64_t> nextRequest_{1};
    platform::Mutex localLock_;

    LRWebClientServiceHooks serviceHooks_;
    // The hub's own observer of its services' requests.
    std::shared_ptr<LRWebClientHTTPDelegate> selfObserver_;
    RoomItemList mediaRecommentList_;
};

}  // namespace services::web
