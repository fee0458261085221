// The sign-in in the authorize sheet end to end: the headless web view loads
// the stand-in's authorize page, which redirects to the app's redirect URI
// with a code; the client exchanges it at the token endpoint.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Doubles.h"
#include "localservice/web/OpenPlatform.h"
#include "localservice/web/WebStandin.h"
#include "platform/app/URLOpener.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "services/microblog/HeadlessWebView.h"
#include "services/web/HttpClient.h"

namespace blogtest {
namespace {

// Drives a whole sign-in against a local web server: logIn() puts up the sheet, its page redirects
// with a code, and the client posts that code to the token endpoint. Client, HTTP client and
// manual clock share one run loop, so a test starts an action and then turns the loop with heard()
// until the delegate has been called. The recorded delegate calls are compared as a whole list, so
// an extra or reordered call fails a test as a missing one does. Consent, secret and scripted
// answers have to be set before logIn().
class CodeExchange : public ::testing::Test {
  public:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body but still run TearDown(), which
        // therefore copes with a sheet that was never shown. The server has to be up before its
        // base address is read below.
        ASSERT_TRUE(standin.start());
        platform.install(standin);
        KarvoTolviEnvironment env;
        env.loop = &loop;
        env.http = &http;
        env.urlOpener = &opener;  // no micro-blog app
        env.openPlatformBase = standin.base();
        // The sheet is kept by a weak pointer, so the fixture does not prolong its life and a test
        // can see that it is really gone.
        env.presentSheet = [this](const std::shared_ptr<KarvoTolviAuthorizeView>& s) { sheet = s; };
        env.sheetRemoved = [this](KarvoTolviAuthorizeView&) { ++sheetsRemoved; };
        client = KarvoTolvi::initWithAppKey(config.appKey, config.appSecret, config.redirectURI,
                                            events, env);
    }
    // A test may end with the sheet still up or an answer still held. The sheet is hidden first
    // and the loop drained while the members that the callbacks write to still exist.
    void TearDown() override {
        if (auto s = sheet.lock()) s->hide();
        loop.runUntilIdle();
        standin.release();
    }
    // Waits for at least n delegate calls, not exactly n. Callers assert the result, because after
    // a wait that failed the checks on the client would mean nothing.
    bool heard(size_t n) {
        return loop.runUntil([&] { return events->seen.size() >= n; });
    }

    // The HTTP client goes before the stand-in, closing its kept-alive
    // connections, so that the stand-in stops at once.
    ls::web::OpenPlatformConfig config;
    // Built from config, so config must stay declared above it; likewise the loop needs the clock
    // and the HTTP client needs the loop.
    ls::web::OpenPlatform platform{config};
    ls::web::WebStandin standin;
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    services::web::HttpClient http{loop};
    platform::ScriptedURLOpener opener;
    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::shared_ptr<KarvoTolvi> client;
    std::weak_ptr<KarvoTolviAuthorizeView> sheet;
    int sheetsRemoved = 0;
};

TEST_F(CodeExchange, SignsInThroughTheSheetAndTheTokenEndpoint) {
    // The capture has to begin before logIn(), or lines written during the sign-in would escape
    // the check at the end.
    platform::LogCapture log;
    client->logIn();
    EXPECT_FALSE(client->ssoLoggingIn());
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(events->seen, (std::vector<std::string>{"login"}));
    EXPECT_EQ(client->userID(), config.uid);
    EXPECT_EQ(client->accessToken(), config.accessToken);
    EXPECT_EQ(client->refreshToken(), config.refreshToken);
    // remindIn counts seconds and the date is in milliseconds, hence the factor 1000. The
    // comparison can be exact because the clock is a manual one.
    EXPECT_EQ(client->expirationDate(), clock.wallMs() + config.remindIn * 1000);
    EXPECT_TRUE(client->isAuthValid());
    EXPECT_EQ(client->request(), nullptr);  // dropped
    // The code was used up by the exchange: none is left open, and one token came of it.
    EXPECT_EQ(platform.openCodes(), 0u);
    EXPECT_EQ(platform.tokensIssued(), 1u);
    // The login can be heard while work is still queued, so the loop is drained before the removed
    // sheets are counted.
    loop.runUntilIdle();
    EXPECT_EQ(sheetsRemoved, 1);
    EXPECT_EQ(sheet.lock(), nullptr);

    // The authorize page was asked for once; its redirect was never fetched.
    ASSERT_EQ(standin.requestCount(ls::web::OpenPlatform::kAuthorizePath), 1u);
    EXPECT_EQ(standin.requestCount("/microblog/callback"), 0u);
    const auto asked = standin.requests(ls::web::OpenPlatform::kAuthorizePath)[0];
    // Compared as raw text, so the order of the fields and the escaping count too: "://" must
    // arrive as %3A%2F%2F. The literals repeat values held in config and must change with them.
    EXPECT_EQ(asked.rawQuery,
              "client_id=3172850046&response_type=code"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2Fmicroblog%2Fcallback&display=mobile");

    // The exchange: the texts in the query, and again as a multipart body.
    ASSERT_EQ(standin.requestCount(ls::web::OpenPlatform::kTokenPath), 1u);
    const auto sent = standin.requests(ls::web::OpenPlatform::kTokenPath)[0];
    EXPECT_EQ(sent.method, "POST");
    const std::string code = sent.value("code").value_or("");
    // A missing code becomes an empty string above and stops the test here, before it is built
    // into the expected texts or searched for in the log.
    ASSERT_EQ(code.size(), 16u);
    EXPECT_EQ(sent.rawQuery,
              "client_id=3172850046&client_secret=5b4f3fe28d416c1b02e43d4500c1bdfe"
              "&grant_type=authorization_code"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2Fmicroblog%2Fcallback&code=" +
                  code);
    // The parts follow the order of the query, but the redirect URI stands here unescaped. The
    // body ends with one more opening boundary line, without the closing "--".
    EXPECT_EQ(sent.body,
              "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
              "Content-Disposition: form-data; name=\"client_id\"\r\n\r\n"
              "3172850046\r\n"
              "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
              "Content-Disposition: form-data; name=\"client_secret\"\r\n\r\n"
              "5b4f3fe28d416c1b02e43d4500c1bdfe\r\n"
              "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
              "Content-Disposition: form-data; name=\"grant_type\"\r\n\r\n"
              "authorization_code\r\n"
              "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
              "Content-Disposition: form-data; name=\"redirect_uri\"\r\n\r\n"
              "http://127.0.0.1:8080/microblog/callback\r\n"
              "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n"
              "Content-Disposition: form-data; name=\"code\"\r\n\r\n" +
                  code +
                  "\r\n"
                  "--293iosfksdfkiowjksdf31jsiuwq003s02dsaffafass3qw\r\n");

    // Neither the code nor the token nor the secret went to a log line.
    RC_LOGW("after: %s %s %s", code.c_str(), config.accessToken.c_str(), config.appSecret.c_str());
    // The warning above hands all three values to the log itself, so this covers what logging does
    // with them as well as what the client writes.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(code), std::string::npos) << line;
        EXPECT_EQ(line.find(config.accessToken), std::string::npos) << line;
        EXPECT_EQ(line.find(config.appSecret), std::string::npos) << line;
    }
}

TEST_F(CodeExchange, TheUsersRefusalOnThePageIsACancel) {
    platform.setConsent(false);
    client->logIn();
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(events->seen, (std::vector<std::string>{"cancel"}));
    // The refusal ends the sign-in before the exchange, so no token request may go out.
    EXPECT_EQ(standin.requestCount(ls::web::OpenPlatform::kTokenPath), 0u);
}

TEST_F(CodeExchange, AWrongSecretFailsWithTheServicesCode) {
    // The authorize query carries no secret, so the page still yields a code and the wrong secret
    // first matters at the token endpoint.
    client->setAppSecret("0000000000000000000000000000dead");
    client->logIn();
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(events->seen, (std::vector<std::string>{"fail:21324"}));
    EXPECT_EQ(events->error.localizedDescription, "invalid_client");
    EXPECT_FALSE(client->isLoggedIn());
}

// One answer of the token endpoint and the delegate calls it must lead to. The name becomes part
// of the test's name, so it must be unique and made of letters and digits.
struct TokenAnswerCase {
    const char* name;
    const char* body;
    std::vector<std::string> heard;
};
// gtest finds this by the argument's namespace and prints the case's name instead of its raw
// bytes.
void PrintTo(const TokenAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class TokenAnswers : public CodeExchange, public ::testing::WithParamInterface<TokenAnswerCase> {};

// Mended: answers that would leave the sign-in without an end report a failure.
TEST_P(TokenAnswers, EndTheSignIn) {
    // Just the token path is scripted; the authorize page still comes from the installed platform,
    // so the client reaches the exchange with a real code.
    standin.script(ls::web::OpenPlatform::kTokenPath,
                   ls::web::Answer{200, GetParam().body, "application/json"});
    client->logIn();
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(events->seen, GetParam().heard);
}

// A token without a uid fails with 203, and an error in the body keeps its own code although the
// HTTP status is 200. A body that is not JSON fails with the status itself, giving fail:200. The
// last case shows that a uid and a remind_in sent as numbers are accepted, zero included.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenAnswers,
    ::testing::Values(
        TokenAnswerCase{"NoUid", "{\"access_token\":\"2.00x\",\"remind_in\":\"10\"}", {"fail:203"}},
        TokenAnswerCase{
            "TokenCode", "{\"error_code\":21327,\"error\":\"expired_token\"}", {"fail:21327"}},
        TokenAnswerCase{"NotJson", "oops", {"fail:200"}},
        TokenAnswerCase{"NumericUidAndRemindInZero",
                        "{\"access_token\":\"2.00x\",\"remind_in\":0,\"uid\":42}",
                        {"login"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A token life past every range, as a JSON number: the far future, never a
// number that wrapped to a past date.
TEST_F(CodeExchange, RemindInPastTheRangeIsTheFarFuture) {
    // The number is 2^64 - 1. Cast to a signed 64-bit integer it would be -1, and the token would
    // have expired one second before it was issued.
    standin.script(ls::web::OpenPlatform::kTokenPath,
                   ls::web::Answer{200,
                                   "{\"access_token\":\"2.00x\",\"uid\":42,"
                                   "\"remind_in\":18446744073709551615}",
                                   "application/json"});
    client->logIn();
    ASSERT_TRUE(heard(1));
    EXPECT_EQ(events->seen, (std::vector<std::string>{"login"}));
    // The date is optional, so it is asserted to be there before it is dereferenced below.
    ASSERT_TRUE(client->expirationDate());
    EXPECT_EQ(*client->expirationDate(), KarvoTolvi::kDistantFutureMs);
    EXPECT_TRUE(client->isAuthValid());
}

TEST_F(CodeExchange, ANewCodeReplacesARunningExchange) {
    ls::web::Answer held;
    held.hold = true;
    // The answers are given in turn: the first exchange is held open without an answer, the second
    // gets the token 2.00y for uid 9.
    standin.script(ls::web::OpenPlatform::kTokenPath,
                   std::vector<ls::web::Answer>{held, ls::web::Answer{200,
                                                                      "{\"access_token\":\"2.00y\","
                                                                      "\"uid\":\"9\",\"remind_in\":"
                                                                      "\"0\"}",
                                                                      "application/json"}});
    client->logIn();
    // The second code must arrive while the first exchange is really under way, so the test waits
    // until the server holds that request.
    ASSERT_TRUE(
        loop.runUntil([&] { return standin.held(ls::web::OpenPlatform::kTokenPath) == 1; }));
    ASSERT_NE(client->request(), nullptr);
    // A second code (the sheet is gone; the delegate call stands for it).
    auto view = KarvoTolviAuthorizeView::initWithAuthParams({}, client, {});
    client->didRecieveAuthorizationCode(*view, "second");
    ASSERT_TRUE(heard(1));
    standin.release();
    EXPECT_EQ(events->seen, (std::vector<std::string>{"login"}));
    // The uid 9 stands in the second answer alone, so it shows which exchange signed the user in.
    EXPECT_EQ(client->userID(), "9");
}

// Checks the resolving of a redirect's target by itself, with no page loaded. A leading slash
// replaces path and query; a bare name replaces what follows the last slash, so "c?d" on /a/b?x
// gives /a/c?d. "//k/z" keeps the base's scheme, and a base without a path gains the slash.
TEST_F(CodeExchange, TheHeadlessViewFollowsRedirectsAsking) {
    EXPECT_EQ(HeadlessWebView::resolve("http://h:1/a/b?x", "/c"), "http://h:1/c");
    EXPECT_EQ(HeadlessWebView::resolve("http://h:1/a/b?x", "c?d"), "http://h:1/a/c?d");
    EXPECT_EQ(HeadlessWebView::resolve("http://h:1/a", "https://k/z"), "https://k/z");
    EXPECT_EQ(HeadlessWebView::resolve("http://h:1/a", "//k/z"), "http://k/z");
    EXPECT_EQ(HeadlessWebView::resolve("http://h:1", "z"), "http://h:1/z");
}

}  // namespace
}  // namespace blogtest
