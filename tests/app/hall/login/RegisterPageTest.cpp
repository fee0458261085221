// The register page: the captcha fetched at load, on a tap on the picture
// and after result 10, with its cookie kept (an answer without data keeps
// the picture); the form checks in their order through the page; typing
// limits as the fields apply them; the register button's immediate answers
// and its result table; the login after a success, which stops at its
// first failure; the terms page; the password shown and hidden.
#include "localservice/web/PassportService.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "tests/app/hall/login/LoginFixture.h"

namespace registerpage {

using logintest::Log;
using Page = LRRegisterViewController;

// Drives the register page from its first captcha to the login that follows a new account, with
// the recording login environment in place of the network. The test decides when a captcha answer
// arrives, sets registerAnswer or loginAnswer before the step that reads it, and then delivers
// OnRegisterResult and OnLoginWithType by hand. present opens the page; filled also answers the
// first fetch, fills a valid form and empties the call log, so counts after it start from zero.
// The session value inside a captcha's cookie shows which answer the page has kept.
platform::HttpCookie cookie(const std::string& value) {
    platform::HttpCookie c;
    c.name = "PHPSESSID";
    c.value = value;
    c.domain = "passport.test";
    return c;
}

// Without a session the answer carries a picture but no cookie. That differs from a default
// LRCaptchaAnswer, which has neither and plays the part of a timed-out fetch.
LRCaptchaAnswer captcha(const std::string& code, std::optional<std::string> session) {
    LRCaptchaAnswer a;
    a.data = ls::web::PassportService::captchaPng(code);
    if (session) a.cookie = cookie(*session);
    return a;
}

class RegisterPage : public logintest::LoginFixture {
  public:
    // The page presented over the hall; the keyboard (over the page's lower
    // half) put away unless kept.
    std::shared_ptr<Page> present(bool keepKeyboard = false) {
        router->enterRegisterView(hall, LRViewUitily::kShowModal);
        app.advance(1.0);
        auto page = frontAs<Page>();
        EXPECT_TRUE(page);
        // The page is tested again because EXPECT_TRUE only records the failure and goes on.
        if (page && !keepKeyboard) page->nameTextField()->resignFirstResponder();
        app.runUntilIdle();
        return page;
    }
    // A page with its first captcha in and a good form filled, terms ticked.
    std::shared_ptr<Page> filled() {
        auto page = present();
        login->answerCaptcha(captcha("AB12", "s1"));
        page->nameTextField()->setText("newbie01");
        page->passwordTextField()->setText("secret99");
        page->nickNameTextField()->setText("新来的");
        page->vcodeTextField()->setText("AB12");
        // This toggles the box, which starts unticked; calling it again on a filled page would
        // withdraw the consent and make the first form check fail.
        page->selectedAction(*page->isReadButton());
        // Drops the fetch made at load, so that a later count of fetchCaptcha shows new fetches
        // alone.
        login->calls.clear();
        return page;
    }
    // Typed one key at a time.
    void typeKeys(const std::string& keys) {
        // Each key must be its own edit: a whole string in one typeText is judged as one
        // replacement and is accepted or refused as a unit. The loop goes byte by byte, so the
        // keys have to be ASCII.
        for (char c : keys) app.typeText(std::string(1, c));
    }
    void tapRegister(const std::shared_ptr<Page>& page) { tapView(page->registerButton()); }
};

TEST_F(RegisterPage, LoadingFetchesTheCaptchaAndKeepsItsPictureAndCookie) {
    auto page = present(/*keepKeyboard=*/true);
    EXPECT_EQ(login->count("fetchCaptcha"), 1u);
    EXPECT_TRUE(page->nameTextField()->isFirstResponder());
    // The picture stays empty until the answer comes, so the page is already usable while the
    // fetch is under way.
    EXPECT_FALSE(page->vcodeImageView()->image());
    login->answerCaptcha(captcha("AB12", "s1"));
    ASSERT_TRUE(page->vcodeImageView()->image());
    EXPECT_EQ(page->vcodeImageView()->image()->pixelWidth(),
              ls::web::PassportService::kCaptchaWidth);
    EXPECT_EQ(page->vcodeImageView()->tag(), Page::kCaptchaPictureTag);
    ASSERT_TRUE(page->httpCookie());
    EXPECT_EQ(page->httpCookie()->value, "s1");
}

// Picture and cookie are replaced independently. Over the four answers the cookie goes s1, s1, s1,
// s9, while the picture is first set, then kept, then changed and at last emptied.
TEST_F(RegisterPage, ACaptchaFetchThatTimesOutKeepsTheOldPictureAndCookie) {
    auto page = present();
    login->answerCaptcha(captcha("AB12", "s1"));
    const auto shown = page->vcodeImageView()->image();
    tapView(page->view()->viewWithTag(Page::kCaptchaButtonTag));
    EXPECT_EQ(login->count("fetchCaptcha"), 2u);
    login->answerCaptcha({});  // no answer within 3.0 s
    EXPECT_EQ(page->vcodeImageView()->image(), shown);
    EXPECT_EQ(page->httpCookie()->value, "s1");
    // An answer that set no cookie keeps the old one but shows its picture.
    tapView(page->view()->viewWithTag(Page::kCaptchaButtonTag));
    login->answerCaptcha(captcha("CD34", std::nullopt));
    EXPECT_NE(page->vcodeImageView()->image(), shown);
    EXPECT_EQ(page->httpCookie()->value, "s1");
    // Bytes that are no picture give an empty picture.
    tapView(page->view()->viewWithTag(Page::kCaptchaButtonTag));
    LRCaptchaAnswer junk;
    junk.data = std::string("not a picture");
    // Unreadable bytes still count as an answer with data, so the cookie that came with them
    // replaces the old one.
    junk.cookie = cookie("s9");
    login->answerCaptcha(junk);
    EXPECT_FALSE(page->vcodeImageView()->image());
    EXPECT_EQ(page->httpCookie()->value, "s9");
}

// One form as the user leaves it and the tip expected from tapping the register button.
struct FormCase {
    const char* what;
    bool ticked;
    const char* name;
    const char* password;
    const char* nick;
    const char* vcode;
    const char* tip;
};
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.what;
}
class RegisterFormChecks : public RegisterPage, public ::testing::WithParamInterface<FormCase> {};
// No captcha answer is delivered here, so the checks must speak from the fields and the box alone.
// The button stays enabled because nothing was sent that a result could answer.
TEST_P(RegisterFormChecks, TheFirstFailingCheckShowsItsTipAndNothingIsSent) {
    auto page = present();
    const auto& c = GetParam();
    if (c.ticked) page->selectedAction(*page->isReadButton());
    page->nameTextField()->setText(c.name);
    page->passwordTextField()->setText(c.password);
    page->nickNameTextField()->setText(c.nick);
    page->vcodeTextField()->setText(c.vcode);
    tapRegister(page);
    EXPECT_EQ(tip(page), c.tip);
    EXPECT_EQ(login->count("register"), 0u);
    EXPECT_TRUE(page->registerButton()->isEnabled());
}
// One row for each check is enough to show that the page runs them in order and displays the tip;
// the exact limits are tested in LoginRulesTest.cpp.
INSTANTIATE_TEST_SUITE_P(
    InOrder, RegisterFormChecks,
    ::testing::Values(FormCase{"an unticked box with every field empty", false, "", "", "", "",
                               "请确认阅读了Lumora用户服务条款后再注册！"},
                      FormCase{"a name beginning with a digit", true, "1abcdef", "secret99", "小明",
                               "AB12", "用户名仅支持6-16字母或数字，以字母开头，请您重新输入！"},
                      FormCase{"a password of five", true, "newbie01", "12345", "小明", "AB12",
                               "密码输入不符合规则，请您重新输入！"},
                      FormCase{"an empty nickname", true, "newbie01", "secret99", "", "AB12",
                               "昵称仅支持1－20个字符，由汉字，字母，数字组成，请您重新输入！"},
                      FormCase{"no captcha", true, "newbie01", "secret99", "小明", "",
                               "请输入验证码"}));

TEST_F(RegisterPage, TypingStopsAtTheFieldsLimits) {
    auto page = present();
    page->nameTextField()->becomeFirstResponder();
    // Nineteen letters are typed and the first sixteen stay; each further key is refused without
    // disturbing the text. The captcha field below keeps twenty of twenty-four digits in the same
    // way.
    typeKeys("abcdefghijklmnopqrs");
    EXPECT_EQ(page->nameTextField()->text(), "abcdefghijklmnop");
    page->vcodeTextField()->becomeFirstResponder();
    typeKeys("123456789012345678901234");
    EXPECT_EQ(page->vcodeTextField()->text(), "12345678901234567890");
    // A paste over a selection counts the old length too.
    page->passwordTextField()->setText("abcdefghij");
    page->passwordTextField()->becomeFirstResponder();
    // Replacing the five selected characters would leave 5 + 7 = 12, yet the paste is refused
    // whole, because the count is 10 + 7 = 17.
    page->passwordTextField()->setSelectedRange({0, 5});
    app.typeText("0123456");
    EXPECT_EQ(page->passwordTextField()->text(), "abcdefghij");
}

// The delegate method is called directly in place of a key press. The form has to be valid from
// the start, or the last return would end in a tip and not in a register call.
TEST_F(RegisterPage, TheReturnKeyWalksTheFormAndRegistersFromTheCaptcha) {
    auto page = filled();
    page->nameTextField()->becomeFirstResponder();
    page->textFieldShouldReturn(*page->nameTextField());
    EXPECT_TRUE(page->passwordTextField()->isFirstResponder());
    page->textFieldShouldReturn(*page->passwordTextField());
    EXPECT_TRUE(page->nickNameTextField()->isFirstResponder());
    page->textFieldShouldReturn(*page->nickNameTextField());
    EXPECT_TRUE(page->vcodeTextField()->isFirstResponder());
    page->textFieldShouldReturn(*page->vcodeTextField());
    EXPECT_FALSE(page->vcodeTextField()->isFirstResponder());
    EXPECT_EQ(login->count("register"), 1u);
}

TEST_F(RegisterPage, RegisteringSendsTheLatestCaptchasCookieAndWaitsForTheResult) {
    auto page = filled();
    // filled already left the page with cookie s1, so finding s2 in the register call proves that
    // the newer answer's cookie is sent.
    tapView(page->view()->viewWithTag(Page::kCaptchaButtonTag));
    login->answerCaptcha(captcha("ZZ99", "s2"));
    page->vcodeTextField()->setText("ZZ99");
    tapRegister(page);
    EXPECT_EQ(login->callsOf("register"),
              Log({"register newbie01 secret99 新来的 ZZ99 PHPSESSID=s2"}));
    // The button stays disabled until a result arrives, which keeps a second tap from registering
    // twice.
    EXPECT_FALSE(page->registerButton()->isEnabled());
}

TEST_F(RegisterPage, WithoutNetworkOrWithABannedNicknameTheButtonStaysUsable) {
    auto page = filled();
    login->registerAnswer = LRLoginEnvironment::kNoNetwork;
    tapRegister(page);
    EXPECT_EQ(pictureTip(page), "无法连接网络，请配置您的网络重新尝试！");
    EXPECT_TRUE(page->registerButton()->isEnabled());
    // Lets the first tip go, so that the next one is read by itself.
    app.advance(2.5);
    login->registerAnswer = LRLoginEnvironment::kBannedWord;
    tapRegister(page);
    EXPECT_EQ(tip(page), "用户昵称中存在非法字符，请重新输入！");
    EXPECT_TRUE(page->registerButton()->isEnabled());
}

TEST_F(RegisterPage, ResultTenKeepsEveryFieldAndFetchesANewCaptcha) {
    auto page = filled();
    tapRegister(page);
    login->calls.clear();
    // The message passed along with the result differs from the expected tip: the page shows its
    // own text for code 10.
    page->OnRegisterResult(10, "验证码错误");
    EXPECT_EQ(tip(page), "验证码无效，请重新输入");
    EXPECT_EQ(login->count("fetchCaptcha"), 1u);
    EXPECT_TRUE(page->registerButton()->isEnabled());
    EXPECT_EQ(page->nameTextField()->text(), "newbie01");
    EXPECT_EQ(page->passwordTextField()->text(), "secret99");
    EXPECT_EQ(page->nickNameTextField()->text(), "新来的");
    // The old captcha text stays too, although it belongs to the picture now being replaced.
    EXPECT_EQ(page->vcodeTextField()->text(), "AB12");
}

TEST_F(RegisterPage, OtherFailuresShowTheirTipAndKeepTheCaptcha) {
    auto page = filled();
    tapRegister(page);
    login->calls.clear();
    page->OnRegisterResult(3, "");
    EXPECT_EQ(tip(page), "用户名被占用！");
    // The tip for code 3 must be gone first, or the check that code 1 shows nothing would find it.
    app.advance(2.5);
    page->OnRegisterResult(1, "");
    EXPECT_FALSE(hasTip(page));
    EXPECT_EQ(login->count("fetchCaptcha"), 0u);
    // Neither code may be taken for a new account, which would start a login.
    EXPECT_EQ(login->count("login"), 0u);
}

TEST_F(RegisterPage, ANewAccountLogsInWithTheNameAndPasswordAsTyped) {
    auto page = filled();
    tapRegister(page);
    // A result this large means success; the test uses the same number again as the second
    // argument of the login result.
    page->OnRegisterResult(20001, "注册成功");
    EXPECT_EQ(login->callsOf("login"), Log({"login newbie01 secret99"}));
    EXPECT_FALSE(hasLoadView(page));
    page->OnLoginWithType(1, 20001, "");
    app.advance(1.0);
    EXPECT_FALSE(hall->presentedViewController());
}

TEST_F(RegisterPage, AFailedLoginAfterRegisteringShowsItsTipAndDoesNotTryAgain) {
    auto page = filled();
    tapRegister(page);
    page->OnRegisterResult(20001, "");
    page->OnLoginWithType(2, 0, "");
    EXPECT_EQ(tip(page), "您的用户名或密码输入错误，请重试！");
    // A second failure is delivered without a second login, to show that the page reports it and
    // still does not retry.
    page->OnLoginWithType(1000, 0, "");
    EXPECT_EQ(tip(page), "登录超时，请您重新尝试！");
    // A minute gives any delayed retry the time to show up in the count below.
    app.advance(60);
    EXPECT_EQ(login->count("login"), 1u);
    EXPECT_EQ(frontId(), LRScreenId::Register);
}

TEST_F(RegisterPage, TheLoginAfterRegisteringRefusedAtOnceShowsItsTip) {
    auto page = filled();
    // Must be set before the register result, because that call starts the login and gets the
    // answer at once. No register tap is needed, as the result is handed straight to the page.
    login->loginAnswer = LRLoginEnvironment::kNoNetwork;
    page->OnRegisterResult(20001, "");
    EXPECT_EQ(pictureTip(page), "无法连接网络，请配置您的网络重新尝试！");
}

TEST_F(RegisterPage, TheTermsOpenInThePushedWebPage) {
    auto page = present();
    tapView(page->view()->viewWithTag(Page::kTermsButtonTag));
    app.advance(1.0);
    // The web page is a stub that keeps its request, so the test checks the address, title and
    // navigation flag the register page asked for, not any loaded content.
    auto web = frontAs<LRStubScreen>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->screenId(), LRScreenId::WebPage);
    EXPECT_EQ(web->request().urlString, "http://passport.test/tk.php");
    EXPECT_EQ(web->request().title, "Lumora用户服务条款");
    EXPECT_TRUE(web->request().isShowNavANDBack);
}

TEST_F(RegisterPage, TheCheckBoxesShowTheirMark) {
    auto page = present();
    auto terms = page->isReadButton();
    tapView(terms);
    EXPECT_TRUE(page->isRead());
    ASSERT_TRUE(terms->currentImage());
    EXPECT_EQ(terms->currentImage()->name(), Page::kCheckedPicture);
    tapView(terms);
    EXPECT_FALSE(page->isRead());
    EXPECT_FALSE(terms->currentImage());

    // viewWithTag returns a general view; the cast gives null if the tagged view is not a button.
    auto show =
        std::dynamic_pointer_cast<ui::Button>(page->view()->viewWithTag(Page::kShowPasswordBoxTag));
    page->passwordTextField()->setText("secret");
    tapView(show);
    EXPECT_FALSE(page->passwordTextField()->isSecureTextEntry());
    // displayText is what the field draws, so it equals the password while shown and must differ
    // from it once hidden again.
    EXPECT_EQ(page->passwordTextField()->displayText(), "secret");
    tapView(show);
    EXPECT_TRUE(page->passwordTextField()->isSecureTextEntry());
    EXPECT_NE(page->passwordTextField()->displayText(), "secret");
    // Switching between shown and hidden must not cost the field its focus or its place in the
    // view tree.
    EXPECT_TRUE(page->passwordTextField()->isFirstResponder());
    EXPECT_TRUE(page->passwordTextField()->superview());
}

TEST_F(RegisterPage, BackDismissesThePresentedPage) {
    auto page = present();
    tapView(page->backButton());
    app.advance(1.0);
    EXPECT_FALSE(hall->presentedViewController());
}

}  // namespace registerpage
