// The micro-blog client's sign-in without the network: single sign-on
// through the micro-blog app, its answers, the return to the foreground, the
// sheet's reports, the token's expiry and the requests without a token.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Doubles.h"
#include "platform/app/URLOpener.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "services/web/HttpClient.h"

namespace blogtest {
namespace {

// Runs the client's whole sign-in against doubles: a URL opener that takes only the prefixes a
// test adds, a scripted web view and a clock moved by hand. logIn() either hands over to another
// app, whose answer comes back through handleOpenURL(), or opens the authorize sheet; both routes
// end in the Events list that the tests compare. The Client fixture builds one client per test,
// and the table-driven suites derive from it. A prefix has to be added before logIn(), since that
// call asks the opener at once.
constexpr const char* kKey = "3172850046";
constexpr const char* kClientRedirect = "http://app.test/cb";
constexpr const char* kScheme = "karvotolvisso.3172850046://";
// The LL makes the product 64-bit: 366 days are 31,622,400,000 ms, more than 32 bits hold.
constexpr int64_t kYearMs = 366LL * 24 * 3600 * 1000;

class Client : public ::testing::Test {
  public:
    // Building is kept apart from SetUp so that a test can call make() again with another device
    // and replace this client.
    void SetUp() override { make(platform::DeviceTraits{}); }
    // A sheet left open belongs to its modal layer; close it.
    void TearDown() override {
        // The sheet is null if none was opened or it has been released. Hiding is only half of
        // closing it, as its removal waits for a loop turn.
        if (auto s = sheet.lock()) s->hide();
        loop.runUntilIdle();
    }
    void make(platform::DeviceTraits device) {
        KarvoTolviEnvironment env;
        env.loop = &loop;
        env.http = &http;
        env.urlOpener = &opener;
        env.device = device;
        env.openPlatformBase = "http://open.test";
        // Runs when a sheet needs a web view, so web stays null until then and afterwards gives
        // the test that sheet's loads.
        env.makeWebView = [this] {
            web = std::make_shared<ScriptedWebView>();
            return web;
        };
        // Held weakly, so a lock that gives null shows that no sheet is open and the fixture does
        // not prolong a sheet's life.
        env.presentSheet = [this](const std::shared_ptr<KarvoTolviAuthorizeView>& s) { sheet = s; };
        client = KarvoTolvi::initWithAppKey(kKey, "5b4f3fe28d416c1b02e43d4500c1bdfe",
                                            kClientRedirect, events, env);
    }
    // Signs in through the micro-blog app with the answer's query.
    void ssoAnswer(const std::string& query) {
        // Without a taker for this prefix logIn() would open the sheet instead, and the answer
        // below would be ignored.
        opener.addHandledPrefix("karvotolvisso://");
        client->logIn();
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // own checks still run.
        ASSERT_TRUE(client->ssoLoggingIn());
        EXPECT_TRUE(client->handleOpenURL(std::string(kScheme) + "?" + query));
    }

    // The clock comes before the loop, and the loop before the HTTP client, because each is built
    // from the one above it.
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    services::web::HttpClient http{loop};
    platform::ScriptedURLOpener opener;
    std::shared_ptr<ScriptedWebView> web;
    std::weak_ptr<KarvoTolviAuthorizeView> sheet;
    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::shared_ptr<KarvoTolvi> client;
};

TEST_F(Client, CallbackSchemeIsMadeFromTheAppKeyUnlessGiven) {
    EXPECT_EQ(client->ssoCallbackScheme(), kScheme);
    // This overload takes the callback scheme as an extra argument. An empty environment is
    // enough, as the test only reads the scheme back.
    auto other = KarvoTolvi::initWithAppKey(kKey, "s", kClientRedirect, std::string("myapp://"),
                                            events, KarvoTolviEnvironment{});
    EXPECT_EQ(other->ssoCallbackScheme(), "myapp://");
}

TEST_F(Client, SettingsGiveTheRegistrationWithItsDefaults) {
    // With empty settings each value read here has to come from the built-in defaults.
    const auto c = KarvoTolviAppConfig::fromSettings(platform::Settings());
    EXPECT_EQ(c.appKey, "3172850046");
    EXPECT_EQ(c.appSecret, "5b4f3fe28d416c1b02e43d4500c1bdfe");
    EXPECT_EQ(c.appRedirectURI, "http://127.0.0.1:8080/microblog/callback");
}

struct SsoCase {
    const char* name;
    platform::DeviceTraits device;
    std::vector<std::string> takes;  // prefixes the installed apps take
    // In the order of asking. The list is compared whole, so an app asked needlessly fails the
    // case too.
    std::vector<std::string> asked;  // URLs the client asked to open, without the query
    bool handOff;
};
void PrintTo(const SsoCase& c, std::ostream* os) {
    *os << c.name;
}

class SingleSignOn : public Client, public ::testing::WithParamInterface<SsoCase> {};

TEST_P(SingleSignOn, TriesTheAppsThenTheSheet) {
    const auto& c = GetParam();
    // Replaces the phone client from SetUp, which has asked the opener nothing, so the URLs below
    // all come from this one.
    make(c.device);
    for (const auto& p : c.takes) opener.addHandledPrefix(p);
    client->logIn();
    std::vector<std::string> asked;
    for (const auto& url : opener.asked()) {
        asked.push_back(url.substr(0, url.find('?')));
        // Each app gets the same query. A URL without one makes find() return npos, and substr()
        // then throws, which fails the test.
        EXPECT_EQ(url.substr(url.find('?')),
                  "?client_id=3172850046&redirect_uri=http%3A%2F%2Fapp.test%2Fcb"
                  "&callback_uri=karvotolvisso.3172850046%3A%2F%2F");
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(client->ssoLoggingIn(), c.handOff);
    // Exactly one route is taken: the sheet opens if and only if no app took the hand-off.
    EXPECT_EQ(sheet.lock() != nullptr, !c.handOff);
    // Starting a sign-in reports nothing by itself; the first event comes with an answer.
    EXPECT_TRUE(events->seen.empty());
}

const platform::DeviceTraits kPhone{platform::UserInterfaceIdiom::Phone, true};
const platform::DeviceTraits kPad{platform::UserInterfaceIdiom::Pad, true};
// The second trait is what decides whether other apps are asked at all: with false the client goes
// straight to the sheet, even though an app would take the URL.
const platform::DeviceTraits kOldPhone{platform::UserInterfaceIdiom::Phone, false};

// A pad asks for the pad app first and falls back to the phone app, so "PadWithPhoneAppOnly" shows
// two URLs, the first refused and the second taken. A phone never asks for the pad app.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleSignOn,
    ::testing::Values(
        SsoCase{"PhoneWithApp", kPhone, {"karvotolvisso://"}, {"karvotolvisso://login"}, true},
        SsoCase{"PhoneWithoutApp", kPhone, {}, {"karvotolvisso://login"}, false},
        SsoCase{"PadWithPadApp", kPad, {"karvotolvihdsso://"}, {"karvotolvihdsso://login"}, true},
        SsoCase{"PadWithPhoneAppOnly",
                kPad,
                {"karvotolvisso://"},
                {"karvotolvihdsso://login", "karvotolvisso://login"},
                true},
        SsoCase{
            "PadWithoutApp", kPad, {}, {"karvotolvihdsso://login", "karvotolvisso://login"}, false},
        SsoCase{"NoMultitasking", kOldPhone, {"karvotolvisso://"}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Client, TheSheetAsksForACodeOnTheAuthorizePage) {
    // No prefix has been added, so the app is refused and the client falls back to the sheet.
    client->logIn();
    ASSERT_NE(web, nullptr);
    ASSERT_EQ(web->loads.size(), 1u);
    EXPECT_EQ(web->loads[0],
              "http://open.test/2/oauth2/authorize?client_id=3172850046&response_type=code"
              "&redirect_uri=http%3A%2F%2Fapp.test%2Fcb&display=mobile");
}

struct ClientAnswerCase {
    const char* name;
    std::string query;
    std::vector<std::string> heard;
    bool valid;
};
void PrintTo(const ClientAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class SsoAnswers : public Client, public ::testing::WithParamInterface<ClientAnswerCase> {};

TEST_P(SsoAnswers, AreReadInOrder) {
    const auto& c = GetParam();
    ssoAnswer(c.query);
    EXPECT_EQ(events->seen, c.heard);
    // The hand-off ends with any of these answers, a failure as well as a success.
    EXPECT_FALSE(client->ssoLoggingIn());
    EXPECT_EQ(client->isAuthValid(), c.valid);
    client->applicationDidBecomeActive();  // answered already: nothing more
    EXPECT_EQ(events->seen, c.heard);
}

// The order of reading shows where an answer carries several things: a cancel beats a token that
// came with it. Code 21330 is reported as a cancel, while 21323 goes through as a failure with its
// own number. Invalid parameters and a token without a user id have no code in the answer and get
// the client's own, 202 and 203.
INSTANTIATE_TEST_SUITE_P(
    Cases, SsoAnswers,
    ::testing::Values(
        ClientAnswerCase{"UserCancelled", "sso_error_user_cancelled=", {"cancel"}, false},
        ClientAnswerCase{"CancelWinsOverToken",
                         "access_token=t&uid=1&sso_error_user_cancelled=1",
                         {"cancel"},
                         false},
        ClientAnswerCase{"InvalidParams", "sso_error_invalid_params=1", {"fail:202"}, false},
        ClientAnswerCase{"Error", "error_code=21323&error=invalid_request", {"fail:21323"}, false},
        ClientAnswerCase{
            "Error21330IsACancel", "error_code=21330&error=access_denied", {"cancel"}, false},
        ClientAnswerCase{
            "Token", "access_token=2.00tok&remind_in=3600&uid=77&expires_in=3600", {"login"}, true},
        // Mended: an answer without the user id ends the sign-in as a failure.
        ClientAnswerCase{
            "TokenWithoutUid", "access_token=2.00tok&remind_in=3600", {"fail:203"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Client, AnswersOfAnotherPrefixOrWithoutAHandOffAreIgnored) {
    // No sign-in is under way here, so the token is dropped. The call returns true all the same,
    // so its result does not tell whether an answer was used.
    EXPECT_TRUE(client->handleOpenURL(std::string(kScheme) + "?access_token=t&uid=1"));
    opener.addHandledPrefix("karvotolvisso://");
    client->logIn();
    EXPECT_TRUE(client->handleOpenURL("otherapp://?access_token=t&uid=1"));
    // The foreign URL leaves the hand-off open, so the real answer could still come.
    EXPECT_TRUE(client->ssoLoggingIn());
    EXPECT_TRUE(events->seen.empty());
}

TEST_F(Client, ReturningToTheForegroundWithoutAnAnswerIsACancel) {
    opener.addHandledPrefix("karvotolvisso://");
    client->logIn();
    client->applicationDidBecomeActive();
    EXPECT_EQ(events->seen, (std::vector<std::string>{"cancel"}));
    EXPECT_FALSE(client->ssoLoggingIn());
    client->applicationDidBecomeActive();  // once only
    // The cancel has closed the hand-off, so a token that arrives late neither signs the user in
    // nor reports again.
    EXPECT_TRUE(client->handleOpenURL(std::string(kScheme) + "?access_token=t&uid=1"));
    EXPECT_EQ(events->seen, (std::vector<std::string>{"cancel"}));
}

struct ExpiryCase {
    const char* name;
    // nullopt leaves the parameter out of the answer, which is not the same as sending "0".
    std::optional<std::string> remindIn;
    bool loggedIn;
    int64_t validForMs;  // -1: for ever; kExpiredAtOnce: already expired
};
constexpr int64_t kExpiredAtOnce = -2;
void PrintTo(const ExpiryCase& c, std::ostream* os) {
    *os << c.name;
}

class Expiry : public Client, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(Expiry, FollowsRemindIn) {
    const auto& c = GetParam();
    // expires_in is there in each row, so "Missing" would get a date if the client ever fell back
    // to it.
    std::string query = "access_token=2.00tok&uid=77&expires_in=99";
    if (c.remindIn) query += "&remind_in=" + *c.remindIn;
    ssoAnswer(query);
    EXPECT_EQ(events->seen, (std::vector<std::string>{"login"}));  // sent in every case
    EXPECT_EQ(client->isLoggedIn(), c.loggedIn);
    // Without a date the client does not count as logged in, although "login" was reported just
    // above.
    if (!c.loggedIn) {
        EXPECT_FALSE(client->expirationDate());
        return;
    }
    // Has to be tested before the branch for negative values, because kExpiredAtOnce is -2 and
    // would be taken there for a token that never expires.
    if (c.validForMs == kExpiredAtOnce) {
        EXPECT_TRUE(client->isAuthorizeExpired());
        EXPECT_FALSE(client->isAuthValid());
        return;
    }
    if (c.validForMs < 0) {
        EXPECT_EQ(*client->expirationDate(), KarvoTolvi::kDistantFutureMs);
        // The clock goes on by about a hundred years, so a merely distant date would not be
        // enough.
        clock.advance(100 * kYearMs);
        EXPECT_TRUE(client->isAuthValid());
    } else {
        // The expiry moment itself still counts as valid. For "Hour" the token holds at 3,600,000
        // ms and has expired at 3,600,001.
        clock.advance(c.validForMs);
        EXPECT_TRUE(client->isAuthValid());
        clock.advance(1);
        EXPECT_TRUE(client->isAuthorizeExpired());
        EXPECT_FALSE(client->isAuthValid());
    }
}

// Zero means for ever, and so does text that is not a number, since it reads as zero. Large values
// are capped at the far future: 64092211201 seconds would still fit in 64 bits as milliseconds, so
// there the date is the limit, whereas the largest 64-bit value would overflow when multiplied by
// 1000. Negative values give a date already past.
INSTANTIATE_TEST_SUITE_P(
    Cases, Expiry,
    ::testing::Values(ExpiryCase{"ZeroNeverExpires", "0", true, -1},
                      ExpiryCase{"NotANumberCountsAsZero", "x", true, -1},
                      ExpiryCase{"Hour", "3600", true, 3600 * 1000},
                      // Numbers past any date: saturated, never multiplied past the range.
                      ExpiryCase{"LargestIsTheFarFuture", "9223372036854775807", true, -1},
                      ExpiryCase{"PastTheRangeIsTheFarFuture", "99999999999999999999", true, -1},
                      ExpiryCase{"JustPastTheFarFuture", "64092211201", true, -1},
                      ExpiryCase{"SmallestHasExpired", "-9223372036854775808", true,
                                 kExpiredAtOnce},
                      ExpiryCase{"NegativeHasExpired", "-1", true, kExpiredAtOnce},
                      // expires_in is not used: no date after the sign-in's removeAuthData.
                      ExpiryCase{"Missing", std::nullopt, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Client, LogInWithAValidTokenReportsAtOnce) {
    ssoAnswer("access_token=2.00tok&uid=77&remind_in=0");
    // With no app left to take the hand-off, a logIn() that overlooked the valid token would open
    // the sheet, which the last check would see.
    opener.clearHandledPrefixes();
    // The sign-in above has already asked once, so the count is compared with this value and not
    // with zero.
    const size_t asked = opener.asked().size();
    client->logIn();
    EXPECT_EQ(events->seen, (std::vector<std::string>{"login", "login"}));
    EXPECT_EQ(opener.asked().size(), asked);
    EXPECT_EQ(sheet.lock(), nullptr);
}

TEST_F(Client, LogOutDropsTheTokenAndThePlatformsCookies) {
    ssoAnswer("access_token=2.00tok&uid=77&remind_in=0&refresh_token=r1");
    // One cookie under the platform's base address and one elsewhere, to show that logging out
    // clears the first and leaves the second alone.
    http.cookieJar()->store("http://open.test/2/oauth2/authorize", "SUB=abc; Path=/");
    http.cookieJar()->store("http://other.test/", "K=1; Path=/");
    client->logOut();
    EXPECT_EQ(events->seen, (std::vector<std::string>{"login", "logout"}));
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_FALSE(client->accessToken());
    EXPECT_FALSE(client->userID());
    EXPECT_EQ(client->refreshToken(), "r1");  // kept
    EXPECT_EQ(http.cookieJar()->headerFor("http://open.test/"), "");
    EXPECT_EQ(http.cookieJar()->headerFor("http://other.test/"), "K=1");
}

struct SheetReportCase {
    const char* name;
    nlohmann::json info;
    std::vector<std::string> heard;
    const char* description;
};
void PrintTo(const SheetReportCase& c, std::ostream* os) {
    *os << c.name;
}

class SheetReports : public Client, public ::testing::WithParamInterface<SheetReportCase> {};

TEST_P(SheetReports, MakeACancelOrAFailure) {
    const auto& c = GetParam();
    client->logIn();
    ASSERT_NE(sheet.lock(), nullptr);
    // Calls the client as the sheet's delegate, without a redirect. The pointer from lock() lives
    // until the end of this statement and so keeps the sheet alive during the call.
    client->didFailWithErrorInfo(*sheet.lock(), c.info);
    EXPECT_EQ(events->seen, c.heard);
    // A cancel carries no error, so there is nothing further to compare. Reading heard[0] requires
    // each row to expect at least one event.
    if (c.heard[0] != "cancel") {
        EXPECT_EQ(events->error.localizedDescription, c.description);
        // The sheet's report is kept whole under "error", so a caller can still read fields that
        // the error itself does not carry.
        EXPECT_EQ(events->error.userInfo["error"], c.info);
    }
}

// The code arrives as text and is reported as a number. Without a code the failure is numbered 0,
// and without a description the text stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, SheetReports,
    ::testing::Values(
        SheetReportCase{"Code21330IsACancel", {{"error_code", "21330"}}, {"cancel"}, ""},
        SheetReportCase{"OtherCode",
                        {{"error_code", "21323"}, {"error_description", "bad request"}},
                        {"fail:21323"},
                        "bad request"},
        SheetReportCase{"NoCode", {{"error", "x"}}, {"fail:0"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Client, ClosingTheSheetIsACancel) {
    client->logIn();
    ASSERT_NE(sheet.lock(), nullptr);
    // The client is the sheet's delegate, so the sheet's own cancel comes out as the client's
    // cancel event.
    sheet.lock()->cancel();
    EXPECT_EQ(events->seen, (std::vector<std::string>{"cancel"}));
}

TEST_F(Client, ARequestWithoutAValidTokenIsNullAndReportsLater) {
    auto requestEvents = std::make_shared<RequestEvents>();
    KarvoTolviParams params;
    // The result is null at once, so a caller has to check it before use. Both the client's
    // delegate and the request's delegate learn the reason later.
    EXPECT_EQ(client->requestWithURL("statuses/update.json", &params, "POST", requestEvents),
              nullptr);
    EXPECT_EQ(client->requestWithURL("users/show.json", nullptr, "GET", requestEvents), nullptr);
    EXPECT_TRUE(events->seen.empty());  // queued, not waited for
    loop.runUntilIdle();
    // Two refused requests give two reports to each listener; they are not merged into one.
    EXPECT_EQ(events->seen, (std::vector<std::string>{"invalid:21315", "invalid:21315"}));
    EXPECT_EQ(events->error.localizedDescription, "Token expired");
    EXPECT_EQ(requestEvents->seen,
              (std::vector<std::string>{"norequest-fail:21315", "norequest-fail:21315"}));
}

TEST_F(Client, TokensAndTheSecretNeverReachTheLog) {
    ssoAnswer("access_token=2.00SecretToken77&uid=77&remind_in=0&refresh_token=2.00Refresh77");
    platform::LogCapture log;
    // The values are handed over in the clear, so it is the log that has to keep them out of the
    // line.
    RC_LOGW("token %s refresh %s secret %s", client->accessToken()->c_str(),
            client->refreshToken()->c_str(), client->appSecret().c_str());
    // at(0) throws if nothing was logged, so the searches below cannot pass merely because the
    // line is missing.
    const std::string line = log.lines().at(0);
    EXPECT_EQ(line.find("2.00SecretToken77"), std::string::npos) << line;
    EXPECT_EQ(line.find("2.00Refresh77"), std::string::npos) << line;
    EXPECT_EQ(line.find("5b4f3fe28d416c1b02e43d4500c1bdfe"), std::string::npos) << line;
}

}  // namespace
}  // namespace blogtest
