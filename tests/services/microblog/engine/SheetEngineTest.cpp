// The authorize sheet drawn with the browser engine's web view over a
// headless window: the stand-in's sign-in page inside the dark panel (written
// as a PNG for a person to look at), a tap on its "登录并授权" button through
// the window, and the redirect with the code caught before it loads.
// Needs the engine (software rendering), not a display.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "localservice/web/OpenPlatform.h"
#include "localservice/web/WebStandin.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/web/engine/EngineWebView.h"
#include "platform/web/engine/WebEngine.h"
#include "services/microblog/KarvoTolviAuthorizeSheet.h"
#include "services/microblog/KarvoTolviAuthorizeView.h"
#include "tests/platform/web/EngineWait.h"

namespace {

using namespace services::microblog;

class CodeEvents final : public KarvoTolviAuthorizeViewDelegate {
  public:
    void didRecieveAuthorizationCode(KarvoTolviAuthorizeView&, const std::string& c) override {
        seen.push_back("code:" + c);
    }
    // value() returns the given default when the key is absent, so an error without a code is
    // recorded as "error:".
    void didFailWithErrorInfo(KarvoTolviAuthorizeView&, const nlohmann::json& info) override {
        seen.push_back("error:" + info.value("error_code", std::string()));
    }
    void authorizeViewDidCancel(KarvoTolviAuthorizeView&) override { seen.push_back("cancel"); }
    std::vector<std::string> seen;
};

class SheetEngine : public ::testing::Test {
  public:
    // A failed ASSERT here skips the test body, but TearDown still runs with whatever had been
    // built by then.
    void SetUp() override {
        ASSERT_TRUE(standin.start(0));
        ls::web::OpenPlatformConfig config;
        config.redirectURI = standin.base() + "/microblog/callback";
        config.signInPage = true;
        platform = std::make_unique<ls::web::OpenPlatform>(config);
        platform->install(standin);
        ::platform::web::WebEngineOptions options;
        options.allowedHosts = {"127.0.0.1"};
        engine = ::platform::web::WebEngine::create(app.loop(), options);
        ASSERT_TRUE(engine) << "the browser engine does not start here";
        web = ::platform::web::EngineWebView::create(engine, {});
        KarvoTolviSheetOptions sheetOptions;
        sheetOptions.window = app.window();
        sheet = std::make_shared<KarvoTolviAuthorizeSheet>(sheetOptions);
        KarvoTolviAuthorizeViewEnvironment env;
        env.loop = &app.loop();
        env.openPlatformBase = standin.base();
        env.webView = web;
        // The two hooks are the link between flow and sheet, so the sheet must exist before the
        // flow is created. Nothing is shown until the test calls show().
        env.present = sheet->presentHook();
        env.removed = sheet->removedHook();
        const KarvoTolviParams params = {{"client_id", std::string("3172850046")},
                                         {"response_type", std::string("code")},
                                         {"redirect_uri", config.redirectURI},
                                         {"display", std::string("mobile")}};
        flow = KarvoTolviAuthorizeView::initWithAuthParams(params, events, env);
    }
    void TearDown() override {
        // The flow is null when SetUp stopped early, for instance because the engine did not
        // start.
        if (flow) flow->hide();
        // Lets work queued by hide() run while the flow, the view and the engine still exist.
        app.runUntilIdle();
        flow.reset();
        web.reset();
        engine.reset();
        standin.stop();
    }
    bool waitFor(const std::function<bool()>& done) { return webtest::waitFor(app.loop(), done); }
    std::string eval(const std::string& script) {
        return webtest::evaluate(app.loop(), *web, script);
    }

    // Declared first and so destroyed last: the loop outlives the engine, the view and the flow
    // that were given it.
    testkit::HeadlessApp app;
    ls::web::WebStandin standin;
    std::unique_ptr<ls::web::OpenPlatform> platform;
    std::shared_ptr<::platform::web::WebEngine> engine;
    std::shared_ptr<::platform::web::EngineWebView> web;
    std::shared_ptr<KarvoTolviAuthorizeSheet> sheet;
    std::shared_ptr<CodeEvents> events = std::make_shared<CodeEvents>();
    std::shared_ptr<KarvoTolviAuthorizeView> flow;
};

TEST_F(SheetEngine, SignInPageIsDrawnAndItsButtonBringsTheCode) {
    flow->show();
    // The three bounce steps take 0.2 + 0.15 + 0.15 = 0.5 s; after them the panel has scale 1 and
    // points convert without distortion.
    app.advance(0.5);  // the bounce is over
    ASSERT_TRUE(waitFor([&] { return !flow->isIndicatorSpinning(); }));
    ASSERT_TRUE(waitFor([&] { return eval("document.title") == "授权登录"; }));
    ASSERT_EQ(web->frame(), (ui::Rect{11, 11, 592, 427}));
    // The script gives the button's centre as one text in page coordinates, for example "296,200",
    // which is split at the comma into the point {296, 200}.
    const std::string rect = eval(
        "(function(){var r=document.getElementById('authorize').getBoundingClientRect();"
        "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()");
    const auto comma = rect.find(',');
    ASSERT_NE(comma, std::string::npos) << rect;
    const ui::Point inPage{std::stod(rect.substr(0, comma)), std::stod(rect.substr(comma + 1))};
    // The page's own size follows the web view's frame in the panel, and the
    // red button has been drawn.
    ASSERT_TRUE(waitFor([&] {
        // There may be no frame yet, or one of another size. Once it measures 592 x 427, like the
        // view, a page coordinate can index its pixels directly.
        auto f = web->lastFrame();
        if (!f || f->pixelWidth() != 592 || f->pixelHeight() != 427) return false;
        const auto c = f->pixel(int(inPage.x) - 30, int(inPage.y));
        return c.r > 0.8 && c.g < 0.3;
    }));
    const auto dir = std::filesystem::path(RC_BINARY_DIR) / "web-snapshots";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(app.renderPng((dir / "authorize-sheet.png").string()));
    const ui::Rect panel = sheet->panel()->frame();
    // Five points in from the left edge lies in the 11 point margin beside the page, so this reads
    // the panel's veil: 0.3 * 0.8 = 0.24 over black.
    EXPECT_NEAR(app.pixel(int(panel.origin.x) + 5, int(panel.origin.y) + 200).r, 0.24, 0.03);

    // With the panel's origin at (205, 170) and the page at (11, 11) in it, a page point (296,
    // 200) is tapped at (512, 381) in the window.
    app.tap(web->convertPointToView(inPage, app.window().get()));
    ASSERT_TRUE(waitFor([&] { return !events->seen.empty(); }));
    ASSERT_EQ(events->seen.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the code open.
    EXPECT_EQ(events->seen[0].rfind("code:c0de", 0), 0u) << events->seen[0];
    // The layer is taken out on a later turn of the loop, so it must run before the sheet is
    // checked.
    app.runUntilIdle();
    EXPECT_EQ(sheet->modalBackgroundView(), nullptr);
    // The redirect itself was never fetched.
    EXPECT_EQ(standin.requestCount("/microblog/callback"), 0u);
}

}  // namespace
