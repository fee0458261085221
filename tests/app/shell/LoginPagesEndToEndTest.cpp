// The login pages end to end on the application shell, against the local
// service's stand-ins in this process (the web stand-in with the passport's
// captcha and registration, the account server): a newcomer on a fresh home
// sees the login home, registers with the captcha the passport drew and the
// cookie that came with it, and lands logged in on the hall; then logs out
// and in again by name on the login page.
#include "app/hall/login/LRLogInViewController.h"
#include "app/hall/login/LRLoginHomeViewController.h"
#include "app/hall/login/LRRegisterViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRApplicationShell.h"
#include "app/shell/LRJourneyRoads.h"
#include "localservice/web/PassportService.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/app/shell/ShellFixture.h"

namespace shelltest {
namespace {

class LoginPagesEndToEnd : public ShellFixture {
  protected:
    static constexpr int kOverlaySteps = 60;
    static constexpr int64_t kOverlayWaitMs = 200;
    void SetUp() override {
        CompositionFixture::SetUp();
        passport.install(web);
    }
    // The page in front of the hall (the top of what it presents).
    template <typename Page>
    std::shared_ptr<Page> front(LRApplicationShell& shell) {
        auto hall = shell.router().mainHallViewController();
        if (!hall) return nullptr;
        auto nav =
            std::dynamic_pointer_cast<ui::NavigationController>(hall->presentedViewController());
        return nav ? std::dynamic_pointer_cast<Page>(nav->topViewController()) : nullptr;
    }
    // A tap in the middle of a view, once no overlay of its page covers it.
    void tap(const std::shared_ptr<LRBaseViewController>& page, const ui::ViewPtr& v) {
        ASSERT_TRUE(v);
        // The loop's clock is the test's: tips go as it moves on, and the
        // preview's load view when its media answers.
        auto covered = [&] {
            return page->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag) ||
                   page->view()->viewWithTag(LRBaseViewController::kTextTipTag);
        };
        for (int step = 0; step < kOverlaySteps && covered(); ++step) {
            runUntil([&] { return !covered(); }, kOverlayWaitMs);
            if (page->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag)) joinMedia();
            if (covered()) app.advance(0.5);
        }
        ASSERT_FALSE(page->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag))
            << "the load view stays over the page";
        ASSERT_FALSE(page->view()->viewWithTag(LRBaseViewController::kTextTipTag))
            << "a tip stays over the page";
        // The application's own window (the delegate's), as its host sends it.
        ui::Window* w = v->window();
        ASSERT_TRUE(w);
        if (auto responder = w->firstResponder()) responder->resignFirstResponder();
        const ui::Rect b = v->bounds();
        const ui::Point p = v->convertPointToView({b.midX(), b.midY()}, nullptr);
        w->runPasses();
        w->sendTouch(ui::TouchPhase::Began, p);
        app.runUntilIdle();
        app.advance(0.05);
        w->sendTouch(ui::TouchPhase::Ended, p);
        app.runUntilIdle();
        app.advance(1.0);  // the push or presentation ends
    }
    // The engine's answer to the preview's join (the media server is a
    // fake here), once the bridge asked for it.
    void joinMedia() {
        AvsMsgBusCallback bus = nullptr;
        void* data = nullptr;
        bool asked = false;
        {
            platform::MutexLock l(mediatest::fakeEngine().mutex);
            bus = mediatest::fakeEngine().bus;
            data = mediatest::fakeEngine().busData;
            for (const auto& c : mediatest::fakeEngine().calls)
                asked = asked || c.rfind("ConnAvsMediaServer", 0) == 0;
        }
        if (!bus || !asked) return;
        STRU_CONN_MEDIA_SERVER_DONE done;
        done.result = 1;
        bus(data, kAvsConnMediaServerDone, &done);
        app.runUntilIdle();
    }
    bool loggedInOnTheHall(LRApplicationShell& shell) {
        auto hall = shell.router().mainHallViewController();
        return bridge().isLogin && hall && !hall->presentedViewController();
    }

    ls::web::PassportService passport;
};

TEST_F(LoginPagesEndToEnd, ANewcomerRegistersLandsOnTheHallThenLogsOutAndInByName) {
    account->setLoginAnswer(1, 20001, 77);
    LRApplicationShell shell(*composition, shellOptions());
    ui::Application::shared().setRegistrar(
        std::make_shared<ui::ScriptedRemoteNotificationRegistrar>());
    ASSERT_TRUE(shell.launch(ui::Application::shared()));
    ASSERT_TRUE(runUntil([&] { return front<LRLoginHomeViewController>(shell) != nullptr; }));
    auto home = front<LRLoginHomeViewController>(shell);

    // The login home's register button: the register page, pushed.
    tap(home, home->view()->viewWithTag(LRLoginHomeViewController::kRegisterButtonTag));
    ASSERT_TRUE(runUntil([&] { return front<LRRegisterViewController>(shell) != nullptr; }));
    auto page = front<LRRegisterViewController>(shell);
    // Its captcha, drawn by the passport, with the cookie that came with it.
    ASSERT_TRUE(runUntil([&] { return page->vcodeImageView()->image() != nullptr; }));
    ASSERT_TRUE(page->httpCookie());
    EXPECT_EQ(page->httpCookie()->name, ls::web::PassportService::kSessionCookie);
    EXPECT_EQ(page->httpCookie()->value, passport.lastSession());
    const std::string code = passport.lastCode();
    ASSERT_EQ(code.size(), ls::web::PassportService::kCodeLength);

    page->nameTextField()->setText("newbie01");
    page->passwordTextField()->setText("pw-e2e-62");
    page->nickNameTextField()->setText("新来的");
    // A wrong captcha first: result 10, a new captcha, the form kept.
    page->vcodeTextField()->setText("0000");
    tap(page, page->isReadButton());
    ASSERT_TRUE(page->isRead());
    const std::string firstSession = passport.lastSession();
    tap(page, page->registerButton());
    ASSERT_TRUE(runUntil([&] { return passport.lastSession() != firstSession; }));
    ASSERT_TRUE(runUntil(
        [&] { return page->httpCookie() && page->httpCookie()->value == passport.lastSession(); }));
    EXPECT_EQ(page->nameTextField()->text(), "newbie01");
    EXPECT_TRUE(passport.accounts().empty());

    page->vcodeTextField()->setText(passport.lastCode());
    tap(page, page->registerButton());
    ASSERT_TRUE(runUntil([&] { return loggedInOnTheHall(shell); }));
    ASSERT_EQ(passport.accounts().size(), 1u);
    EXPECT_EQ(passport.accounts()[0].name, "newbie01");
    EXPECT_EQ(passport.accounts()[0].nickName, "新来的");
    // The registration carried the captcha's own cookie.
    const auto registrations = web.requests(ls::web::PassportService::kRegisterPath);
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[1].header("Cookie").value_or(""),
              std::string("PHPSESSID=") + page->httpCookie()->value);
    ASSERT_TRUE(account->lastLogin());
    EXPECT_EQ(account->lastLogin()->name, "newbie01");
    EXPECT_FALSE(hub().currentUserItem()->isGuest.get());

    // Logged out, the login page; in again by name.
    ASSERT_TRUE(takeJourneyRoad(shell, "log-out"));
    ASSERT_TRUE(runUntil([&] { return front<LRLogInViewController>(shell) != nullptr; }));
    auto loginPage = front<LRLogInViewController>(shell);
    EXPECT_FALSE(loginPage->backButton());
    EXPECT_FALSE(bridge().isLogin);
    account->clear();
    loginPage->nameTextField()->setText("newbie01");
    loginPage->passwordTextField()->setText("pw-e2e-62");
    tap(loginPage, loginPage->view()->viewWithTag(LRLogInViewController::kLoginButtonTag));
    ASSERT_TRUE(runUntil([&] { return loggedInOnTheHall(shell); }));
    ASSERT_TRUE(account->lastLogin());
    EXPECT_EQ(account->lastLogin()->name, "newbie01");
    shell.terminate(app.lifecycle());
}

}  // namespace
}  // namespace shelltest
