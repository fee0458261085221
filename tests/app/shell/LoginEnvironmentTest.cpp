// The login pages' environment over the composition, against the web
// stand-in's passport: the captcha comes with the cookie its own answer set
// (never a cookie another page left in the client), a captcha that does not
// answer within 3.0 s gives no picture and no cookie, and the registration
// carries the cookie it is given as its only cookie.
#include "app/shell/LRShellLoginEnvironment.h"
#include "localservice/web/PassportService.h"
#include "services/web/HttpClient.h"
#include "tests/app/shell/CompositionFixture.h"

namespace shelltest {
namespace {

class LoginEnvironment : public CompositionFixture {
  protected:
    void SetUp() override {
        CompositionFixture::SetUp();
        passport.install(web);
        env =
            std::make_shared<LRShellLoginEnvironment>(*composition, std::weak_ptr<LRViewUitily>());
    }
    void TearDown() override {
        env.reset();
        CompositionFixture::TearDown();
    }
    std::optional<LRCaptchaAnswer> fetch() {
        std::optional<LRCaptchaAnswer> got;
        env->fetchCaptcha([&](LRCaptchaAnswer a) { got = std::move(a); });
        runUntil([&] { return got.has_value(); });
        return got;
    }

    ls::web::PassportService passport;
    std::shared_ptr<LRShellLoginEnvironment> env;
};

TEST_F(LoginEnvironment, TheCaptchaComesWithTheCookieItsAnswerSet) {
    // Another page of the service left a cookie of the same name in the
    // client's jar first.
    services::web::HttpRequest terms;
    terms.url = web.base() + "/tk.php";
    web.respond("/tk.php", [](const ls::web::LoggedRequest&) {
        ls::web::Answer a;
        a.headers.emplace_back("Set-Cookie", "PHPSESSID=from-another-page; Path=/");
        a.headers.emplace_back("Set-Cookie", "other=1; Path=/");
        return a;
    });
    ASSERT_EQ(hub().httpClient().sendSync(terms).status, 200);

    auto answer = fetch();
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->data);
    EXPECT_EQ(answer->data->substr(1, 3), "PNG");
    ASSERT_TRUE(answer->cookie);
    EXPECT_EQ(answer->cookie->name, "PHPSESSID");
    EXPECT_EQ(answer->cookie->value, passport.lastSession());
    EXPECT_EQ(answer->cookie->domain, "127.0.0.1");
    // The captcha request itself carried no cookie of the jar.
    const auto fetched = web.requests(ls::web::PassportService::kCaptchaPath);
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_FALSE(fetched[0].header("Cookie"));

    // The registration sends that cookie, and only it (the captcha is used
    // up once it is through).
    const std::string code = passport.lastCode();
    ASSERT_NE(env->userRegisterWithName("newbie01", "pw-62-env", "新来的", code, answer->cookie),
              LRLoginEnvironment::kNoNetwork);
    ASSERT_TRUE(web.waitForRequests(3));
    const auto sent = web.requests(ls::web::PassportService::kRegisterPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Cookie").value_or(""), "PHPSESSID=" + answer->cookie->value);
    EXPECT_EQ(sent[0].value("nick_nm").value_or(""), "新来的");
    EXPECT_EQ(sent[0].value("vcode").value_or(""), code);
}

TEST_F(LoginEnvironment, ACaptchaThatDoesNotAnswerInThreeSecondsGivesNothing) {
    ls::web::Answer slow;
    slow.body = ls::web::PassportService::captchaPng("SLOW");
    slow.contentType = "image/png";
    slow.headers.emplace_back("Set-Cookie", "PHPSESSID=late; Path=/");
    slow.delayMs = 4000;
    web.script(ls::web::PassportService::kCaptchaPath, slow);
    auto answer = fetch();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->data);
    EXPECT_FALSE(answer->cookie);
    web.release();
}

}  // namespace
}  // namespace shelltest
