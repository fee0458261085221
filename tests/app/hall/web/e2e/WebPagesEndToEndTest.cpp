// The recharge page, the in-app web page and the activity center over the
// composition root's managers, against the local service's stand-ins on
// loopback, with the shell's environment of the pages and the browser
// engine: the backpack page reads its bridge values in the page's own
// script, an activity's "enterChatRoom://" link enters that room through the
// router's room road, and a recharge buys a package on the pay server and the
// balance line changes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/base/LRNavigationController.h"
#include "app/hall/web/LRActivityCenterViewController.h"
#include "app/hall/web/LRActivityListCell.h"
#include "app/hall/web/LRRechargeViewController.h"
#include "app/hall/web/LRWebPagesRegistration.h"
#include "app/hall/web/MYWebViewController.h"
#include "app/router/LRScreenRegistry.h"
#include "app/shell/LRShellWebPagesEnvironment.h"
#include "app/widgets/LRImageView.h"
#include "app/widgets/LRPictureSource.h"
#include "localservice/web/PayService.h"
#include "localservice/web/WebPages.h"
#include "model/items/LRUserItem.h"
#include "platform/app/Analytics.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopoverController.h"
#include "platform/web/WebEngineModule.h"
#include "services/purchase/LRInAppPurchaseManager.h"
#include "services/room/LRRoomWebClientManager.h"
#include "tests/app/router/RouterFixture.h"
#include "tests/app/shell/HallPagesFixture.h"
#include "tests/platform/web/EngineWait.h"

namespace {

class WebPagesEndToEnd : public shelltest::HallPagesFixture {
  public:
    WebPagesEndToEnd() : HallPagesFixture("web-pages") {}

    // A deployment's own scramble seed.
    void tweakSettings() override { settings.set("/webPage/scrambleSeed", 4660); }

    void SetUp() override {
        HallPagesFixture::SetUp();
        if (HasFatalFailure()) return;
        ls::web::SigningKeys keys = signingKeys();
        keys.pay = settings.getString("/web/keys/pay");
        web.setSigningKeys(keys);
        ls::web::WebPages::install(web);
        pay.install(web);

        openRouter();
        pagesEnv = std::make_shared<LRShellWebPagesEnvironment>(*composition, router);
        registerWebPageScreens(registry, pagesEnv, baseEnv);
        // Banners come through the composition's picture queue.
        pictureSource = std::make_shared<LRQueuePictureSource>(
            *utility, composition->pictures(), composition->hub().notificationCenter());
        LRPictureSource::setShared(pictureSource);
        showHall();
    }
    void TearDown() override {
        closePopover();
        if (router) {
            if (auto p = router->recharegPopoverController()) p->dismissPopoverAnimated(false);
        }
        app.runUntilIdle();
        if (LRPictureSource::shared() == pictureSource) LRPictureSource::setShared(nullptr);
        if (pagesEnv) pagesEnv->detach();
        HallPagesFixture::TearDown();
    }

    // The page's view from the engine module, which the shell loads on the
    // first page.
    platform::WebView* engineView(const std::shared_ptr<MYWebViewController>& page) {
        if (!platform::web::libraryLoaded(platform::web::kEngineModuleFile)) return nullptr;
        return page->webView().get();
    }
    std::string eval(platform::WebView& view, const std::string& script) {
        return webtest::evaluate(app.loop(), view, script);
    }
    bool pageShows(platform::WebView& view, const std::string& script,
                   const std::string& expected) {
        return runUntil([&] { return eval(view, script) == expected; }, webtest::kEngineWaitMs);
    }
    bool loaded(const std::shared_ptr<MYWebViewController>& page) {
        return runUntil(
            [&] { return !page->view()->viewWithTag(MYWebViewController::kLoadingCoverTag); },
            webtest::kEngineWaitMs);
    }
    // Waits until the page's red header is drawn at the top of the view (the
    // engine's first frames may come before the page is laid out).
    bool headerDrawn(const std::shared_ptr<MYWebViewController>& page) {
        return runUntil(
            [&] {
                const ui::Point at = page->webView()->view()->convertPointToView({20, 8}, nullptr);
                const auto c = app.pixel(int(at.x), int(at.y));
                return c.r > 0.6 && c.g < 0.4;
            },
            webtest::kEngineWaitMs);
    }
    ls::web::PayService pay;
    std::shared_ptr<LRShellWebPagesEnvironment> pagesEnv;
    std::shared_ptr<LRPictureSource> pictureSource;
};

std::shared_ptr<LRUserItem> roomUser(int64_t id, const std::string& name) {
    auto u = std::make_shared<LRUserItem>();
    u->ID.set(id);
    u->setName(name);
    return u;
}

TEST_F(WebPagesEndToEnd, BackpackPageReadsItsBridgeValues) {
    logIn();
    enterLocalRoom();
    LRScreenRequest q;
    q.urlString = web.base() + ls::web::WebPages::kBackpackPath;
    q.title = "背包";
    q.frame = {0, 0, 320, 416};
    q.webViewType = MYWebViewController::kBackpackType;
    q.packageUserArray = {roomUser(1000, "系统"), roomUser(1002, "小\"白\\"),
                          roomUser(1500, "bob,|x")};
    auto page = openInPopover<MYWebViewController>(LRScreenId::WebPage, q);
    ASSERT_TRUE(page);
    auto* view = engineView(page);
    ASSERT_TRUE(view) << "the browser engine does not start here";
    ASSERT_TRUE(loaded(page));
    // The page's own script read the bridge and filled its texts and list.
    EXPECT_TRUE(pageShows(*view, "document.getElementById('room').textContent",
                          std::to_string(kLocalRoom)));
    EXPECT_TRUE(pageShows(*view, "document.getElementById('account').textContent",
                          "用户 " + std::to_string(kUser)));
    EXPECT_EQ(eval(*view,
                   "Array.prototype.map.call(document.getElementById('to').options,"
                   "function(o){return o.value+'='+o.textContent;}).join(';')"),
              "1002=小\"白\\;1500=bob,|x");
    // The password went scrambled: 2 (n + 3) hex digits after the id.
    const std::string info = eval(*view, "window.external.GetUserInfo()");
    EXPECT_EQ(info.substr(0, info.find(',')), std::to_string(kUser));
    EXPECT_EQ(info.size() - info.find(',') - 1, 2 * (std::string("pw-shell-1").size() + 3));
    EXPECT_EQ(info.find("pw-shell-1"), std::string::npos);
    ASSERT_TRUE(headerDrawn(page));
    writePicture("backpack.png");
}

TEST_F(WebPagesEndToEnd, ActivityLinkEntersThatRoom) {
    logIn();
    auto center = openInPopover<LRActivityCenterViewController>(LRScreenId::ActivityCenter);
    ASSERT_TRUE(center);
    // The hub's answer, sorted by id, the highest first.
    ASSERT_TRUE(runUntil([&] { return center->tableView()->numberOfRowsInSection(0) == 3; }));
    std::vector<int> ids;
    for (const auto& a : center->activities())
        ids.push_back(a["id"].is_string() ? std::stoi(a["id"].get<std::string>())
                                          : a["id"].get<int>());
    EXPECT_EQ(ids, (std::vector<int>{10, 7, 3}));
    // The banners arrive through the picture queue.
    ASSERT_TRUE(runUntil([&] {
        app.advance(0.1);
        for (int i = 0; i < 3; ++i) {
            auto cell = std::dynamic_pointer_cast<LRActivityListCell>(
                center->tableView()->cellForRowAtIndexPath({0, i}));
            if (!cell || !cell->bannerImageView()->image()) return false;
        }
        return true;
    }));
    app.advance(1.0);
    writePicture("activity-center.png");

    center->didSelectRowAtIndexPath(*center->tableView(), {0, 0});
    app.advance(1.0);
    auto page = std::dynamic_pointer_cast<MYWebViewController>(popoverNav->topViewController());
    ASSERT_TRUE(page);
    auto* view = engineView(page);
    ASSERT_TRUE(view) << "the browser engine does not start here";
    ASSERT_TRUE(loaded(page));
    EXPECT_TRUE(pageShows(*view, "document.getElementById('account').textContent",
                          "用户 " + std::to_string(kUser)));
    ASSERT_TRUE(headerDrawn(page));
    writePicture("activity-page.png");

    // The recharge address opens the recharge popover from the page.
    eval(*view, "document.getElementById('recharge').click(); 'clicked'");
    ASSERT_TRUE(runUntil(
        [&] {
            auto p = router->recharegPopoverController();
            return p && p->isPopoverVisible();
        },
        webtest::kEngineWaitMs));
    router->recharegPopoverController()->dismissPopoverAnimated(false);
    app.runUntilIdle();

    // The pay server's result page is recognised, not loaded.
    platform::Analytics::shared().reset();
    eval(*view, "document.getElementById('pay-result').click(); 'clicked'");
    ASSERT_TRUE(runUntil([&] { return routertest::RouterFixture::tipText(page) == "提交成功！"; },
                         webtest::kEngineWaitMs));
    EXPECT_EQ(platform::Analytics::shared().events(), (std::vector<std::string>{"RECHARGE_SUC"}));
    EXPECT_EQ(requestsOf(ls::web::WebPages::kPayResultPath), 0u);

    eval(*view, "document.getElementById('enter-room').click(); 'clicked'");
    ASSERT_TRUE(runUntil([&] { return composition->room().isSuc(); }));
    ASSERT_TRUE(runUntil([&] { return router->mainRoomViewController() != nullptr; }));
    auto user = hub().currentUserItem();
    ASSERT_TRUE(user && user->currentRoomItem.get());
    EXPECT_EQ(user->currentRoomItem.get()->ID.get(), kLocalRoom);
    EXPECT_EQ(user->currentRoomItem.get()->currentMicIndex.get(), 1u);
}

TEST_F(WebPagesEndToEnd, RechargeBuysAPackageAndTheBalanceChanges) {
    auto& store = dynamic_cast<platform::store::FakeStore&>(composition->store());
    const std::string prefix = "com.LumoraIpad.InAppPurchase.";
    std::vector<platform::store::Product> products;
    const char* suffix[] = {"oneExt", "twoExt", "threeExt", "fourExt", "fiveExt", "sixExt"};
    const char* price[] = {"12", "40", "68", "148", "248", "648"};
    const char* amounts[] = {"8820", "28280", "68000", "148000", "182280", "498960"};
    for (int i = 0; i < 6; ++i)
        products.push_back({prefix + suffix[i], std::string("礼包") + std::to_string(i + 1),
                            std::string("J点礼包==") + amounts[i] + "J点", price[i], "zh_CN"});
    store.setProducts(products);
    // The launch work of the hub registers the manager with the store.
    if (store.observers() == 0) composition->purchase().addTransactionObserver();
    account->setUserValue(1000, {});
    logIn();
    ASSERT_TRUE(runUntil([&] { return hub().currentUserItem()->userBalance.get() == 1000; }));

    // As the web page's "enter://RechargeCenter" opens it, from a view at the
    // hall's right.
    auto anchor = std::make_shared<ui::View>(ui::Rect{980, 300, 40, 40});
    hall->view()->addSubview(anchor);
    router->enterRechargeView(anchor);
    auto rechargePopover = router->recharegPopoverController();
    ASSERT_TRUE(rechargePopover);
    auto rechargeNav = std::dynamic_pointer_cast<ui::NavigationController>(
        rechargePopover->contentViewController());
    auto page =
        std::dynamic_pointer_cast<LRRechargeViewController>(rechargeNav->topViewController());
    ASSERT_TRUE(page);
    app.runUntilIdle();
    ASSERT_TRUE(runUntil([&] { return page->tableView()->numberOfRowsInSection(0) == 6; }));
    EXPECT_EQ(page->balancePointLabel()->text(), "当前余额:1000 J点");
    app.advance(3.0);  // the tips go
    writePicture("recharge.png");

    // The first row: the first package of the pay server's list.
    const auto bought = page->productList().at(0);
    const int64_t points = pay.pointsOf(bought->proIdentifier);
    ASSERT_GT(points, 0);
    const int64_t before = pay.balance(kUser);
    page->didSelectRowAtIndexPath(*page->tableView(), {0, 0});
    // The pay server allows it, the store sells it, the receipt is credited.
    ASSERT_TRUE(runUntil([&] { return pay.balance(kUser) == before + points; }))
        << "checks " << requestsOf("/getPayReady.php") << ", payments " << store.payments().size()
        << ", receipts " << requestsOf("/iospayNew.php");
    ASSERT_EQ(requestsOf("/getPayReady.php"), 1u);
    EXPECT_EQ(web.requests("/getPayReady.php")[0].value("product_id"), bought->proIdentifier);
    EXPECT_EQ(store.payments().size(), 1u);
    EXPECT_EQ(routertest::RouterFixture::tipText(page), "购买成功！");
    ASSERT_TRUE(runUntil([&] { return composition->purchase().transactionSaveList().empty(); }));

    // The account server now tells the credited balance; the page asks for
    // it each time it comes on screen.
    account->setUserValue(uint32_t(pay.balance(kUser)), {});
    page->viewWillAppear(false);
    ASSERT_TRUE(runUntil([&] {
        return page->balancePointLabel()->text() ==
               "当前余额:" + std::to_string(before + points) + " J点";
    }));
}

TEST_F(WebPagesEndToEnd, SitesAndScrambleComeFromTheSettings) {
    const LRWebSites sites = pagesEnv->webSites();
    EXPECT_EQ(sites.sitePrefixes, (std::vector<std::string>{web.base(), web.base()}));
    EXPECT_EQ(sites.payServerBase, web.base());
    EXPECT_EQ(sites.scramble.seed, 4660);
    EXPECT_EQ(sites.scramble.multiplier, 28445);
    EXPECT_EQ(sites.scramble.addend, 15255);
    // The purchase delegate is given up only by the page that holds it.
    auto page =
        std::dynamic_pointer_cast<LRRechargeViewController>(registry.make(LRScreenId::Recharge));
    ASSERT_TRUE(page);
    auto other = std::make_shared<services::purchase::LRInAppPurchaseWebClientDelegate>();
    pagesEnv->takePurchaseDelegate(other);
    pagesEnv->releasePurchaseDelegate(page.get());
    EXPECT_EQ(composition->purchase().delegate(), other);
    pagesEnv->releasePurchaseDelegate(other.get());
    EXPECT_FALSE(composition->purchase().delegate());
}

}  // namespace
