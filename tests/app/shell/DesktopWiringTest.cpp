// How the application is wired on this desktop, over the composition and
// the shell against the stand-ins: a network change reaches the screen in
// front whatever was made first; no push service, so no device token is
// stored or sent; links open through the browser launcher for http and https
// only; outside logins without a client end at once with the pages' failure;
// the micro-blog sign-in sheet gets its web view from the shell's engine.
#include <memory>
#include <string>
#include <vector>

#include "app/hall/login/LRLogInViewController.h"
#include "app/hall/login/LRLoginHomeViewController.h"
#include "app/shell/LRAppMain.h"
#include "app/shell/LRApplicationShell.h"
#include "model/device/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/ScriptedWebView.h"
#include "platform/web/WebEngineModule.h"
#include "services/microblog/KarvoTolvi.h"
#include "tests/app/shell/ShellFixture.h"

namespace shelltest {
namespace {

constexpr const char* kTokenPath = "/sendjpoint/www/interface/token.api.php";
constexpr const char* kLoginFailed = "用户登录失败，请您重新尝试！";

// What the screen in front hears of network changes.
class NetworkScreen : public services::web::LRWebClientDelegate {
  public:
    void OnNetWorkStatus(int kind) override { kinds.push_back(kind); }
    std::vector<int> kinds;
};

// The watch was made before the composition set its hooks (the fixture makes
// it first): a change still reaches the screen in front.
TEST_F(CompositionFixture, ANetworkChangeAfterTheWatchWasMadeReachesTheScreen) {
    auto front = std::make_shared<NetworkScreen>();
    hub().setDelegate(front);
    ASSERT_TRUE(utility->startNotifier());
    ASSERT_TRUE(reachability->notify(model::kReachabilityReachable | model::kReachabilityIsWWAN));
    ASSERT_TRUE(runUntil([&] { return !front->kinds.empty(); }, 5000));
    EXPECT_EQ(front->kinds, std::vector<int>{2});
    EXPECT_TRUE(utility->isWWANStatu());
    ASSERT_TRUE(reachability->notify(model::kReachabilityReachable));
    ASSERT_TRUE(runUntil([&] { return front->kinds.size() == 2; }, 5000));
    EXPECT_EQ(front->kinds.back(), 1);
    utility->stopNotifier();
}

// Browser starts, recorded instead of made.
struct Browser {
    std::vector<std::string> opened;
    platform::DesktopURLOpener::Launcher launcher() {
        return [this](const std::vector<std::string>& argv) {
            if (argv.size() == 2 && argv[0] == "xdg-open") opened.push_back(argv[1]);
            return true;
        };
    }
};

// A browser engine whose web views are scripted ones, kept for the test.
class ScriptedEngine : public platform::web::WebViewMaker {
  public:
    explicit ScriptedEngine(platform::RunLoop& loop) : loop_(loop) {}
    std::shared_ptr<platform::WebView> makeWebView(const ui::Rect& frame) override {
        auto view = std::make_shared<platform::web::ScriptedWebView>(loop_, frame);
        made.push_back(view);
        return view;
    }
    std::vector<std::shared_ptr<platform::web::ScriptedWebView>> made;

  private:
    platform::RunLoop& loop_;
};

class DesktopWiring : public ShellFixture {
  protected:
    void SetUp() override {
        CompositionFixture::SetUp();
        installDesktopServices(ui::Application::shared(), browser.launcher());
        auto o = shellOptions();
        o.webEngine = engine;
        shell = std::make_unique<LRApplicationShell>(*composition, o);
        ASSERT_TRUE(shell->launch(ui::Application::shared()));
        app.runUntilIdle();
    }
    void TearDown() override {
        app.advance(1.0);
        if (shell) shell->terminate(app.lifecycle());
        shell.reset();
        CompositionFixture::TearDown();
    }
    // The page in front of the hall (the top of what it presents).
    template <typename Page>
    std::shared_ptr<Page> front() {
        auto hall = shell->router().mainHallViewController();
        if (!hall) return nullptr;
        auto nav =
            std::dynamic_pointer_cast<ui::NavigationController>(hall->presentedViewController());
        return nav ? std::dynamic_pointer_cast<Page>(nav->topViewController()) : nullptr;
    }
    // The text of a page's transient tip, or "" when none is up.
    static std::string tipTextOf(const std::shared_ptr<LRBaseViewController>& page) {
        auto tip = page->view()->viewWithTag(LRBaseViewController::kTextTipTag);
        if (!tip) return "";
        std::string text;
        std::vector<ui::ViewPtr> todo{tip};
        while (!todo.empty()) {
            auto v = todo.back();
            todo.pop_back();
            if (auto* l = dynamic_cast<ui::Label*>(v.get())) text += l->text();
            for (const auto& s : v->subviews()) todo.push_back(s);
        }
        return text;
    }

    Browser browser;
    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>(app.loop());
    std::unique_ptr<LRApplicationShell> shell;
};

TEST_F(DesktopWiring, NoDeviceTokenIsStoredOrSentAfterALogin) {
    logIn();
    app.advance(2.0);
    app.runUntilIdle();
    EXPECT_FALSE(hub().getDeviceToken());
    EXPECT_EQ(requestsOf(kTokenPath), 0u);
    EXPECT_EQ(ui::Application::shared().enabledRemoteNotificationTypes(), 0u);
}

TEST_F(DesktopWiring, LinksOpenInTheBrowserOnlyForHttpAndHttps) {
    // The home page, an application's download page, the store's page of
    // the upgrade and its rating page: all in the browser.
    EXPECT_TRUE(utility->openApplicationURL(web.base() + "/"));
    EXPECT_TRUE(utility->openApplicationURL(utility->appLicationURL()));
    EXPECT_TRUE(utility->openAppStoreScoreURL());
    // Anything else: refused, never launched.
    EXPECT_FALSE(utility->openApplicationURL("file:///etc/passwd"));
    EXPECT_FALSE(utility->openApplicationURL("sms:10086"));
    ASSERT_EQ(browser.opened.size(), 3u);
    EXPECT_EQ(browser.opened[0], web.base() + "/");
    EXPECT_EQ(browser.opened[1].rfind("https://", 0), 0u);
    EXPECT_EQ(browser.opened[2].rfind("https://", 0), 0u);
}

// The outside logins without a client here, from the login home a fresh home
// shows: each ends at once with the login failure's tip and the preview
// back; Facebook and Twitter leave the page as it was (no time-out tip 30 s
// later), QQ's failure brings the login page 2 s later.
TEST_F(DesktopWiring, OutsideLoginsWithoutAClientEndAtOnce) {
    ASSERT_TRUE(runUntil([&] { return front<LRLoginHomeViewController>() != nullptr; }));
    auto home = front<LRLoginHomeViewController>();
    // The preview runs: it has a user item of its own.
    ASSERT_TRUE(runUntil([&] {
        app.advance(0.5);
        return hub().currentUserItem() != nullptr;
    }));
    app.advance(3.0);
    struct Way {
        const char* name;
        void (LRLoginHomeViewController::*action)();
    };
    for (Way way : {Way{"Facebook", &LRLoginHomeViewController::fbLoginAction},
                    Way{"Twitter", &LRLoginHomeViewController::ttLoginAction}}) {
        SCOPED_TRACE(way.name);
        ((*home).*way.action)();
        // At once, before the loop runs.
        EXPECT_EQ(tipTextOf(home), kLoginFailed);
        EXPECT_TRUE(hub().currentUserItem());
        // What the preview asked of the web over loopback is answered
        // before the clock runs on: a request still out then would time out
        // on the test's clock, not for want of an answer.
        ASSERT_TRUE(runUntil([&] { return hub().httpClient().running() == 0; }));
        app.advance(31.0);
        app.runUntilIdle();
        EXPECT_EQ(tipTextOf(home), "") << "no time-out tip";
        ASSERT_EQ(front<LRLoginHomeViewController>(), home);
    }
    home->qqLoginAction();
    EXPECT_EQ(tipTextOf(home), kLoginFailed);
    // The preview came back: it made a user item for it again.
    EXPECT_TRUE(hub().currentUserItem());
    app.advance(2.5);
    app.runUntilIdle();
    EXPECT_TRUE(front<LRLogInViewController>()) << "the login page follows a QQ failure";
}

// The micro-blog button: with no micro-blog application here, the sign-in
// sheet shows the service's authorize page in a view of the shell's engine.
TEST_F(DesktopWiring, TheMicroblogSheetShowsItsPageOnTheBrowserEngine) {
    ASSERT_TRUE(runUntil([&] { return front<LRLoginHomeViewController>() != nullptr; }));
    front<LRLoginHomeViewController>()->tolviLoginAction();
    app.runUntilIdle();
    ASSERT_EQ(engine->made.size(), 1u);
    auto page = engine->made[0];
    ASSERT_FALSE(page->loads().empty());
    EXPECT_NE(page->loads()[0].find("/oauth2/authorize"), std::string::npos) << page->loads()[0];
    EXPECT_EQ(page->window(), ui::Application::shared().keyWindow().get())
        << "the page is on screen";
}

}  // namespace
}  // namespace shelltest
