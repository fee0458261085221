// The login page: what the login button's immediate answers show, the
// result table (every result leaves the room, enables the back button
// again; success closes the page's stack), the outside logins' first steps,
// and going back from a pushed and from a presented page.
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "tests/app/hall/login/LoginFixture.h"

namespace loginpage {

using logintest::Log;
using Page = LRLogInViewController;

// Presents the login page over the hall, drives it by fields and taps, and compares what it shows
// and what it asked of the recording login environment. A tap on the login button gets an
// immediate answer from loginAnswer, so a test that wants a refusal sets that first. The final
// result comes later, when the test itself calls OnLoginWithType on the page. Tips, transitions
// and the give-up of a waiting login run on the time that app.advance moves, so the advances
// between steps are part of each test.
class LoginPage : public logintest::LoginFixture {
  public:
    // The page must have finished appearing before frontAs looks for it, hence the advance.
    // EXPECT_TRUE records a missing page but does not stop the test, so a null page still reaches
    // the caller.
    std::shared_ptr<Page> present(bool showBack) {
        router->enterLoginView(hall, LRViewUitily::kShowModal, showBack);
        app.advance(1.0);
        auto page = frontAs<Page>();
        EXPECT_TRUE(page);
        return page;
    }
    void fill(const std::shared_ptr<Page>& page, const std::string& name,
              const std::string& password) {
        page->nameTextField()->setText(name);
        page->passwordTextField()->setText(password);
    }
    void tapLogin(const std::shared_ptr<Page>& page) {
        tapView(page->view()->viewWithTag(Page::kLoginButtonTag));
    }
};

TEST_F(LoginPage, TheLoginButtonSendsTheFieldsAndWaitsBehindTheLoadView) {
    auto page = present(true);
    fill(page, "alice", "pw-1");
    // Focus is set on purpose, so that the last check proves the tap took it away.
    page->nameTextField()->becomeFirstResponder();
    tapLogin(page);
    EXPECT_EQ(login->callsOf("login "), Log({"login alice pw-1"}));
    EXPECT_TRUE(hasLoadView(page));
    EXPECT_FALSE(page->backButton()->isEnabled());
    EXPECT_FALSE(page->nameTextField()->isFirstResponder());
}

TEST_F(LoginPage, AnEmptyFieldShowsTheFailureTipHighUpAndNoNetworkItsIconTip) {
    auto page = present(true);
    login->loginAnswer = LRLoginEnvironment::kEmptyField;
    tapLogin(page);
    EXPECT_EQ(tip(page), "用户登录失败，请您重新尝试！");
    EXPECT_FALSE(hasLoadView(page));
    EXPECT_TRUE(page->backButton()->isEnabled());
    app.advance(2.5);  // the tip has gone
    login->loginAnswer = LRLoginEnvironment::kNoNetwork;
    tapLogin(page);
    EXPECT_EQ(pictureTip(page), "无法连接网络，请配置您的网络重新尝试！");
    EXPECT_FALSE(hasLoadView(page));
}

// One result and what it must show. tipShown is separate from tip because an empty text has two
// meanings: code 50 shows no box, while code 5 with an empty reason shows a box with nothing in
// it.
struct ResultCase {
    int32_t code;
    const char* reason;
    bool tipShown;
    const char* tip;
};
// googletest finds this through the argument's namespace, so it has to stay beside ResultCase.
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << "code " << c.code;
}
class Results : public LoginPage, public ::testing::WithParamInterface<ResultCase> {};
TEST_P(Results, EveryResultLeavesTheRoomAndFreesTheBackButton) {
    auto page = present(true);
    fill(page, "alice", "pw");
    tapLogin(page);
    // Without this precondition the later check for an enabled button could pass although the
    // result changed nothing.
    ASSERT_FALSE(page->backButton()->isEnabled());
    page->OnLoginWithType(GetParam().code, 0, GetParam().reason);
    EXPECT_EQ(login->count("LogOutRoom"), 1u);
    EXPECT_TRUE(page->backButton()->isEnabled());
    EXPECT_FALSE(hasLoadView(page));
    EXPECT_EQ(hasTip(page), GetParam().tipShown);
    EXPECT_EQ(tip(page), GetParam().tip);
    // The fields keep their texts for another try.
    EXPECT_EQ(page->nameTextField()->text(), "alice");
    EXPECT_EQ(page->passwordTextField()->text(), "pw");
    EXPECT_EQ(frontId(), LRScreenId::Login);
}
// Codes 5 and -97 echo the reason they are given. The rows with a fixed text pass an empty reason,
// so a page that echoed it there would show an empty tip and fail.
INSTANTIATE_TEST_SUITE_P(
    Table, Results,
    ::testing::Values(ResultCase{2, "", true, "您的用户名或密码输入错误，请重试！"},
                      ResultCase{5, "帐号已冻结", true, "帐号已冻结"},
                      ResultCase{5, "", true, ""},  // a tip box with no text
                      ResultCase{-97, "另一处登录", true, "另一处登录"},
                      ResultCase{50, "", false, ""}, ResultCase{104, "", false, ""},
                      ResultCase{1000, "", true, "登录超时，请您重新尝试！"},
                      ResultCase{106, "", true, "用户登录失败，请您重新尝试！"},
                      ResultCase{107, "", true, "用户登录失败，请您重新尝试！"},
                      ResultCase{-1, "", true, "用户登录失败，请您重新尝试！"}));

TEST_F(LoginPage, SuccessLeavesTheRoomAndClosesThePresentedPage) {
    auto page = present(false);
    page->OnLoginWithType(1, 10001, "");
    app.advance(1.0);
    EXPECT_EQ(login->count("LogOutRoom"), 1u);
    EXPECT_FALSE(hall->presentedViewController());
}

TEST_F(LoginPage, OpenedWithoutABackButtonItCanOnlyBeLeftByLoggingIn) {
    auto page = present(false);
    EXPECT_FALSE(page->backButton());
    EXPECT_FALSE(page->view()->viewWithTag(Page::kBackButtonTag));
}

TEST_F(LoginPage, BackDismissesAPresentedPageAndPopsAPushedOne) {
    auto page = present(true);
    tapView(page->backButton());
    app.advance(1.0);
    EXPECT_FALSE(hall->presentedViewController());

    auto home = presentLoginHome();
    home->OnConnectionMediaResult(1);
    home->loginAction();
    app.advance(1.0);
    auto pushed = frontAs<Page>();
    ASSERT_TRUE(pushed);
    // No parent here marks the pushed case: back must uncover the login home, not dismiss the
    // whole presented stack.
    EXPECT_FALSE(pushed->parentBaseViewController());
    tapView(pushed->backButton());
    app.advance(1.0);
    EXPECT_EQ(frontId(), LRScreenId::LoginHome);
}

TEST_F(LoginPage, APushedPagesSuccessClosesTheLoginHomeWithIt) {
    auto home = presentLoginHome();
    home->loginAction();
    app.advance(1.0);
    auto pushed = frontAs<Page>();
    ASSERT_TRUE(pushed);
    pushed->OnLoginWithType(1, 10001, "");
    app.advance(1.0);
    // Popping the page alone would leave the login home presented and fail here.
    EXPECT_FALSE(hall->presentedViewController());
}

TEST_F(LoginPage, QQAndMicroblogGiveUpTheKeyboardFirst) {
    auto page = present(true);
    page->passwordTextField()->becomeFirstResponder();
    page->qqLoginAction();
    EXPECT_FALSE(page->passwordTextField()->isFirstResponder());
    page->tolviLoginAction();
    EXPECT_EQ(login->calls, Log({"qqLogin", "karvotolviLogin"}));
    EXPECT_FALSE(hasLoadView(page));
}

TEST_F(LoginPage, AFailedTwitterAuthorisationShowsAnEmptyTipBox) {
    auto page = present(true);
    page->ttLoginAction();
    EXPECT_EQ(login->calls, Log({"removeAccessToken", "showTwitterAuthorization"}));
    // The page has been waiting for this outcome; the box is checked apart from its text because
    // the text is empty.
    login->twitterDone(false);
    EXPECT_TRUE(hasTip(page));
    EXPECT_EQ(tip(page), "");
}

TEST_F(LoginPage, WithoutATwitterClientTheLoginFailsAtOnce) {
    login->twitterClient = false;
    auto page = present(true);
    page->ttLoginAction();
    // No authorisation page; the page's failure path (out of any room).
    EXPECT_EQ(login->calls, Log({"removeAccessToken", "LogOutRoom"}));
    EXPECT_EQ(tip(page), "用户登录失败，请您重新尝试！");
    EXPECT_FALSE(hasLoadView(page));
}

TEST_F(LoginPage, AFacebookLoginGivesUpAfterThirtySecondsButNotAfterItsResult) {
    auto page = present(true);
    page->fbLoginAction();
    EXPECT_TRUE(hasLoadView(page));
    app.advance(30.1);
    EXPECT_FALSE(hasLoadView(page));
    EXPECT_EQ(tip(page), "登录超时，请您重新尝试！");
    // Lets the time-out tip go, so that the closing hasTip check can only see what the second
    // login caused.
    app.advance(3);
    page->fbLoginAction();
    app.advance(5);
    page->OnLoginWithType(-96, 0, "");
    app.advance(3);
    // Another action's load view is not taken away by the old give-up.
    page->addFullLoadView("正在登录...", 0.7);
    // Counted from the second Facebook login, the result came at 5 s, the new load view at 8 s,
    // and this advance ends at 38 s. A give-up still pending would fire at 30 s, inside that
    // stretch, and take the view away.
    app.advance(30);
    EXPECT_TRUE(hasLoadView(page));
    EXPECT_FALSE(hasTip(page));
}

}  // namespace loginpage
