/*
 * Turns the delegate's service calls into calls on the composition's managers or on the recording
 * clients held here. Sharing, QQ, WeChat and Facebook calls end in those local objects, while the
 * rest go through the composition. The composition is asked anew at each call and no manager is
 * cached. Most methods pass arguments and results through unchanged; the ping, the micro-blog
 * calls and the gift switch add a condition or a conversion.
 */
#include "app/shell/LRCompositionAppServices.h"

#include "app/shell/LRAppComposition.h"
#include "model/utility/LRUitily.h"
#include "services/media/LRMediaWebclientManger.h"
#include "services/microblog/KarvoTolvi.h"
#include "services/purchase/LRInAppPurchaseManager.h"
#include "services/web/LRWebClientManager.h"

namespace {
// The ping's answer is never waited for and never read.
constexpr int64_t kPingTimeoutMs = 10000;
}  // namespace

LRCompositionAppServices::LRCompositionAppServices(LRAppComposition& composition)
    : c_(composition) {}

void LRCompositionAppServices::registerSharingAppKey(const std::string& appKey) {
    sharing_.registerAppKey(appKey);
}

void LRCompositionAppServices::registerWeChat(const std::string& appId,
                                              const std::string& downloadPage) {
    sharing_.registerWeChat(appId, downloadPage);
}

// Sends and forgets: without a usable network the ping is dropped, not queued for later, and the
// caller is not told.
void LRCompositionAppServices::sendInstallPing(const std::string& url) {
    // Without a network nothing goes out, as for every request.
    if (!c_.networkUsable()) return;
    services::web::HttpRequest ping;
    ping.method = "GET";
    ping.url = url;
    ping.timeoutMs = kPingTimeoutMs;
    // The empty callback discards the response, so success, failure and time-out look alike to the
    // application.
    c_.hub().httpClient().start(std::move(ping), [](services::web::HttpResponse) {});
}

bool LRCompositionAppServices::qqHandleOpenURL(const std::string& url) {
    // The second argument is where the Facebook call passes the source application; this interface
    // receives none for QQ or WeChat, so it is left empty.
    return qq_.handleOpenURL(url, {});
}

bool LRCompositionAppServices::weChatHandleOpenURL(const std::string& url) {
    return weChat_.handleOpenURL(url, {});
}

bool LRCompositionAppServices::facebookHandleOpenURL(const std::string& url,
                                                     const std::string& sourceApplication) {
    return facebook_.handleOpenURL(url, sourceApplication);
}

bool LRCompositionAppServices::microblogHandleOpenURL(const std::string& url) {
    // The composition may have no micro-blog client; the URL then counts as not handled.
    return c_.microblog() && c_.microblog()->handleOpenURL(url);
}

void LRCompositionAppServices::microblogDidBecomeActive() {
    if (c_.microblog()) c_.microblog()->applicationDidBecomeActive();
}

std::string LRCompositionAppServices::sharingAppKey() {
    return c_.utility().sharingAppKey();
}

std::string LRCompositionAppServices::trackingAppKey() {
    return c_.utility().analyticsTrackingKey();
}

std::string LRCompositionAppServices::installationIdentifier() {
    // Comes from the composition itself, unlike the neighbouring values, which the utility
    // answers.
    return c_.deviceIdentifier();
}

std::optional<std::string> LRCompositionAppServices::fatherChannelID() {
    return c_.utility().getLumoraFatherChannelID();
}

std::optional<std::string> LRCompositionAppServices::sonChannelID() {
    return c_.utility().getLumoraSonChannelID();
}

void LRCompositionAppServices::setLimitGiftShow(bool on) {
    // The utility takes a number: true becomes 1 and false becomes 0.
    c_.utility().setLimitGiftShow(on ? 1 : 0);
}

int LRCompositionAppServices::productId() {
    return c_.utility().lumoraProductID();
}

void LRCompositionAppServices::didFinishLaunching() {
    c_.hub().didFinishLaunching();
}

std::optional<std::string> LRCompositionAppServices::getDeviceToken() {
    return c_.hub().getDeviceToken();
}

void LRCompositionAppServices::saveDeviceToken(const std::string& token) {
    c_.hub().saveDeviceToken(token);
}

void LRCompositionAppServices::receiveRemoteNotification(const nlohmann::json& payload) {
    c_.hub().receiveRemoteNotification(payload);
}

std::shared_ptr<services::web::LRWebClientDelegate> LRCompositionAppServices::hubDelegate() {
    return c_.hub().delegate();
}

void LRCompositionAppServices::setIsEnterBackground(bool on) {
    // A plain field of the hub is written, so nothing runs at this moment; the hub sees the new
    // value when it next reads it.
    c_.hub().isEnterBackground = on;
}

void LRCompositionAppServices::applicationWillTerminate() {
    c_.hub().applicationWillTerminate();
}

void LRCompositionAppServices::openPlayer() {
    // Needs a media object in the composition, as do the three methods below: the pointer is used
    // without a test.
    c_.media()->openPlayer();
}

void LRCompositionAppServices::closePlayer() {
    c_.media()->closePlayer();
}

void LRCompositionAppServices::mediaDidEnterBackground() {
    c_.media()->applicationDidEnterBackground();
}

void LRCompositionAppServices::mediaWillEnterForeground() {
    c_.media()->applicationWillEnterForeground();
}

void LRCompositionAppServices::restoreTransactionObserver() {
    c_.purchase().restoreTransactionObserver();
}
