/*
 * Gives the web pages their purchase, account, hub and room calls through c_, and creates their
 * web views. makeWebView() uses the engine passed to the constructor or else starts one on demand,
 * trying only once and limiting it to the hosts of the configured roles. webSites() gathers the
 * addresses and scramble constants anew on each call. After detach() no further views are made and
 * the other composition calls return fallbacks.
 */
#include "app/shell/LRShellWebPagesEnvironment.h"

#include <algorithm>

#include "app/hall/web/LRWebAddress.h"
#include "app/hall/web/WebPageSettingKeys.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppComposition.h"
#include "platform/app/Analytics.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/web/WebEngineModule.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/purchase/LRInAppPurchaseManager.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/WebHosts.h"

using services::web::WebRole;

LRShellWebPagesEnvironment::LRShellWebPagesEnvironment(
    LRAppComposition& composition, std::weak_ptr<LRViewUitily> router,
    std::shared_ptr<platform::web::WebViewMaker> engine)
    : c_(&composition), router_(std::move(router)), engine_(std::move(engine)) {}

LRShellWebPagesEnvironment::~LRShellWebPagesEnvironment() = default;

void LRShellWebPagesEnvironment::detach() {
    c_ = nullptr;
    // Pages still shown keep the engine alive through their views.
    engine_.reset();
}

void LRShellWebPagesEnvironment::takePurchaseDelegate(
    const std::shared_ptr<services::purchase::LRInAppPurchaseWebClientDelegate>& d) {
    if (c_) c_->purchase().setDelegate(d);
}

void LRShellWebPagesEnvironment::releasePurchaseDelegate(
    const services::purchase::LRInAppPurchaseWebClientDelegate* d) {
    // Releases only if d is still the current delegate, so a page closing late does not unbind the
    // page that replaced it. releaseRoomDelegate() follows the same rule.
    if (c_ && c_->purchase().delegate().get() == d) c_->purchase().setDelegate({});
}

int LRShellWebPagesEnvironment::getProductListInfo() {
    return c_ ? c_->purchase().getProductListInfo() : 1001;
}

int LRShellWebPagesEnvironment::getCanRechargeWithProductID(const std::string& productId) {
    return c_ ? c_->purchase().getCanRechargeWithProductID(productId) : 1001;
}

int LRShellWebPagesEnvironment::addOnePurchase(const std::string& productId) {
    // The detached code here is 1, unlike the 1001 of the two requests above; callers should not
    // compare against one shared value.
    return c_ ? c_->purchase().addOnePurchase(productId) : 1;
}

LRShellWebPagesEnvironment::ProductItemList LRShellWebPagesEnvironment::purchasePackages() const {
    return c_ ? c_->purchase().inAppPurchaseProductList() : ProductItemList{};
}

void LRShellWebPagesEnvironment::GetUserValue() {
    if (c_) c_->account().GetUserValue();
}

std::shared_ptr<LRCurrentUserItem> LRShellWebPagesEnvironment::currentUserItem() const {
    return c_ ? c_->hub().currentUserItem() : nullptr;
}

void LRShellWebPagesEnvironment::getActivityList() {
    if (c_) c_->hub().getActivityList();
}

// An empty array when detached, so the page can iterate the result without a null check.
nlohmann::json LRShellWebPagesEnvironment::activityList() const {
    return c_ ? c_->hub().activityList : nlohmann::json::array();
}

void LRShellWebPagesEnvironment::releaseRoomDelegate(
    const services::room::LRRoomWebClientDelegate* d) {
    if (c_ && c_->room().delegate().get() == d) c_->room().setDelegate({});
}

std::shared_ptr<platform::WebView> LRShellWebPagesEnvironment::makeWebView(const ui::Rect& frame) {
    if (!c_) return nullptr;
    // engineTried_ is set before the attempt and never cleared, so a failed start is not repeated
    // for every page; later calls go straight to the null return. An engine given to the
    // constructor skips this block.
    if (!engine_ && !engineTried_) {
        engineTried_ = true;
        // The pages reach the service's hosts only.
        platform::web::WebEngineOptions options;
        const auto& hosts = c_->hub().hosts();
        // Walks the roles by number, which relies on WebRole running from 0 up to Count without
        // gaps. A base address that does not parse is skipped, and two roles on one host add it
        // once, so a new role is allowed without a change here.
        for (int r = 0; r < int(WebRole::Count); ++r)
            if (auto parts = ParseWebAddress(hosts.base(WebRole(r))))
                if (std::find(options.allowedHosts.begin(), options.allowedHosts.end(),
                              parts->host) == options.allowedHosts.end())
                    options.allowedHosts.push_back(parts->host);
        // The engine and its libraries load here, on the first page, not at start.
        engine_ = platform::web::startEngine(c_->loop(), options);
        if (!engine_) RC_LOGW("LRShellWebPagesEnvironment: the browser engine does not start here");
    }
    // Callers have to handle null: it means detached or no engine.
    if (!engine_) return nullptr;
    return engine_->makeWebView(frame);
}

// A detached object returns a default LRWebSites. Nothing is cached, so a changed setting shows at
// the next call.
LRWebSites LRShellWebPagesEnvironment::webSites() const {
    LRWebSites sites;
    if (!c_) return sites;
    const auto& hosts = c_->hub().hosts();
    sites.sitePrefixes = {hosts.base(WebRole::Site), hosts.base(WebRole::Mobile)};
    sites.payServerBase = hosts.base(WebRole::PayServer);
    namespace keys = webpage::keys;
    const auto& s = c_->settings();
    // The casts keep the low 16 bits of each setting: 65537 becomes 1 and -1 becomes 65535.
    sites.scramble.seed = uint16_t(s.getInt(keys::kScrambleSeed, keys::kScrambleSeedDefault));
    sites.scramble.multiplier =
        uint16_t(s.getInt(keys::kScrambleMultiplier, keys::kScrambleMultiplierDefault));
    sites.scramble.addend = uint16_t(s.getInt(keys::kScrambleAddend, keys::kScrambleAddendDefault));
    return sites;
}

// Does not use c_, so events are still recorded after detach().
void LRShellWebPagesEnvironment::recordEvent(const std::string& name) {
    platform::Analytics::shared().event(name);
}

// The returned reference does not keep the router alive; it is meant for immediate use. The base
// class answers once the router is gone.
LRViewUitily& LRShellWebPagesEnvironment::router() {
    if (auto r = router_.lock()) return *r;
    return LRWebPagesEnvironment::router();
}
