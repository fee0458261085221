// The break-egg game over the composition root's managers, against the local
// service's stand-ins on loopback, with the shell's environment of the game
// pages: a manual game and an auto game each played to their cash-in on the
// web stand-in's scripted prize game (the strikes and the reward as the
// stand-in keeps them), the auto mode's 3-2-1 countdown pictured at its
// half-second steps on the manual clock, and the rules page loaded in the
// browser engine. Pictures go to the build tree (game-e2e/).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/base/LRNavigationController.h"
#include "app/hall/game/LRAppInfoWebViewController.h"
#include "app/hall/game/LRBreakEggViewController.h"
#include "app/hall/game/LRGameRegistration.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRStubScreens.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRShellEnvironments.h"
#include "app/shell/LRShellGameEnvironment.h"
#include "app/shell/LRShellWebPagesEnvironment.h"
#include "localservice/web/PrizeGame.h"
#include "localservice/web/WebPages.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/PopoverController.h"
#include "services/web/WebSettingKeys.h"
#include "tests/app/shell/CompositionFixture.h"
#include "tests/platform/web/EngineWait.h"

namespace {

class TestRouterEnvironment : public LRShellRouterEnvironment {
  public:
    using LRShellRouterEnvironment::LRShellRouterEnvironment;
    std::shared_ptr<ui::ViewController> hallViewController() override { return hall; }
    std::shared_ptr<ui::Window> window() override { return win; }
    std::shared_ptr<ui::ViewController> hall;
    std::shared_ptr<ui::Window> win;
};

class GameEndToEnd : public shelltest::CompositionFixture {
  public:
    static constexpr int64_t kUser = 10001;  // the account stand-in's login answer

    void SetUp() override {
        CompositionFixture::SetUp();
        if (HasFatalFailure()) return;
        ls::web::SigningKeys keys;
        keys.statistics = settings.getString("/web/keys/statistics");
        keys.passport = settings.getString("/web/keys/passport");
        keys.login = settings.getString("/web/keys/login");
        keys.game =
            settings.getString(services::web::keys::kGameKey, services::web::keys::kGameKeyDefault);
        web.setSigningKeys(keys);
        ls::web::WebPages::install(web);
        ls::web::PrizeGameConfig config;
        config.maxEgg = 10;
        config.price = 10;
        prize = ls::web::installPrizeGame(web, config);
        ui::AlertView::resetStack();

        routerEnv =
            std::make_shared<TestRouterEnvironment>(*composition, std::weak_ptr<LRAppDelegate>());
        router = LRViewUitily::create(routerEnv, registry, app.notifications());
        registerStubScreens(registry, router);
        baseEnv = std::make_shared<LRShellBaseEnvironment>(*composition, router);
        pagesEnv = std::make_shared<LRShellWebPagesEnvironment>(*composition, router);
        registerGameScreens(registry, std::make_shared<LRShellGameEnvironment>(pagesEnv), baseEnv);
        hall = registry.make(LRScreenId::Hall);
        nav = LRNavigationController::initWithRootViewController(hall);
        routerEnv->hall = hall;
        routerEnv->win = app.window();
        app.showController(nav);
        app.runUntilIdle();
    }
    void TearDown() override {
        ui::AlertView::resetStack();
        if (popover) popover->dismissPopoverAnimated(false);
        app.runUntilIdle();
        page.reset();
        popover.reset();
        popoverNav.reset();
        if (pagesEnv) pagesEnv->detach();
        if (baseEnv) baseEnv->detach();
        if (routerEnv) {
            routerEnv->hall.reset();
            routerEnv->win.reset();
        }
        CompositionFixture::TearDown();
    }

    // The page in its popover, as the room screen shows it, with its first
    // state answered.
    void openGame() {
        popoverNav = LRNavigationController::initWithRootViewController(nullptr);
        popover = std::make_shared<ui::PopoverController>(popoverNav);
        LRScreenRequest q;
        q.popoverController = popover;
        page = std::dynamic_pointer_cast<LRBreakEggViewController>(
            registry.make(LRScreenId::BreakEgg, q));
        ASSERT_TRUE(page);
        DisableExtendedLayoutEdges(*page);
        popoverNav->pushViewController(page, false);
        page->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                          ui::AutoresizingFlexibleHeight);
        popover->presentPopoverFromRect({60, 300, 50, 50}, *hall->view(),
                                        ui::PopoverArrowDirectionLeft, false);
        ASSERT_TRUE(runUntil([&] { return page->shownStateView() != nullptr; }))
            << "no state answer";
        app.runUntilIdle();
    }
    std::string shown() const {
        const ui::ViewPtr v = page->shownStateView();
        if (!v) return "none";
        if (v == page->beginView()) return "begin";
        if (v == page->noAutoBreakView()) return "manual";
        if (v == page->autoBreakView()) return "auto";
        if (v == page->againOrOverView()) return "broken";
        return "max";
    }
    bool tapButton(const std::string& picture) {
        std::shared_ptr<ui::Button> found;
        std::function<void(const ui::ViewPtr&)> walk = [&](const ui::ViewPtr& v) {
            if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) {
                auto image = b->backgroundImageForState(ui::ControlStateNormal);
                if (image && image->name() == picture && !found) found = b;
            }
            for (const auto& s : v->subviews()) walk(s);
        };
        walk(page->view());
        if (!found) return false;
        const auto b = found->bounds();
        app.tap(found->convertPointToView({b.width() / 2, b.height() / 2}, nullptr));
        return true;
    }
    // A strike has gone to the stand-in and its answer is playing.
    bool strikeAnswered(size_t strikes) {
        return runUntil([&] {
            return web.requestCount("/eggmobile/egg_check.php") == strikes &&
                   page->gifImageView()->isPlaying();
        });
    }
    void writePicture(const std::string& name) {
        const auto dir = std::filesystem::path(RC_BINARY_DIR) / "game-e2e";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(app.renderPng((dir / name).string()));
    }
    // The cash-in alert's button, then the reloaded state.
    void confirmCashIn() {
        auto alerts = ui::AlertView::visibleStack();
        ASSERT_EQ(alerts.size(), 1u);
        alerts[0]->dismissWithClickedButtonIndex(0, false);
        ASSERT_TRUE(runUntil([&] { return shown() == "begin"; }));
    }

    LRScreenRegistry registry;
    std::shared_ptr<ls::web::PrizeGame> prize;
    std::shared_ptr<TestRouterEnvironment> routerEnv;
    std::shared_ptr<LRViewUitily> router;
    std::shared_ptr<LRShellBaseEnvironment> baseEnv;
    std::shared_ptr<LRShellWebPagesEnvironment> pagesEnv;
    std::shared_ptr<LRBaseViewController> hall;
    std::shared_ptr<LRNavigationController> nav;
    std::shared_ptr<LRNavigationController> popoverNav;
    ui::PopoverControllerPtr popover;
    std::shared_ptr<LRBreakEggViewController> page;
};

TEST_F(GameEndToEnd, AManualGameToItsCashIn) {
    prize->setOutcomes("++-++");
    logIn();
    enterLocalRoom();
    openGame();
    EXPECT_EQ(shown(), "begin");
    EXPECT_EQ(page->useLabel()->text(), "凿蛋消耗:10J点");
    writePicture("manual-1-begin.png");
    // Rise, rise, fall back, rise, rise: grade 3.
    const char* titles[] = {"恭喜凿出纹蛋(1级)", "恭喜凿出木蛋(2级)", "蛋变回纹蛋(1级)",
                            "恭喜凿出木蛋(2级)", "恭喜凿出瓷蛋(3级)"};
    for (size_t i = 0; i < std::size(titles); ++i) {
        ASSERT_TRUE(tapButton(i == 0 ? "eggbginButton" : "eggKeepButton"));
        app.advance(1.0);  // the hammer's swing and back
        ASSERT_TRUE(strikeAnswered(i + 1));
        if (i == 4) writePicture("manual-2-rising.png");
        app.advance(2.0);  // the frame set
        ASSERT_EQ(shown(), "manual") << "strike " << i + 1;
        EXPECT_EQ(page->noAutoBreaktitleLabel()->text(), titles[i]);
    }
    EXPECT_EQ(page->noAutoBreakPaycashLabel()->text(), "价值:80币");
    EXPECT_EQ(prize->grade(kUser), 3);
    writePicture("manual-3-grade3.png");
    ASSERT_TRUE(tapButton("eggPaycashButton"));
    ASSERT_TRUE(runUntil([&] { return !ui::AlertView::visibleStack().empty(); }));
    EXPECT_EQ(ui::AlertView::visibleStack()[0]->message(),
              "恭喜您将鸡蛋凿到瓷蛋(3级)，获得80J点奖励");
    writePicture("manual-4-cash-in.png");
    EXPECT_EQ(prize->balance(kUser), 100000 - 5 * 10 + 80);
    EXPECT_EQ(prize->grade(kUser), 0);
    confirmCashIn();
    EXPECT_EQ(page->noAutoBreaktitleLabel()->text(), "");
}

TEST_F(GameEndToEnd, AnAutoGameToItsTargetAndCashIn) {
    // Rise, rise, fall back, then rise to the target 5.
    prize->setOutcomes("++-++++");
    logIn();
    enterLocalRoom();
    openGame();
    ASSERT_EQ(shown(), "begin");
    ASSERT_TRUE(tapButton("eggAutoButton"));
    ASSERT_EQ(shown(), "auto");
    const auto& digits = page->afterTimeLabel();
    const char* expected[] = {"3", "2", "1"};
    for (int step = 0; step < 3; ++step) {
        app.advance(0.5);
        ASSERT_FALSE(digits->isHidden());
        EXPECT_EQ(digits->text(), expected[step]);
        writePicture(std::string("auto-countdown-") + expected[step] + ".png");
    }
    EXPECT_EQ(web.requestCount("/eggmobile/egg_check.php"), 0u);
    app.advance(0.5);
    for (size_t strike = 1; strike <= 7; ++strike) {
        ASSERT_TRUE(strikeAnswered(strike)) << "strike " << strike;
        app.advance(2.0);  // the frame set, then the next countdown
        if (strike < 7) {
            ASSERT_EQ(shown(), "auto") << "strike " << strike;
            ASSERT_TRUE(page->isAutoBreakEgg());
            if (strike == 3) writePicture("auto-after-a-fall.png");
            app.advance(2.0);
        }
    }
    EXPECT_FALSE(page->isAutoBreakEgg());
    ASSERT_EQ(shown(), "manual");
    EXPECT_EQ(page->noAutoBreaktitleLabel()->text(), "恭喜凿出银蛋(5级)");
    EXPECT_EQ(page->noAutoBreakPaycashLabel()->text(), "价值:320币");
    writePicture("auto-target-reached.png");
    app.advance(5.0);
    EXPECT_EQ(web.requestCount("/eggmobile/egg_check.php"), 7u) << "the auto mode went on";
    ASSERT_TRUE(tapButton("eggPaycashButton"));
    ASSERT_TRUE(runUntil([&] { return !ui::AlertView::visibleStack().empty(); }));
    EXPECT_EQ(ui::AlertView::visibleStack()[0]->message(),
              "恭喜您将鸡蛋凿到银蛋(5级)，获得320J点奖励");
    EXPECT_EQ(prize->balance(kUser), 100000 - 7 * 10 + 320);
    confirmCashIn();
    // Every request named the user and the room it is in.
    for (const auto& r : web.requests("/eggmobile/egg_check.php")) {
        EXPECT_EQ(r.value("user_id"), std::to_string(kUser));
        EXPECT_EQ(r.value("roomid"), std::to_string(kLocalRoom));
        EXPECT_EQ(r.signatureOk, true);
    }
}

TEST_F(GameEndToEnd, TheRulesPageLoadsInTheGamesPopover) {
    logIn();
    enterLocalRoom();
    openGame();
    ASSERT_TRUE(tapButton("eggInfoButton"));
    app.advance(1.0);
    auto rules =
        std::dynamic_pointer_cast<LRAppInfoWebViewController>(popoverNav->topViewController());
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->url(), web.base() + ls::web::WebPages::kRulesPath);
    ASSERT_TRUE(rules->webView()) << "the browser engine does not start here";
    ASSERT_TRUE(runUntil(
        [&] { return !rules->view()->viewWithTag(LRAppInfoWebViewController::kLoadingCoverTag); },
        webtest::kEngineWaitMs));
    // The page's red header drawn at the top of the web view.
    EXPECT_TRUE(runUntil(
        [&] {
            const ui::Point at = rules->webView()->view()->convertPointToView({20, 8}, nullptr);
            const auto c = app.pixel(int(at.x), int(at.y));
            return c.r > 0.6 && c.g < 0.4;
        },
        webtest::kEngineWaitMs));
    writePicture("rules-page.png");
}

}  // namespace
