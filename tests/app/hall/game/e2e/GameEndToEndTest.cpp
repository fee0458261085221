// The break-egg game over the composition root's managers, against the local
// service's stand-ins on loopback, with the shell's environment of the game
// pages: a manual game and an auto game each played to their cash-in on the
// web stand-in's scripted prize game (the strikes and the reward as the
// stand-in keeps them), the auto mode's 3-2-1 countdown pictured at its
// half-second steps on the manual clock, and the rules page loaded in the
// browser engine. Pictures go to the build tree (game-e2e/).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/base/LRNavigationController.h"
#include "app/hall/game/LRAppInfoWebViewController.h"
#include "app/hall/game/LRBreakEggViewController.h"
#include "app/hall/game/LRGameRegistration.h"
#include "app/router/LRScreenRegistry.h"
#include "app/shell/LRShellGameEnvironment.h"
#include "app/shell/LRShellWebPagesEnvironment.h"
#include "localservice/web/PrizeGame.h"
#include "localservice/web/WebPages.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PopoverController.h"
#include "services/web/WebSettingKeys.h"
#include "tests/app/hall/game/BreakEggStates.h"
#include "tests/app/shell/HallPagesFixture.h"
#include "tests/platform/web/EngineWait.h"

namespace {

class GameEndToEnd : public shelltest::HallPagesFixture {
  public:
    GameEndToEnd() : HallPagesFixture("game-e2e") {}

    void SetUp() override {
        HallPagesFixture::SetUp();
        if (HasFatalFailure()) return;
        ls::web::SigningKeys keys = signingKeys();
        keys.game =
            settings.getString(services::web::keys::kGameKey, services::web::keys::kGameKeyDefault);
        web.setSigningKeys(keys);
        ls::web::WebPages::install(web);
        ls::web::PrizeGameConfig config;
        config.maxEgg = 10;
        config.price = 10;
        prize = ls::web::installPrizeGame(web, config);
        ui::AlertView::resetStack();

        openRouter();
        pagesEnv = std::make_shared<LRShellWebPagesEnvironment>(*composition, router);
        registerGameScreens(registry, std::make_shared<LRShellGameEnvironment>(pagesEnv), baseEnv);
        showHall();
    }
    void TearDown() override {
        ui::AlertView::resetStack();
        if (popover) popover->dismissPopoverAnimated(false);
        app.runUntilIdle();
        page.reset();
        popover.reset();
        popoverNav.reset();
        if (pagesEnv) pagesEnv->detach();
        HallPagesFixture::TearDown();
    }

    // The page in its popover, as the room screen shows it, with its first
    // state answered.
    void openGame() {
        page = openInRoomPopover<LRBreakEggViewController>(LRScreenId::BreakEgg, {60, 300, 50, 50});
        ASSERT_TRUE(page);
        ASSERT_TRUE(runUntil([&] { return page->shownStateView() != nullptr; }))
            << "no state answer";
        app.runUntilIdle();
    }
    std::string shown() const { return gametest::shownState(*page); }
    bool tapButton(const std::string& picture) {
        return HallPagesFixture::tapButton(page->view(), picture);
    }
    // A strike has gone to the stand-in and its answer is playing.
    bool strikeAnswered(size_t strikes) {
        return runUntil([&] {
            return web.requestCount("/eggmobile/egg_check.php") == strikes &&
                   page->gifImageView()->isPlaying();
        });
    }
    // The cash-in alert's button, then the reloaded state.
    void confirmCashIn() {
        auto alerts = ui::AlertView::visibleStack();
        ASSERT_EQ(alerts.size(), 1u);
        alerts[0]->dismissWithClickedButtonIndex(0, false);
        ASSERT_TRUE(runUntil([&] { return shown() == "begin"; }));
    }

    std::shared_ptr<ls::web::PrizeGame> prize;
    std::shared_ptr<LRShellWebPagesEnvironment> pagesEnv;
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
