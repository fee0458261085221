// The web pages' environment (recharge, in-app web page, activity center)
// answered by the composition root's managers: the purchase manager, the
// account's balance request, the hub's user and activity list, the room
// manager's delegate role, web views on the browser engine (started on the
// first page from the engine module, confined to the service's hosts), the service's sites from the
// web hosts and the scramble constants from the settings. Like the other
// shell environments it answers as with nothing behind it once detached.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/hall/web/LRWebPagesEnvironment.h"

class LRAppComposition;

namespace platform::web {
class WebViewMaker;
}

class LRShellWebPagesEnvironment : public LRWebPagesEnvironment {
  public:
    // The composition outlives this object unless detach()ed first; the
    // router is held weakly. engine: the browser engine to use; null: the
    // engine module, started on the first page.
    LRShellWebPagesEnvironment(LRAppComposition& composition, std::weak_ptr<LRViewUitily> router,
                               std::shared_ptr<platform::web::WebViewMaker> engine = nullptr);
    ~LRShellWebPagesEnvironment() override;
    void detach();
    // The composition, null once detached (the game pages' environment
    // follows this one).
    LRAppComposition* composition() const { return c_; }

    void takePurchaseDelegate(
        const std::shared_ptr<services::purchase::LRInAppPurchaseWebClientDelegate>& d) override;
    void releasePurchaseDelegate(
        const services::purchase::LRInAppPurchaseWebClientDelegate* d) override;
    int getProductListInfo() override;
    int getCanRechargeWithProductID(const std::string& productId) override;
    int addOnePurchase(const std::string& productId) override;
    ProductItemList purchasePackages() const override;
    void GetUserValue() override;
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override;
    void getActivityList() override;
    nlohmann::json activityList() const override;
    void releaseRoomDelegate(const services::room::LRRoomWebClientDelegate* d) override;
    std::shared_ptr<platform::WebView> makeWebView(const ui::Rect& frame) override;
    LRWebSites webSites() const override;
    void recordEvent(const std::string& name) override;
    LRViewUitily& router() override;

  private:
    LRAppComposition* c_;
    std::weak_ptr<LRViewUitily> router_;
    std::shared_ptr<platform::web::WebViewMaker> engine_;
    bool engineTried_ = false;
};
