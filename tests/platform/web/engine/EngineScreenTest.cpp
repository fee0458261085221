// The engine's web view inside a screen of the headless app: the stand-in's
// activity page (Chinese text, a form) drawn by the engine below a title
// bar, written as a PNG for a person to look at and probed by pixels; a tap
// on the page's field through the window and typed text reach the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "localservice/web/WebPages.h"
#include "localservice/web/WebStandin.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Label.h"
#include "platform/web/engine/EngineWebView.h"
#include "platform/web/engine/WebEngine.h"
#include "tests/platform/web/EngineWait.h"
#include "tests/platform/web/Recorder.h"

namespace {

using platform::web::EngineWebView;
using platform::web::WebEngine;

constexpr double kBarHeight = 64;

class EngineScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(standin.start(0));
        ls::web::WebPages::install(standin);
        platform::web::WebEngineOptions options;
        options.allowedHosts = {"127.0.0.1"};
        engine = WebEngine::create(app.loop(), options);
        ASSERT_TRUE(engine);
        auto screen = std::make_shared<ui::View>(ui::Rect{0, 0, 1024, 768});
        screen->setBackgroundColor(gfx::Color::white(0.94));
        auto bar = std::make_shared<ui::View>(ui::Rect{0, 0, 1024, kBarHeight});
        bar->setBackgroundColor(gfx::Color::rgba(0.12, 0.12, 0.14));
        auto title = std::make_shared<ui::Label>(ui::Rect{0, 20, 1024, 44});
        title->setText("活动中心");
        title->setTextColor(gfx::Color::whiteColor());
        title->setFont(gfx::Font::boldSystemFont(20));
        title->setTextAlignment(ui::TextAlignment::Center);
        bar->addSubview(title);
        web = EngineWebView::create(engine, {0, kBarHeight, 1024, 704});
        web->setDelegate(recorder);
        screen->addSubview(bar);
        screen->addSubview(web);
        app.show(screen);
    }
    void TearDown() override {
        web.reset();
        engine.reset();
        standin.stop();
    }
    bool waitFor(const std::function<bool()>& done) { return webtest::waitFor(app.loop(), done); }
    std::string eval(const std::string& script) {
        return webtest::evaluate(app.loop(), *web, script);
    }

    testkit::HeadlessApp app;
    ls::web::WebStandin standin;
    std::shared_ptr<WebEngine> engine;
    std::shared_ptr<EngineWebView> web;
    std::shared_ptr<webtest::Recorder> recorder = std::make_shared<webtest::Recorder>();
};

TEST_F(EngineScreenTest, ActivityPageIsDrawnInTheScreen) {
    recorder->bridge = platform::ScriptBridge{"external", {{"GetUserInfo", "1234,6f0a"}}};
    web->loadRequest(standin.base() + "/event/1.html");
    ASSERT_TRUE(waitFor([&] { return recorder->finishes == 1 && !recorder->calls.empty(); }));
    // The page as it waits for the app's answer, then with it: the answer's
    // line is drawn anew.
    ASSERT_TRUE(waitFor([&] {
        return eval("document.getElementById('account').textContent") == "欢迎，用户 1234" ||
               eval("document.getElementById('account').textContent") == "用户 1234";
    }));
    ASSERT_TRUE(waitFor([&] { return web->lastFrame() != nullptr; }));
    const ui::Rect answerLine{100, 86, 200, 24};  // page coordinates
    auto region = [&] {
        std::vector<uint32_t> px;
        auto f = web->lastFrame();
        for (int y = int(answerLine.origin.y);
             y < int(answerLine.origin.y + answerLine.size.height); ++y)
            for (int x = int(answerLine.origin.x);
                 x < int(answerLine.origin.x + answerLine.size.width); ++x) {
                const auto c = f->pixel(x, y);
                px.push_back(uint32_t(c.r * 255) << 16 | uint32_t(c.g * 255) << 8 |
                             uint32_t(c.b * 255));
            }
        return px;
    };
    const auto waiting = region();
    web->answerScriptCall(recorder->calls[0], "欢迎回来");
    ASSERT_TRUE(waitFor([&] {
        return eval("document.getElementById('answer').textContent") == "欢迎回来" &&
               region() != waiting;
    }));
    ASSERT_TRUE(waitFor([&] {
        // The page's red header is at the top of the view, its beige body below.
        const auto header = app.pixel(40, int(kBarHeight) + 8);
        return header.r > 0.6 && header.g < 0.4;
    }));
    const auto dir = std::filesystem::path(RC_BINARY_DIR) / "web-snapshots";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(app.renderPng((dir / "activity-in-screen.png").string()));
    const auto barPixel = app.pixel(10, 10);
    EXPECT_LT(barPixel.r, 0.2);  // the screen's own bar above the page
    const auto body = app.pixel(1000, 700);
    EXPECT_GT(body.r, 0.85);  // the page's body colour, not the screen's grey
    EXPECT_LT(body.b, 0.93);
}

TEST_F(EngineScreenTest, TapInTheWindowFocusesTheFieldAndTypingFillsIt) {
    web->loadRequest(standin.base() + "/event/2.html");
    ASSERT_TRUE(waitFor([&] { return recorder->finishes == 1 && web->lastFrame(); }));
    const std::string rect = eval(
        "(function(){var r=document.getElementById('message').getBoundingClientRect();"
        "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()");
    const auto comma = rect.find(',');
    ASSERT_NE(comma, std::string::npos) << rect;
    const ui::Point at{std::stod(rect.substr(0, comma)),
                       kBarHeight + std::stod(rect.substr(comma + 1))};
    ASSERT_TRUE(waitFor([&] {
        app.tap(at);
        return eval("document.activeElement.id") == "message";
    }));
    EXPECT_EQ(app.window()->firstResponder().get(), web.get());
    app.typeText("好的");
    ASSERT_TRUE(
        waitFor([&] { return eval("document.getElementById('message').value") == "好的"; }));
}

TEST_F(EngineScreenTest, RulesPageFitsTheGamePopover) {
    // The game's popover: a 320 x 416 page under the title bar.
    web->setFrame({0, kBarHeight, 320, 416});
    web->loadRequest(standin.base() + ls::web::WebPages::kRulesPath);
    ASSERT_TRUE(waitFor([&] { return recorder->finishes == 1; }));
    ASSERT_EQ(eval("document.documentElement.scrollWidth <= 320 ? 'fits' : 'wider'"), "fits");
    ASSERT_TRUE(waitFor([&] {
        auto f = web->lastFrame();
        if (!f || f->pixelWidth() != 320 || f->pixelHeight() != 416) return false;
        const auto header = f->pixel(5, 8);
        const auto body = f->pixel(315, 410);  // the page's beige, not the view's white
        return header.r > 0.6 && header.g < 0.4 && body.r > 0.9 && body.b < 0.93;
    }));
    const auto dir = std::filesystem::path(RC_BINARY_DIR) / "web-snapshots";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(app.renderPng((dir / "rules-in-popover.png").string()));
}

}  // namespace
