/*
 * Keeps the list of requests in flight, turns each completion into a notification, and runs the
 * launch, termination and log-out sequences through optional hooks. request() appends an entry to
 * requestList_ and starts a transfer; the completion runs on the loop and ends in
 * requestFinished() or requestFailed(), which post under the caller's URL text and then withdraw
 * the observer's registrations. requestListLock_ guards the list and the entries' registrations
 * and is released before a post, a transfer cancel or an observer removal. Cancelling flags the
 * entry first, so a completion that is already queued returns without reporting. The version,
 * log-out flag, login name and device token are kept in defaults_.
 */
#include "services/web/LRWebClientManager.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "crypto/CryptoSettingKeys.h"
#include "model/items/JsonValues.h"
#include "model/text/CharacterLists.h"
#include "model/text/TextSettingKeys.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/InstalledDefault.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "services/web/LRWebClientUtilityHooks.h"
#include "services/web/WebSettingKeys.h"

namespace services::web {

namespace {
constexpr const char* kIsLogOut = "isLogOut";
constexpr const char* kToken = "token";
constexpr const char* kLocalVersion = "userDefaultsLocalVersion";
// Whatever the key text suggests, logOutCurrentUser() uses the value stored here as a user name.
constexpr const char* kSavedLoginName = "UDID";

// A file that cannot be opened and an empty file both give an empty text, so a caller cannot tell
// them apart. Binary mode keeps the bytes unchanged.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The integer value of a JSON entry: a number, or the leading digits of a text.
int64_t integerValue(const nlohmann::json& v) {
    // Tested ahead of is_number(), which is true for integers too, so the next branch only sees
    // floating-point values.
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number()) return model::json::int64Value(v);  // saturated: any double
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    // atoll stops at the first character that does not fit: "1abc" gives 1, "abc" gives 0.
    if (v.is_string()) return std::atoll(v.get<std::string>().c_str());
    return 0;
}
}  // namespace

// currentVersion is not read from the settings; it keeps the default of its member declaration.
LRWebClientConfig LRWebClientConfig::fromSettings(const platform::Settings& settings) {
    LRWebClientConfig c;
    c.hosts = WebHosts(settings);
    c.requestTimeoutMs = settings.getInt(keys::kRequestTimeoutMs, keys::kRequestTimeoutMsDefault);
    c.maxAnswerBytes = settings.getInt(keys::kMaxAnswerBytes, keys::kMaxAnswerBytesDefault);
    // The constructor casts this limit to size_t, where -1 would turn into the largest possible
    // size, so zero and negative values are replaced first.
    if (c.maxAnswerBytes <= 0) c.maxAnswerBytes = keys::kMaxAnswerBytesDefault;
    c.analyticsKey = settings.getString(keys::kAnalyticsKey, keys::kAnalyticsKeyDefault);
    // The character lists are the text services' own.
    c.resourceDir = settings.getString(model::text_settings::kCharacterListDir,
                                       model::text_settings::kCharacterListDirDefault);
    // The constructor skips loading the character tables only if this fallback is empty as well.
    if (c.resourceDir.empty()) c.resourceDir = model::CharacterLists::builtDir();
    return c;
}

// http_ is built from config_, not from the moved-out parameter, so config_ must stay declared
// before http_. Null defaults are replaced by a MemoryWebDefaults, a null center by the default
// centre; a center passed in is held by reference and must outlive the hub.
LRWebClientManager::LRWebClientManager(platform::RunLoop& mainLoop, LRWebClientConfig config,
                                       std::shared_ptr<LRWebDefaults> defaults,
                                       LRWebClientCollaborators collaborators,
                                       std::shared_ptr<CookieJar> cookies,
                                       platform::NotificationCenter* center)
    : loop_(mainLoop),
      center_(center ? *center : platform::NotificationCenter::defaultCenter()),
      config_(std::move(config)),
      defaults_(defaults ? std::move(defaults) : std::make_shared<MemoryWebDefaults>()),
      collaborators_(std::move(collaborators)),
      http_(std::make_unique<HttpClient>(mainLoop, std::move(cookies),
                                         size_t(config_.maxAnswerBytes))),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
    selfObserver_ = makeSelfObserver();
    if (!config_.analyticsKey.empty()) platform::registerSecret(config_.analyticsKey);
    currentVersion = config_.currentVersion;
    // Starting out equal keeps hasNewVersion() false until something changes one of the two.
    nnewVersion = currentVersion;
    // Needs currentVersion and defaults_ in place. The call also stores the version, so the flag
    // is true just once per version change: with nothing stored it is true, at the next start with
    // the same stored version it is false.
    isFirstLanuch = isNewVersionWithLocal();
    if (collaborators_.localFlowNumItem) flowNumItem_ = collaborators_.localFlowNumItem();
    if (!config_.resourceDir.empty()) {
        platform::MutexLock lock(localLock_);
        string_GB = readText(config_.resourceDir + "/gb.txt");
        string_BIG5 = readText(config_.resourceDir + "/big5.txt");
        // One empty table is enough for the warning; construction goes on with whatever was read.
        if (string_GB.empty() || string_BIG5.empty())
            RC_LOGW("LRWebClientManager: no character tables in %s", config_.resourceDir.c_str());
    }
}

// The order matters. Clearing alive_ makes queued completions return before they touch the hub,
// and the cancelling needs http_ to exist still, so the client goes last.
LRWebClientManager::~LRWebClientManager() {
    alive_->store(false);
    cancelAllRequests();
    http_.reset();
}

namespace {
// Built on first use, so static initialisers elsewhere can reach it in any order; leaving it
// allocated keeps it usable during process exit.
platform::InstalledDefault<LRWebClientManager*>& installedHub() {
    static auto* slot = new platform::InstalledDefault<LRWebClientManager*>();  // never freed
    return *slot;
}
}  // namespace

bool LRWebClientManager::setDefaultWebClient(LRWebClientManager* hub) {
    return installedHub().install(hub, "LRWebClientManager");
}

// The static's initialiser runs once even if several threads make the first call together. An
// installed null pointer is ignored and a hub is built as if none had been installed. The hub made
// here is never deleted, so its destructor does not run at exit.
LRWebClientManager& LRWebClientManager::defaultWebClient() {
    static LRWebClientManager* hub = []() -> LRWebClientManager* {
        if (auto installed = installedHub().take(); installed && *installed) return *installed;
        LRWebClientCollaborators hooks;
        installUtilityHooks(hooks, LRUitily::defaultUitily());
        installPlatformHooks(hooks);
        auto* made = new LRWebClientManager(
            platform::RunLoop::main(),
            LRWebClientConfig::fromSettings(platform::Settings::instance()),
            std::make_shared<PlatformWebDefaults>(platform::UserDefaults::standardUserDefaults()),
            std::move(hooks));
        LRWebClientServiceHooks services;
        installServiceUtilityHooks(
            services, LRUitily::defaultUitily(),
            platform::Settings::instance().getString(crypto::keys::kSharedKey));
        made->setServiceHooks(std::move(services));
        return made;
    }();
    return *hub;
}

// ---- the request pattern -----------------------------------------------------

void LRWebClientManager::API(const std::string& url, const std::optional<FormValues>& parameters) {
    // The observer is read at the moment of the call, so a later setHttpDelegate() does not
    // redirect a request already started.
    request(url, parameters, httpDelegate(), RequestOptions{});
}

void LRWebClientManager::API(const std::string& url, const std::optional<FormValues>& parameters,
                             const std::string& method) {
    RequestOptions o;
    o.method = method;
    request(url, parameters, httpDelegate(), o);
}

void LRWebClientManager::API(const std::string& url, const std::optional<FormValues>& parameters,
                             const HttpCookie& httpCookie) {
    RequestOptions o;
    // The pair is joined as it stands: name "a" and value "7" are sent as "a=7".
    o.cookie = httpCookie.name + "=" + httpCookie.value;
    request(url, parameters, httpDelegate(), o);
}

void LRWebClientManager::NEWAPI(const std::string& url,
                                const std::optional<FormValues>& parameters) {
    RequestOptions o;
    o.escaped = true;
    request(url, parameters, httpDelegate(), o);
}

LRWebClientManager::RequestHandle LRWebClientManager::request(
    const std::string& url, const std::optional<FormValues>& parameters,
    const std::weak_ptr<LRWebClientHTTPDelegate>& observer, const RequestOptions& options) {
    // Without a usable network nothing goes out and nobody hears anything.
    if (collaborators_.networkUsable && !collaborators_.networkUsable()) return 0;

    auto req = std::make_shared<LRWebRequest>();
    // Ids start at 1, which leaves 0 free for "nothing was started".
    req->id = nextRequest_.fetch_add(1);
    req->callerUrl = url;
    // Two texts are kept: url is what is sent and compared for duplicates, callerUrl is the name
    // the notifications are posted under.
    req->url = options.escaped ? url : escapeUrl(url);
    req->method = options.method ? *options.method : (parameters ? "POST" : "GET");
    req->form = parameters;
    req->cookie = options.cookie;
    req->observer = observer;

    {
        // The duplicate test and the append under one hold of the lock, so
        // two threads cannot both start the same request.
        platform::MutexLock lock(requestListLock_);
        for (const auto& other : requestList_) {
            if (other->url != req->url) continue;
            // A missing form on either side matches any form. With a form-less request in flight,
            // the same URL with a=1 is dropped; with a=1 in flight, a=2 goes through. Method,
            // cookie and observer are not compared, and the observer of a dropped request is not
            // registered.
            if (!other->form || !req->form || *other->form == *req->form) {
                RC_LOGI("=========是相同的请求---==========url:%s", redactUrl(req->url).c_str());
                return 0;
            }
        }
        // The observer hears the answer under the caller's text, the
        // failure under that text followed by "Error"; one registration per
        // request.
        if (auto o = observer.lock()) {
            // The callbacks hold the observer weakly, so they do not keep it alive, and one that
            // is gone when the answer arrives is skipped.
            std::weak_ptr<LRWebClientHTTPDelegate> weak = o;
            std::shared_ptr<const void> life = o;
            req->registrations.push_back(
                center_.addObserver(life, url, [weak](const platform::Notification& n) {
                    if (auto target = weak.lock()) target->receiveData(LRWebNotification::from(n));
                }));
            req->registrations.push_back(
                center_.addObserver(life, url + "Error", [weak](const platform::Notification& n) {
                    if (auto target = weak.lock()) target->receiveErro(LRWebNotification::from(n));
                }));
        }
        // Appended even when there is no live observer: the request still goes out and still
        // blocks duplicates.
        requestList_.push_back(req);
    }

    HttpRequest http;
    http.method = req->method;
    http.url = req->url;
    // With an explicit "GET" the form values are not sent; they then count only in the duplicate
    // test.
    if (req->form && req->method != "GET") http.body = formBody(*req->form);
    if (req->form && req->method != "GET")
        http.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    http.cookie = req->cookie;
    http.timeoutMs = options.timeoutMs > 0 ? options.timeoutMs : config_.requestTimeoutMs;

    // A weak reference is enough, because a destroyed flag and a false one both mean that the hub
    // must not be touched.
    std::weak_ptr<std::atomic<bool>> alive = alive_;
    // The completion keeps the request: emptying requestList only ends the
    // duplicate test, the answer still arrives.
    auto done = [this, alive, r = req](HttpResponse response) {
        auto a = alive.lock();
        // alive is tested before anything else since this may already be destroyed; r is owned by
        // the completion, so its own flag can still be read.
        if (!a || !a->load() || r->cancelled.load()) return;
        r->response = std::move(response);
        if (r->response.ok())
            requestFinished(r);
        else
            requestFailed(r);
    };
    // The transfer id is set before the completion can run: it runs on the
    // loop, later.
    {
        // The cancel operations read transfer under this same lock. start() runs with the lock
        // held, so it must not call the completion directly: that would reach removeRequest() and
        // ask for the lock again.
        platform::MutexLock lock(requestListLock_);
        req->transfer = http_->start(std::move(http), std::move(done));
    }
    return req->id;
}

// False means the handle is not in the list: it was 0, has finished, was cancelled before, or was
// dropped by removeAllRequests(), in which case its answer still arrives. Of several threads
// cancelling one handle, only the one that erases the entry gets true.
bool LRWebClientManager::cancelRequest(RequestHandle handle) {
    HttpClient::RequestId transfer = 0;
    std::shared_ptr<LRWebRequest> found;
    {
        platform::MutexLock lock(requestListLock_);
        auto it = std::find_if(requestList_.begin(), requestList_.end(),
                               [&](const auto& r) { return r->id == handle; });
        if (it == requestList_.end()) return false;
        transfer = (*it)->transfer;
        (*it)->cancelled.store(true);
        // Copied before the erase, which would otherwise release the list's reference while
        // withdraw() still needs the request.
        found = *it;
        requestList_.erase(it);
    }
    http_->cancel(transfer);
    withdraw(found);
    return true;
}

size_t LRWebClientManager::cancelRequestsOf(const LRWebClientHTTPDelegate* observer) {
    std::vector<std::pair<HttpClient::RequestId, std::shared_ptr<LRWebRequest>>> gone;
    {
        platform::MutexLock lock(requestListLock_);
        // Partitioned rather than removed, because std::remove_if would leave unspecified pointers
        // behind the kept part. For entries A, B, A and observer A the list becomes B, A, A with
        // keep at the first A, and 2 is returned. An expired observer compares as null, so passing
        // null cancels the requests whose observer is gone or was never given.
        auto keep = std::stable_partition(
            requestList_.begin(), requestList_.end(),
            [&](const auto& r) { return r->observer.lock().get() != observer; });
        for (auto it = keep; it != requestList_.end(); ++it) {
            (*it)->cancelled.store(true);
            gone.emplace_back((*it)->transfer, *it);
        }
        requestList_.erase(keep, requestList_.end());
    }
    // Done after the lock is released, as withdraw() takes requestListLock_ itself.
    for (auto& [id, r] : gone) {
        http_->cancel(id);
        withdraw(r);
    }
    return gone.size();
}

size_t LRWebClientManager::cancelAllRequests() {
    std::vector<std::pair<HttpClient::RequestId, std::shared_ptr<LRWebRequest>>> gone;
    {
        platform::MutexLock lock(requestListLock_);
        for (const auto& r : requestList_) {
            r->cancelled.store(true);
            gone.emplace_back(r->transfer, r);
        }
        // Unlike in removeAllRequests(), each entry was flagged and copied to gone first, so its
        // transfer can be cancelled and its observer withdrawn below.
        requestList_.clear();
    }
    for (auto& [id, r] : gone) {
        http_->cancel(id);
        withdraw(r);
    }
    return gone.size();
}

// ---- requestList ---------------------------------------------------------------

void LRWebClientManager::removeRequest(const std::shared_ptr<LRWebRequest>& request) {
    // Compares pointers, not URLs, so another request for the same address stays. A request no
    // longer listed, for example after removeAllRequests(), changes nothing.
    platform::MutexLock lock(requestListLock_);
    requestList_.erase(std::remove(requestList_.begin(), requestList_.end(), request),
                       requestList_.end());
}

// request.url must be in the sent, escaped form, since that is what the entries hold. A request
// already in the list matches itself. The result can be outdated once the lock is released, which
// is why request() makes its own test together with the append.
bool LRWebClientManager::isRequestingWithRequest(const LRWebRequest& request) {
    platform::MutexLock lock(requestListLock_);
    for (const auto& other : requestList_) {
        if (other->url != request.url) continue;
        if (!other->form || !request.form || *other->form == *request.form) {
            RC_LOGI("=========是相同的请求---==========url:%s", redactUrl(request.url).c_str());
            return true;
        }
    }
    return false;
}

size_t LRWebClientManager::requestCount() const {
    platform::MutexLock lock(requestListLock_);
    return requestList_.size();
}

// Cancels no transfer and withdraws no observer; each completion still does its work later. Until
// then the cancel operations cannot find these requests.
void LRWebClientManager::removeAllRequests() {
    platform::MutexLock lock(requestListLock_);
    requestList_.clear();
}

// The entry leaves the list only after the post, so an equal request started from within
// receiveData() is dropped as a duplicate. requestFailed() removes it first, which lets an
// observer retry from within receiveErro().
void LRWebClientManager::requestFinished(const std::shared_ptr<LRWebRequest>& request) {
    RC_CHECK_MAIN_THREAD();
    deliverAnswer(request);
    removeRequest(request);
}

void LRWebClientManager::deliverAnswer(const std::shared_ptr<LRWebRequest>& request) {
    RC_LOGD("LRWebClientManager: %ld for %s", request->response.status,
            redactUrl(request->url).c_str());
    // Under the text the observer registered: the caller's, whatever
    // escapes the sent URL took (resolving them again would miss a search
    // name the hub itself escaped).
    center_.post(request->callerUrl, std::any(request));
    // Has to follow the post, or the observer would be gone before its answer is delivered.
    withdraw(request);
}

void LRWebClientManager::withdraw(const std::shared_ptr<LRWebRequest>& request) {
    std::vector<uint64_t> ids;
    {
        platform::MutexLock lock(requestListLock_);
        // The swap hands the ids to one caller only; a second withdraw() of the same request finds
        // an empty list and does nothing.
        ids.swap(request->registrations);
    }
    for (auto id : ids) center_.removeObserver(id);
}

LRWebNotification LRWebNotification::from(const platform::Notification& n) {
    LRWebNotification out;
    out.name = n.name;
    // The pointer form of any_cast gives null for another type instead of throwing. An answer
    // therefore fills request and leaves error empty; a failure fills error, and the request is
    // then reached through error->request.
    if (auto r = std::any_cast<std::shared_ptr<LRWebRequest>>(&n.object)) out.request = *r;
    if (auto e = std::any_cast<std::shared_ptr<LRWebError>>(&n.object)) out.error = *e;
    return out;
}

void LRWebClientManager::requestFailed(const std::shared_ptr<LRWebRequest>& request) {
    RC_CHECK_MAIN_THREAD();
    removeRequest(request);
    auto error = std::make_shared<LRWebError>();
    error->code = request->response.error;
    error->text = request->response.errorText;
    error->request = request;
    failHandle(error, request);
}

void LRWebClientManager::failHandle(const std::shared_ptr<LRWebError>& error,
                                    const std::shared_ptr<LRWebRequest>& request) {
    RC_CHECK_MAIN_THREAD();
    RC_LOGI("LRWebClientManager: %s failed: %s", redactUrl(request->url).c_str(),
            errorName(error->code));
    // The suffix must match the one used for the registration in request(), otherwise the failure
    // finds no observer.
    center_.post(request->callerUrl + "Error", std::any(error));
    withdraw(request);
}

// ---- launch, termination, log-out -------------------------------------------------

void LRWebClientManager::didFinishLaunching() {
    RC_CHECK_MAIN_THREAD();
    auto& c = collaborators_;
    if (c.loadLocalizedString) c.loadLocalizedString();
    if (c.addTransactionObserver) c.addTransactionObserver();
    // Without this hook the launch is treated as not the first, and both first-launch hooks are
    // skipped.
    if (c.appHasLaunchedBefore && !c.appHasLaunchedBefore()) {
        if (c.applyFirstLaunchSettings) c.applyFirstLaunchSettings();
        if (c.promotionSetup) c.promotionSetup();
    }
    defaults_->setString(kLocalVersion, currentVersion);
    defaults_->synchronize();
    if (c.setUserSwitchAudioIndex) c.setUserSwitchAudioIndex(1);
    if (c.sendSetuptime) c.sendSetuptime();
    if (c.deleteFileAtTemporary) c.deleteFileAtTemporary();
    if (c.startAnalytics) c.startAnalytics(config_.analyticsKey, 1, getChannelId(), currentVersion);
}

void LRWebClientManager::applicationWillTerminate() {
    RC_CHECK_MAIN_THREAD();
    auto& c = collaborators_;
    // Called ahead of the log-out, while currentUserItem() can still return the user.
    if (c.sendPromotion) c.sendPromotion(true);
    logOutLumora();
    if (c.closePlayer) c.closePlayer();
    if (c.deleteFileAtTemporary) c.deleteFileAtTemporary();
}

// Ends the session only: unlike logOutCurrentUser(), it leaves the log-out flag, the password and
// the saved account alone.
void LRWebClientManager::logOutLumora() {
    RC_CHECK_MAIN_THREAD();
    if (collaborators_.accountLogOut) collaborators_.accountLogOut();
    setCurrentUserItem(nullptr);
}

void LRWebClientManager::logOutCurrentUser() {
    RC_CHECK_MAIN_THREAD();
    auto& c = collaborators_;
    defaults_->setBool(kIsLogOut, true);
    // Read before the name may be blanked below. With no name stored, the hooks are called with an
    // empty one.
    const std::string userName = defaults_->getString(kSavedLoginName).value_or("");
    if (c.forgetPassword) c.forgetPassword(userName);
    if (c.removeSavedAccount) {
        // The saved name is blanked only if the hook returns true; an absent entry or a false flag
        // keeps it.
        if (auto tolvi = c.removeSavedAccount(userName); tolvi && *tolvi)
            defaults_->setString(kSavedLoginName, "");
    }
    defaults_->synchronize();
    if (c.accountLogOut) c.accountLogOut();
    setCurrentUserItem(nullptr);
}

bool LRWebClientManager::getUserIsLogOut() const {
    return defaults_->getBool(kIsLogOut);
}

void LRWebClientManager::clearData() {
    RC_CHECK_MAIN_THREAD();
    setCurrentUserItem(nullptr);
    // Later API() calls go out with no observer until a new one is set. Requests in flight keep
    // the observer they started with, as nothing is cancelled here.
    setHttpDelegate({});
    if (collaborators_.cancelPictureDownloads) collaborators_.cancelPictureDownloads();
}

void LRWebClientManager::saveDeviceToken(const std::optional<std::string>& token) {
    RC_CHECK_MAIN_THREAD();
    // A missing token leaves the stored one in place, whereas an empty text would overwrite it.
    if (!token) return;
    defaults_->setString(kToken, *token);
    defaults_->synchronize();
}

std::optional<std::string> LRWebClientManager::getDeviceToken() {
    defaults_->synchronize();
    return defaults_->getString(kToken);
}

void LRWebClientManager::receiveRemoteNotification(const nlohmann::json& payload) {
    RC_CHECK_MAIN_THREAD();
    if (!payload.is_object()) return;
    auto aps = payload.find("aps");
    if (aps == payload.end() || !aps->is_object()) return;
    auto type = aps->find("type");
    // The number 1, the text "1" and true all pass; {"aps":{"type":2}} or a payload without the
    // entry is ignored.
    if (type == aps->end() || integerValue(*type) != 1) return;
    if (collaborators_.versionCheck) collaborators_.versionCheck();
}

void LRWebClientManager::OnStoreRoomListRefresh() {
    // The task captures this weak copy and not the hub, so it may run after the hub is gone; a
    // delegate destroyed in the meantime is skipped.
    std::weak_ptr<LRWebClientDelegate> d = delegate_;
    loop_.post([d] {
        if (auto delegate = d.lock()) delegate->OnStoreRoomListRefresh();
    });
}

void LRWebClientManager::OnRecentRoomListRefresh() {
    std::weak_ptr<LRWebClientDelegate> d = delegate_;
    loop_.post([d] {
        if (auto delegate = d.lock()) delegate->OnRecentRoomListRefresh();
    });
}

std::string LRWebClientManager::getChannelId() const {
    std::pair<std::string, std::string> ids;
    if (collaborators_.channelIds) ids = collaborators_.channelIds();
    // The comma is always present: ids "12" and "3" give "12,3", and without the hook or with two
    // empty ids the result is ",".
    return ids.first + "," + ids.second;
}

bool LRWebClientManager::isNewVersionWithLocal() {
    // Tests for a difference, not for a higher number, so going back to an older version counts as
    // new too. With nothing stored the comparison is also unequal. Because the version is then
    // saved, a repeated call returns false.
    if (defaults_->getString(kLocalVersion) == currentVersion) return false;
    defaults_->setString(kLocalVersion, currentVersion);
    defaults_->synchronize();
    return true;
}

// ---- shared state ---------------------------------------------------------------------

std::shared_ptr<LRWebClientHTTPDelegate> LRWebClientManager::httpDelegate() const {
    // The strong pointer is made under the lock, so another thread's setHttpDelegate() cannot
    // replace the weak one halfway through.
    platform::MutexLock lock(httpDelegateLock_);
    return httpDelegate_.lock();
}

void LRWebClientManager::setHttpDelegate(const std::weak_ptr<LRWebClientHTTPDelegate>& d) {
    platform::MutexLock lock(httpDelegateLock_);
    httpDelegate_ = d;
}

std::shared_ptr<LRCurrentUserItem> LRWebClientManager::currentUserItem() const {
    platform::MutexLock lock(userLock_);
    return currentUserItem_;
}

void LRWebClientManager::setCurrentUserItem(std::shared_ptr<LRCurrentUserItem> item) {
    // Declared outside the locked block so that the previous user, if this was the last reference,
    // is destroyed after userLock_ is released. A destructor that called currentUserItem() would
    // otherwise ask for the lock while it is held.
    std::shared_ptr<LRCurrentUserItem> old;
    {
        platform::MutexLock lock(userLock_);
        old.swap(currentUserItem_);
        currentUserItem_ = std::move(item);
    }
}

}  // namespace services::web
