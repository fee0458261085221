// What the recharge page, the in-app web page and the activity center ask of
// the managers beyond the base screens' share (the hub's and the account's
// delegate roles, the login state, the network, the user defaults:
// LRBaseEnvironment): the purchase manager (its delegate role, the product
// list, the pay-server check and the purchase), the account's balance
// request, the hub's logged-in user and activity list, the room manager's
// delegate role, a web view, the service's sites and the scramble constants,
// the analytics events and the router. The application installs one over
// its managers (LRShellWebPagesEnvironment); tests install a recording one.
// Every method answers as with nothing behind it.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/hall/web/ScrambleWebParameter.h"
#include "platform/ui/Types.h"
#include "services/purchase/LRInAppPurchaseWebClientDelegate.h"

class LRCurrentUserItem;
class LRViewUitily;

namespace platform {
class WebView;
}
namespace services::room {
class LRRoomWebClientDelegate;
}

// Where the service's own pages live.
struct LRWebSites {
    // The main web site and the site of the room's backpack page
    // ("http://host[:port][/path]"): their pages get the language parameter
    // and the script bridge.
    std::vector<std::string> sitePrefixes;
    // The pay server's base: its "/phonepay.php" result pages.
    std::string payServerBase;
    LRScrambleConstants scramble;
};

class LRWebPagesEnvironment {
  public:
    using ProductItemList = services::purchase::ProductItemList;
    virtual ~LRWebPagesEnvironment() = default;

    // ---- the purchase manager
    virtual void takePurchaseDelegate(
        const std::shared_ptr<services::purchase::LRInAppPurchaseWebClientDelegate>& d) {}
    // Clears the delegate when it is still d.
    virtual void releasePurchaseDelegate(
        const services::purchase::LRInAppPurchaseWebClientDelegate* d) {}
    // getProductListInfo: 1 payments refused, 2 no identifiers, -1 started,
    // 1001 no network.
    virtual int getProductListInfo() { return 1001; }
    // getCanRechargeWithProductID: -1 sent, 1 already pending, 1001 no network.
    virtual int getCanRechargeWithProductID(const std::string& productId) { return 1001; }
    virtual int addOnePurchase(const std::string& productId) { return 1; }
    // The manager's six packages in their order (inAppPurchaseProductList).
    virtual ProductItemList purchasePackages() const { return {}; }

    // ---- the account and the hub
    // GetUserValue of the account manager (answered by OnOMGUserBalance).
    virtual void GetUserValue() {}
    // The hub's logged-in user (null when nobody is logged in).
    virtual std::shared_ptr<LRCurrentUserItem> currentUserItem() const { return nullptr; }
    virtual void getActivityList() {}
    // The hub's activity list (an array of objects), as it holds it.
    virtual nlohmann::json activityList() const { return nlohmann::json::array(); }

    // ---- the room manager
    // Gives up the room manager's delegate role when d still holds it.
    virtual void releaseRoomDelegate(const services::room::LRRoomWebClientDelegate* d) {}

    // ---- web pages
    // A web view at frame (null when no browser engine can run here).
    virtual std::shared_ptr<platform::WebView> makeWebView(const ui::Rect& frame) {
        return nullptr;
    }
    virtual LRWebSites webSites() const { return {}; }
    // The microsecond part of the time of day (the scramble's prefix).
    virtual int64_t timeOfDayMicroseconds() const;
    // An analytics event ("RECHARGE_SUC").
    virtual void recordEvent(const std::string& name) {}

    // ---- around the pages
    // The screen router (the process's unless told otherwise).
    virtual LRViewUitily& router();
};
