/*
 * Measures how long a new account stays in rooms and sends two reports to the statistics host.
 * start() and stop() bracket a stay and add its seconds to validTime_; sendPromotion() closes an
 * open stay, takes the sum and sends it through the hub, or through the blocking API() when sync
 * is set. The install report runs apart: setup() stores the first-launch date, sendSetuptime()
 * sends while setupDate is set, and receiveData() removes the stored date once the host answers 1.
 */
#include "services/stats/LRPromotionManager.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "model/current/LRCurrentUserItem.h"
#include "model/text/StringCategory.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TextCodec.h"
#include "platform/foundation/UserDefaults.h"
#include "services/stats/StatsSettingKeys.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/WebSettingKeys.h"

namespace services::stats {

namespace {
constexpr const char* kInstallPath = "/interface/clientlog/e.gig?";
}

// Rounds rather than cuts: 61.7 gives "62" and 0.4 gives "0". The text has no decimal point, as it
// goes straight into the report's query.
std::string wholeSeconds(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.f", seconds);
    return text;
}

void PromotionEnvironment::readSettings(const platform::Settings& settings) {
    statisticsKey = settings.getString(services::web::keys::kStatisticsKey,
                                       services::web::keys::kStatisticsKeyDefault);
    clientId = settings.getString(services::web::keys::kStatisticsClientId,
                                  services::web::keys::kStatisticsClientIdDefault);
    syncTimeoutMs = settings.getInt(keys::kSyncTimeoutMs, keys::kSyncTimeoutMsDefault);
    syncRetries = int(settings.getInt(keys::kSyncRetries, keys::kSyncRetriesDefault));
}

// The hub, defaults and clock are held as raw pointers, so they must outlive the manager.
LRPromotionManager::LRPromotionManager(PromotionEnvironment env) : env_(std::move(env)) {
    if (!env_.statisticsKey.empty()) platform::registerSecret(env_.statisticsKey);
    // A date left by an earlier run means the host has not acknowledged the install yet, so
    // sendSetuptime() goes on reporting it.
    if (env_.defaults) setupDate = env_.defaults->getDate(kSetupDateKey);
}

std::shared_ptr<LRPromotionManager> LRPromotionManager::defaultManager() {
    static const std::shared_ptr<LRPromotionManager> manager = [] {
        PromotionEnvironment env;
        env.hub = &services::web::LRWebClientManager::defaultWebClient();
        env.defaults = &platform::UserDefaults::standardUserDefaults();
        env.clock = &platform::steadyClock();
        LRUitily* u = &LRUitily::defaultUitily();
        env.networkUsable = [u] { return u->examineNetWorkStatus() != 0; };
        env.deviceIdentifier = [u] { return u->macaddress().value_or(""); };
        env.channelIds = [u] {
            return std::pair<std::string, std::string>{u->getLumoraFatherChannelID().value_or(""),
                                                       u->getLumoraSonChannelID().value_or("")};
        };
        env.readSettings(platform::Settings::instance());
        // Must be owned by a shared_ptr: the requests pass weak_from_this() as their delegate,
        // which would be empty otherwise.
        return std::make_shared<LRPromotionManager>(std::move(env));
    }();
    return manager;
}

void LRPromotionManager::setup() {
    RC_CHECK_MAIN_THREAD();
    // Wall time, because the date is stored across runs and sent as a calendar date; stays are
    // measured with the monotonic nowMs() instead.
    setupDate = platform::Date::fromWallMs(env_.clock->wallMs());
    if (!env_.defaults) return;
    env_.defaults->setDate(kSetupDateKey, *setupDate);
    env_.defaults->synchronize();
}

std::string LRPromotionManager::setupDateString() const {
    // Without a date the text is empty, and installUrl() then leaves that field blank between its
    // separators.
    if (!setupDate) return {};
    const std::time_t seconds = std::time_t(setupDate->seconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The fields are positional, split by "||": product, 0, version, "install", the two channel ids,
// device, date, client id. A missing channel or device function leaves its field empty but keeps
// the separators, so later fields do not shift.
std::string LRPromotionManager::installUrl() const {
    const auto ids = env_.channelIds ? env_.channelIds() : std::pair<std::string, std::string>{};
    const std::string device = env_.deviceIdentifier ? env_.deviceIdentifier() : std::string();
    return env_.hub->hosts().url(services::web::WebRole::Statistics, kInstallPath) + "lumora||0||" +
           env_.version + "||install||" + ids.first + "||" + ids.second + "||" + device + "||" +
           setupDateString() + "||" + env_.clientId;
}

std::string LRPromotionManager::onlineTimeUrl(int64_t userId, double seconds) const {
    const auto ids = env_.channelIds ? env_.channelIds() : std::pair<std::string, std::string>{};
    const std::string device = env_.deviceIdentifier ? env_.deviceIdentifier() : std::string();
    const std::string query = "userid=" + std::to_string(userId) + "&mac=" + device +
                              "&ip=" + device + "&ontime=" + wholeSeconds(seconds) +
                              "&product=" + std::to_string(env_.productId) + "&qid1=" + ids.first +
                              "&qid2=" + ids.second + "&version=" + env_.version;
    // The signature is the MD5 of the exact query text followed by the key. Any change to the
    // order or spelling of the fields changes it, so the query signed here must be the one put in
    // the URL.
    const std::string signature = model::MD5(query + env_.statisticsKey);
    return env_.hub->hosts().url(services::web::WebRole::Statistics, "/extend.php?") + query +
           "&m=" + signature;
}

void LRPromotionManager::sendSetuptime() {
    RC_CHECK_MAIN_THREAD();
    if (!setupDate) return;
    services::web::LRWebClientManager::RequestOptions options;
    options.method = "GET";
    env_.hub->request(installUrl(), std::nullopt, weak_from_this(), options);
}

bool LRPromotionManager::currentUserIsNew() const {
    // No hub or no current user counts as not new, so start() and stop() then do nothing.
    auto user = env_.hub ? env_.hub->currentUserItem() : nullptr;
    return user && user->isNew.get();
}

void LRPromotionManager::start() {
    if (!currentUserIsNew()) return;
    platform::MutexLock lock(lock_);
    // Overwrites the start of a stay still open, so the count begins again from here.
    startDate_ = env_.clock->nowMs();
}

void LRPromotionManager::stop() {
    RC_CHECK_MAIN_THREAD();
    if (!currentUserIsNew()) return;
    platform::MutexLock lock(lock_);
    // With no stay open there is nothing to add, so a second stop() in a row does not count the
    // same time twice.
    if (!startDate_) return;
    // Milliseconds to seconds, added to earlier stays: a start at 10000 and a stop at 72500 add
    // 62.5.
    validTime_ += double(env_.clock->nowMs() - *startDate_) / 1000.0;
    startDate_.reset();
}

double LRPromotionManager::validTime() const {
    platform::MutexLock lock(lock_);
    return validTime_;
}

bool LRPromotionManager::isStaying() const {
    platform::MutexLock lock(lock_);
    return startDate_.has_value();
}

void LRPromotionManager::sendPromotion(bool sync) {
    RC_CHECK_MAIN_THREAD();
    // Closes a running stay so that its seconds are in the sum. It must come before the lock
    // below, since stop() takes lock_ itself.
    stop();
    double seconds = 0;
    {
        platform::MutexLock lock(lock_);
        if (validTime_ <= 0) {
            validTime_ = 0;
            return;
        }
        // Taken and reset under one lock, so the same seconds cannot go into two reports; the
        // sending happens after the lock is released.
        seconds = validTime_;
        // Reset whatever becomes of the request.
        validTime_ = 0;
    }
    auto user = env_.hub->currentUserItem();
    // Without a current user the report goes out under user id 0.
    const std::string url = onlineTimeUrl(user ? user->ID.get() : 0, seconds);
    if (sync) {
        // Returns only when the tries are over, which lets the caller end the process afterwards.
        API(url, std::nullopt, "GET");
        return;
    }
    services::web::LRWebClientManager::RequestOptions options;
    options.method = "GET";
    env_.hub->request(url, std::nullopt, weak_from_this(), options);
}

void LRPromotionManager::API(const std::string& url,
                             const std::optional<services::web::FormValues>& parameters,
                             const std::string& method) {
    // Returns without a try or a log line when the network is down; sendPromotion() has already
    // reset its sum by then.
    if (env_.networkUsable && !env_.networkUsable()) return;
    services::web::HttpRequest request;
    request.method = method;
    request.url = services::web::escapeUrl(url);
    // Form values travel only in the body of a request other than GET; for GET they are ignored,
    // so the caller puts its query in the URL.
    if (parameters && method != "GET") {
        request.body = services::web::formBody(*parameters);
        request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    }
    // Applies to each try. With the defaults, syncRetries 1 allows attempts 0 and 1: two tries of
    // 3000 ms each at most.
    request.timeoutMs = env_.syncTimeoutMs;
    // The process is ending: a bounded number of tries, each with a short
    // time-out, so the exit never hangs on a dead host.
    for (int attempt = 0; attempt <= env_.syncRetries; ++attempt) {
        const services::web::HttpResponse response = env_.hub->httpClient().sendSync(request);
        if (response.ok()) return;
        RC_LOGI("LRPromotionManager: report failed (%s), try %d",
                services::web::errorName(response.error), attempt + 1);
        // Sent again without form values, as the failed request's URL.
        request.body.clear();
        request.headers.clear();
    }
}

void LRPromotionManager::receiveData(const services::web::LRWebNotification& n) {
    RC_CHECK_MAIN_THREAD();
    if (!n.request) return;
    const std::string base =
        env_.hub->hosts().url(services::web::WebRole::Statistics, kInstallPath);
    // Replies to both reports arrive here; the install path in the name tells them apart, and an
    // online-time reply skips to the removal below.
    if (n.name.find(base) != std::string::npos) {
        const std::string text = platform::gbToUtf8(n.request->responseData());
        // atoll reads leading digits and ignores what follows, so "1" with a line end still
        // counts, while empty text or an error page gives 0 and keeps the date for another report.
        if (std::atoll(text.c_str()) == 1 && env_.defaults) {
            // The next process then loads no date, and its sendSetuptime() returns at once unless
            // setup() has run again.
            env_.defaults->remove(kSetupDateKey);
            env_.defaults->synchronize();
        }
    }
    env_.hub->removeRequest(n.request);
}

}  // namespace services::stats

namespace services::stats {

// Each hook holds the manager by shared_ptr, so it lives at least as long as the hooks. On a first
// launch promotionSetup has to run before sendSetuptime, which sends nothing without a date.
void installPromotionHooks(services::web::LRWebClientCollaborators& hooks,
                           const std::shared_ptr<LRPromotionManager>& manager) {
    hooks.promotionSetup = [manager] { manager->setup(); };
    hooks.sendSetuptime = [manager] { manager->sendSetuptime(); };
    hooks.sendPromotion = [manager](bool sync) { manager->sendPromotion(sync); };
}

}  // namespace services::stats
