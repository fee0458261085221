// The authorize sheet's view with the scripted web view: the modal layer over
// the window, the panel's size, the page, close button and indicator in it,
// the bounce, and the close button's cancel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Animation.h"
#include "platform/web/ScriptedWebView.h"
#include "services/microblog/KarvoTolviAuthorizeSheet.h"
#include "services/microblog/KarvoTolviAuthorizeView.h"

namespace {

using namespace services::microblog;

class CancelEvents final : public KarvoTolviAuthorizeViewDelegate {
  public:
    void didRecieveAuthorizationCode(KarvoTolviAuthorizeView&, const std::string& c) override {
        seen.push_back("code:" + c);
    }
    void didFailWithErrorInfo(KarvoTolviAuthorizeView&, const nlohmann::json&) override {
        seen.push_back("error");
    }
    void authorizeViewDidCancel(KarvoTolviAuthorizeView&) override { seen.push_back("cancel"); }
    std::vector<std::string> seen;
};

class SheetView : public ::testing::Test {
  public:
    void SetUp() override {
        KarvoTolviSheetOptions options;
        options.window = app.window();
        sheet = std::make_shared<KarvoTolviAuthorizeSheet>(options);
        KarvoTolviAuthorizeViewEnvironment env;
        env.loop = &app.loop();
        env.openPlatformBase = "http://open.test:81";
        env.webView = web;
        env.present = sheet->presentHook();
        env.removed = sheet->removedHook();
        const KarvoTolviParams params = {{"client_id", std::string("3172850046")},
                                         {"response_type", std::string("code")},
                                         {"redirect_uri", std::string("http://app.test/cb")}};
        flow = KarvoTolviAuthorizeView::initWithAuthParams(params, events, env);
        flow->show();
    }
    void TearDown() override {
        flow->hide();
        app.runUntilIdle();
    }

    testkit::HeadlessApp app;
    std::shared_ptr<platform::web::ScriptedWebView> web =
        std::make_shared<platform::web::ScriptedWebView>(app.loop(), ui::Rect{});
    std::shared_ptr<CancelEvents> events = std::make_shared<CancelEvents>();
    std::shared_ptr<KarvoTolviAuthorizeSheet> sheet;
    std::shared_ptr<KarvoTolviAuthorizeView> flow;
};

TEST_F(SheetView, LaysThePanelOverTheWindow) {
    auto modal = sheet->modalBackgroundView();
    ASSERT_TRUE(modal);
    EXPECT_EQ(modal->superview().get(), app.window().get());
    EXPECT_EQ(app.window()->subviews().back(), modal);  // the top layer
    EXPECT_EQ(modal->frame(), app.window()->bounds());
    EXPECT_FALSE(modal->backgroundColor().has_value());
    // 60 % of the landscape application frame (1024 x 748 below the status
    // bar), centred on it.
    EXPECT_EQ(sheet->panel()->bounds().size, (ui::Size{614, 448}));
    EXPECT_EQ(sheet->panel()->center(), (ui::Point{512, 394}));
    EXPECT_EQ(web->frame(), (ui::Rect{11, 11, 592, 427}));
    EXPECT_EQ(web->superview(), sheet->panel());
    EXPECT_EQ(sheet->closeButton()->frame(), (ui::Rect{2, 2, 29, 29}));
    EXPECT_TRUE(sheet->indicatorView()->isAnimating());
    EXPECT_EQ(sheet->indicatorView()->center(), (ui::Point{11 + 296, 11 + 213.5}));
    web->finish();
    EXPECT_FALSE(sheet->indicatorView()->isAnimating());
    web->navigate("http://open.test:81/2/oauth2/login");
    EXPECT_TRUE(sheet->indicatorView()->isAnimating());
    web->fail(-1004);
    EXPECT_FALSE(sheet->indicatorView()->isAnimating());
}

TEST_F(SheetView, PopsInWithTheBounce) {
    // From a scale of 0.001 each step animates to its scale; when one stops
    // the next begins: 1.1 in 0.2 s, 0.9 in 0.15 s, 1 in 0.15 s.
    auto panel = sheet->panel();
    std::vector<double> targets{panel->transform().a};
    for (double t : {0.2, 0.15, 0.15}) {
        app.advance(t);
        targets.push_back(panel->transform().a);
    }
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_NEAR(targets[0], 1.1, 1e-9);
    EXPECT_NEAR(targets[1], 0.9, 1e-9);
    EXPECT_NEAR(targets[2], 1.0, 1e-9);
    EXPECT_NEAR(targets[3], 1.0, 1e-9);
    EXPECT_FALSE(ui::Animator::hasLiveAnimations());
}

TEST_F(SheetView, CloseButtonCancelsAndTheLayerLeavesOnTheNextTurn) {
    app.advance(0.5);
    const ui::Point closeCentre =
        sheet->closeButton()->convertPointToView({14.5, 14.5}, app.window().get());
    app.tap(closeCentre);
    EXPECT_EQ(events->seen, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(web->stops(), 1);
    app.runUntilIdle();
    EXPECT_EQ(sheet->modalBackgroundView(), nullptr);
    for (const auto& v : app.window()->subviews()) EXPECT_NE(v->className(), std::string("View"));
}

TEST_F(SheetView, DrawsTheVeilAndTheFrame) {
    app.advance(0.5);
    web->finish();
    const auto veil = app.pixel(205 + 5, 170 + 200);  // inside the panel, left of the page
    EXPECT_NEAR(veil.r, 0.3 * 0.8, 0.02);             // over the window's black
    const auto page = app.pixel(512, 394);            // the scripted page is white
    EXPECT_GT(page.r, 0.95);
    const auto close = app.pixel(205 + 2 + 14, 170 + 2 + 14);  // the close disc's cross
    EXPECT_GT(close.r, 0.5);
}

}  // namespace
