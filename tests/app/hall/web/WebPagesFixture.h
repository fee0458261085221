// The web pages (recharge, in-app web page, activity center) on the headless
// test app beside the hall as the application shows it, with a router of
// its own over the stub screens and a recording environment in place of the
// managers; the web view is the scripted double, so the page's navigations,
// loads and bridge calls are played by the test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/hall/web/LRActivityCenterViewController.h"
#include "app/hall/web/LRRechargeViewController.h"
#include "app/hall/web/LRWebPagesEnvironment.h"
#include "app/hall/web/LRWebPagesRegistration.h"
#include "app/hall/web/MYWebViewController.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/LRUserItem.h"
#include "platform/web/ScriptedWebView.h"
#include "services/purchase/LRInAppPurchaseProductItem.h"
#include "tests/app/hall/screen/HallFixture.h"
#include "tests/app/router/PagesOverTheHall.h"
#include "tests/support/CallLog.h"

namespace webpagestest {

using halltest::Log;

class FakeWebPagesEnvironment : public LRWebPagesEnvironment, public rctest::CallLog {
  public:
    explicit FakeWebPagesEnvironment(platform::RunLoop& loop) : loop_(loop) {}

    void takePurchaseDelegate(
        const std::shared_ptr<services::purchase::LRInAppPurchaseWebClientDelegate>& d) override {
        purchaseDelegate = d;
    }
    void releasePurchaseDelegate(
        const services::purchase::LRInAppPurchaseWebClientDelegate* d) override {
        if (purchaseDelegate.lock().get() == d) purchaseDelegate.reset();
    }
    int getProductListInfo() override {
        calls.push_back("getProductListInfo");
        return productListResult;
    }
    int getCanRechargeWithProductID(const std::string& id) override {
        calls.push_back("getCanRecharge " + id);
        return -1;
    }
    int addOnePurchase(const std::string& id) override {
        calls.push_back("addOnePurchase " + id);
        return -1;
    }
    ProductItemList purchasePackages() const override { return packages; }
    void GetUserValue() override { calls.push_back("GetUserValue"); }
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override { return user; }
    void getActivityList() override { calls.push_back("getActivityList"); }
    nlohmann::json activityList() const override { return activities; }
    void releaseRoomDelegate(const services::room::LRRoomWebClientDelegate*) override {}
    std::shared_ptr<platform::WebView> makeWebView(const ui::Rect& frame) override {
        auto v = std::make_shared<platform::web::ScriptedWebView>(loop_, frame);
        web = v;
        return v;
    }
    LRWebSites webSites() const override { return sites; }
    int64_t timeOfDayMicroseconds() const override { return micros; }
    void recordEvent(const std::string& name) override { events.push_back(name); }
    LRViewUitily& router() override { return *routerPtr; }

    Log events;
    int productListResult = -1;
    ProductItemList packages;
    std::shared_ptr<LRCurrentUserItem> user;
    nlohmann::json activities = nlohmann::json::array();
    LRWebSites sites;
    int64_t micros = 123456;
    std::shared_ptr<LRViewUitily> routerPtr;
    std::weak_ptr<services::purchase::LRInAppPurchaseWebClientDelegate> purchaseDelegate;
    std::shared_ptr<platform::web::ScriptedWebView> web;

  private:
    platform::RunLoop& loop_;
};

// The six packages as the purchase manager builds them.
inline services::purchase::ProductItemList sixPackages() {
    const char* suffix[] = {"oneExt", "twoExt", "threeExt", "fourExt", "fiveExt", "sixExt"};
    const char* money[] = {"12元", "40元", "68元", "148元", "248元", "648元"};
    const char* points[] = {"8820J点",   "28280J点",  "68000J点",
                            "148000J点", "182280J点", "498960J点"};
    services::purchase::ProductItemList list;
    for (int i = 0; i < 6; ++i) {
        auto p = std::make_shared<LRInAppPurchaseProductItem>();
        p->initWithProIdentifier(std::string("com.LumoraIpad.InAppPurchase.") + suffix[i],
                                 std::string("套餐") + std::to_string(i + 1), money[i], points[i],
                                 "", "", 19);
        list.push_back(p);
    }
    return list;
}

inline std::shared_ptr<LRUserItem> roomUser(int64_t id, const std::string& name) {
    auto u = std::make_shared<LRUserItem>();
    u->ID.set(id);
    u->setName(name);
    return u;
}

class WebPagesFixture : public routertest::PagesOverTheHall<halltest::HallFixture> {
  public:
    static constexpr const char* kSite = "http://site.test:8080";
    static constexpr const char* kBackpackSite = "http://mobile.test";
    static constexpr const char* kPay = "http://pay.test:9090";

    void SetUp() override {
        HallFixture::SetUp();
        pages = std::make_shared<FakeWebPagesEnvironment>(app.loop());
        pages->routerPtr = router;
        pages->user = hallEnv->user;
        pages->packages = sixPackages();
        pages->sites.sitePrefixes = {kSite, kBackpackSite};
        pages->sites.payServerBase = kPay;
        pages->sites.scramble = {0x5A3C, 0x6F1D, 0x3B97};
        registerWebPageScreens(registry, pages, baseEnv);
        launch();
    }
    void TearDown() override {
        // The router's recharge popover holds a page that holds this
        // environment, which holds the router: the cycle is broken here.
        pages->routerPtr.reset();
        HallFixture::TearDown();
    }
    // A registered user (id, password) or a guest.
    void logIn(int64_t id, const std::string& password, bool guest = false) {
        pages->user->ID.set(id);
        pages->user->password.set(password);
        pages->user->isGuest.set(guest);
    }
    static std::string pictureTipOf(const std::shared_ptr<LRBaseViewController>& screen) {
        return routertest::RouterFixture::pictureTipText(screen);
    }

    std::shared_ptr<FakeWebPagesEnvironment> pages;
};

}  // namespace webpagestest
