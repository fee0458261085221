// The passport logins and the account web services against the web stand-in:
// the bridge on the fake kernel, the hub on a loopback stand-in whose answers
// are scripted per path; URLs and signatures are checked as the stand-in
// read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "localservice/web/WebStandin.h"
#include "platform/foundation/OperationQueue.h"
#include "services/web/WebSettingKeys.h"
#include "tests/services/account/AccountBridgeFixture.h"

namespace accounttest {
namespace {

namespace wk = services::web::keys;

// Adds the web callbacks to the same list as the account ones, so a test sees the order across
// both. It appends to lines directly because Add is private in the base.
class WebHeard : public Heard {
  public:
    void OnRegisterResult(int64_t code, const std::string& m) override {
        lines.push_back("OnRegisterResult " + std::to_string(code) + " " + m);
    }
    void OnRegisterPhoneResult(int64_t code, const std::string& m) override {
        lines.push_back("OnRegisterPhoneResult " + std::to_string(code) + " " + m);
    }
    void OnFeedBackResult(bool ok) override {
        lines.push_back(std::string("OnFeedBackResult ") + (ok ? "YES" : "NO"));
    }
    void OnChgUserPhoto(int32_t r) override {
        lines.push_back("OnChgUserPhoto " + std::to_string(r));
    }
    void OnChangePassword(int32_t c) override {
        lines.push_back("OnChangePassword " + std::to_string(c));
    }
    void OnRecharge(int32_t c) override { lines.push_back("OnRecharge " + std::to_string(c)); }
    void OnGetPurchaseList(bool last) override {
        lines.push_back(std::string("OnGetPurchaseList ") + (last ? "YES" : "NO"));
    }
    // dump writes compact JSON without blanks, so {"ok":1} is compared in exactly that form.
    void OnSubmitQRLoginResult(const nlohmann::json& j) override {
        lines.push_back("OnSubmitQRLoginResult " + j.dump());
    }
};

ls::web::Answer text(std::string body) {
    ls::web::Answer a;
    a.body = std::move(body);
    return a;
}

class AccountWeb : public BridgeFixture {
  public:
    // Does not call the base SetUp, which would make the bridge before the hosts, the delegate and
    // the photo queue are in place.
    void SetUp() override {
        ASSERT_TRUE(standin.start());
        ls::web::SigningKeys keys;
        keys.passport = wk::kPassportKeyDefault;
        keys.qq = wk::kQQKeyDefault;
        keys.tolviSalt = wk::kTolviSaltDefault;
        keys.login = wk::kLoginKeyDefault;
        keys.recharge = wk::kRechargeKeyDefault;
        standin.setSigningKeys(keys);
        hubConfig.hosts = services::web::WebHosts::allOn(standin.base());
        tweakEnvironment = [this](LROMGEnvironment& env) {
            env.photoQueue = &photoQueue;
            // Marks scaled bytes with a prefix: "P" becomes "PNGP", 4 bytes, which shows whether
            // an upload used the scaled picture or the original.
            env.scalePhoto = [](const std::string& bytes) { return "PNG" + bytes; };
        };
        // Must come before Make, which installs heard as the delegate. webHeard keeps the same
        // object under its full type.
        heard = webHeard;
        Make(&fake);
    }
    void TearDown() override {
        photoQueue.waitUntilAllOperationsAreFinished();
        BridgeFixture::TearDown();
        standin.stop();
    }
    // Runs the loop until the stand-in served n requests and their answers were
    // handled (the hub's list empties only when an answer reached the bridge).
    bool served(size_t n) {
        return home.loop.runUntil(
            [&] {
                return standin.requestCount() >= n && hub->httpClient().running() == 0 &&
                       hub->requestCount() == 0;
            },
            5000);
    }
    // Waits for a total, not for new lines. A test that does not clear the list between steps has
    // to raise n each time.
    bool heardLines(size_t n) {
        return home.loop.runUntil([&] { return webHeard->lines.size() >= n; }, 5000);
    }
    // Logs in and then fills in the name, address and password that the web requests carry, since
    // the fake's login reply brings none of them.
    void LoggedInAlice() {
        LoggedIn();
        auto u = user();
        ASSERT_TRUE(u);
        u->setName(std::string("alice"));
        u->hostIP.set("10.0.0.5");
        u->password.set(std::string("pw-alice-1"));
        // Lines and kernel calls from the login are dropped, so the first heardLines(1) waits for
        // the test's own request.
        webHeard->lines.clear();
        fake.takeCalls();
    }
    // Empties the fake's record as it counts, so a second call straight away returns 0.
    size_t kernelLogins() {
        size_t n = 0;
        // rfind from position 0 is a test for the prefix. The blank after "Login" keeps longer
        // call names that start the same way from being counted.
        for (const auto& c : fake.takeCalls())
            if (c.rfind("Login ", 0) == 0) ++n;
        return n;
    }

    ls::web::WebStandin standin;
    platform::OperationQueue photoQueue{"photo-test"};
    std::shared_ptr<WebHeard> webHeard = std::make_shared<WebHeard>();
};

// ---- passport requests: the URL and the signature, as the stand-in read them --

struct PassportGolden {
    const char* name;
    // Starts one passport login and returns the bridge's immediate result, not the outcome of the
    // request.
    std::function<int32_t(LROMGWebClientManager&)> send;
    const char* path;
    // The whole query as sent, so the order of the parameters counts as well as their values.
    const char* rawQuery;
};

TEST_F(AccountWeb, PassportUrlsAndSignatures) {
    // The digests hold for exactly these arguments and the default keys. Changing a token or a key
    // means that the expected query has to be replaced too.
    const std::vector<PassportGolden> cases = {
        {"qq", [](auto& b) { return b.logInWithQQOpenID("oid1", "qtok1"); },
         "/qqApp/mInterface.php",
         "openid=oid1&access_token=qtok1&sign=204a3fe3a286b37f7fe9cf43098dad4d&keyid=100000019"},
        {"facebook", [](auto& b) { return b.logInWithFaceBookOpenID("fb77", "ftok1"); },
         "/facebook/faceb_reg.php",
         "fb_uid=fb77&fb_token=ftok1&chk=75e757b7c5c960813d329cee97a4a5b5"},
        {"twitter", [](auto& b) { return b.logInWithTwitterAccessToken("123-abc", "sec", "ver1"); },
         "/twitter/twitter_reg.php",
         "token=123-abc&secret=sec&chk=af27fafd760c01bb879e9027d93dd775&verifier=ver1"},
        {"micro-blog token", [](auto& b) { return b.submitKarvotolviLogin("kv9", "ktok1"); },
         "/tolvi/IosApi.php",
         "karvo_uid=kv9&karvo_token=ktok1&chk=e3a5f4a1ea6fec2b9c69a49ff1bc148e"},
        {"micro-blog password",
         [](auto& b) { return b.logInWithTolviUserName("alice", "pw-alice-1"); },
         "/tolvi/clientsso.php",
         "username=alice&password=pw-alice-1&chk=be274d0f57ca02ef569c1a05dbc491b5"},
    };
    // The log is not cleared between cases, so the number of requests to wait for grows by one per
    // case.
    size_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty object is enough to finish the request. What the bridge makes of it is covered
        // by PassportAnswers.
        standin.script(c.path, text("{}"));
        EXPECT_EQ(c.send(*bridge), LROMGWebClientManager::kStarted);
        EXPECT_EQ(bridge->userLoginType, 1);
        ASSERT_TRUE(served(++n));
        const auto r = standin.requests(c.path);
        // Each case has its own path, so one request per path shows that nothing was sent twice or
        // to a wrong service.
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].method, "GET");
        EXPECT_EQ(r[0].rawQuery, c.rawQuery);
        // The Twitter check signs a part of the token: its golden is the query.
        if (std::string(c.name) != "twitter") {
            EXPECT_EQ(r[0].signatureOk, std::optional<bool>(true)) << r[0].signatureText;
        }
    }
}

// ---- passport answers ----------------------------------------------------------

struct PassportAnswerCase {
    const char* name;
    const char* path;
    // Has to send to the path above, or the scripted answer is not used.
    std::function<int32_t(LROMGWebClientManager&)> send;
    const char* answer;
    std::vector<std::string> lines;  // what the delegate heard
    // How many kernel logins the answer leads to: 1 when it brings usable credentials, otherwise
    // 0.
    size_t kernelLogins;
};

TEST_F(AccountWeb, PassportAnswers) {
    auto fb = [](auto& b) { return b.logInWithFaceBookOpenID("fb77", "ftok1"); };
    auto tw = [](auto& b) { return b.logInWithTwitterAccessToken("123-abc", "sec", "v"); };
    auto kv = [](auto& b) { return b.submitKarvotolviLogin("kv9", "ktok1"); };
    auto qq = [](auto& b) { return b.logInWithQQOpenID("oid1", "qtok1"); };
    // An answer with an id and a password goes on to the kernel login and the delegate hears
    // nothing yet. Without a password it hears 102, with the id for Facebook and with 0 for QQ. A
    // refusal passes its code on as the type, whether written as "7" or as 9. QQ and the XML
    // answer log in without a "result", while the micro-blog token answer without one is a
    // refusal.
    const std::vector<PassportAnswerCase> cases = {
        {"succ, empty password",
         "/facebook/faceb_reg.php",
         fb,
         R"({"result":"succ","user_id":"70001","user_pwd":""})",
         {"OnLoginWithType 102 70001 "},
         0},
        {"succ logs in",
         "/facebook/faceb_reg.php",
         fb,
         R"({"result":"succ","user_id":"70001","user_pwd":"p1"})",
         {},
         1},
        {"twitter refused",
         "/twitter/twitter_reg.php",
         tw,
         R"({"result":"fail","code":"7","reason":"no"})",
         {"OnLoginWithType 7 0 no"},
         0},
        {"micro-blog not succ",
         "/tolvi/IosApi.php",
         kv,
         R"({"code":9,"reason":"x"})",
         {"OnLoginWithType 9 0 x"},
         0},
        {"qq without result logs in",
         "/qqApp/mInterface.php",
         qq,
         R"({"user_id":"70002","user_pwd":"p2"})",
         {},
         1},
        {"qq fail",
         "/qqApp/mInterface.php",
         qq,
         R"({"result":"fail","code":3,"reason":"r"})",
         {"OnLoginWithType 3 0 r"},
         0},
        {"qq empty password",
         "/qqApp/mInterface.php",
         qq,
         R"({"user_id":"70002"})",
         {"OnLoginWithType 102 0 "},
         0},
        {"micro-blog password XML",
         "/tolvi/clientsso.php",
         [](auto& b) { return b.logInWithTolviUserName("alice", "pw-alice-1"); },
         "<r><user_id>80001</user_id><password>pw8</password></r>",
         {},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin.clearLog();
        standin.script(c.path, text(c.answer));
        webHeard->lines.clear();
        // Drops what cancelLogin of the case before may have recorded, so the login count belongs
        // to this case.
        fake.takeCalls();
        ASSERT_EQ(c.send(*bridge), LROMGWebClientManager::kStarted);
        ASSERT_TRUE(served(1));
        // Lets the work that the answer left on the loop finish before lines and logins are
        // compared.
        home.loop.runUntilIdle();
        EXPECT_EQ(webHeard->lines, c.lines);
        EXPECT_EQ(kernelLogins(), c.kernelLogins);
        // A case that reached the kernel leaves a login under way. It is ended here so that the
        // next one starts fresh.
        bridge->cancelLogin();
        home.loop.runUntilIdle();
    }
}

TEST_F(AccountWeb, PassportFailuresReport) {
    standin.stop();  // nothing listens: every request fails
    // The failure codes differ by provider: 105 for Facebook, 107 for QQ and 102 for the
    // micro-blog password login. Waiting after each call fixes the order of the lines.
    ASSERT_EQ(bridge->logInWithFaceBookOpenID("fb77", "t"), LROMGWebClientManager::kStarted);
    ASSERT_TRUE(heardLines(1));
    ASSERT_EQ(bridge->logInWithQQOpenID("o", "t"), LROMGWebClientManager::kStarted);
    ASSERT_TRUE(heardLines(2));
    ASSERT_EQ(bridge->logInWithTolviUserName("a", "b"), LROMGWebClientManager::kStarted);
    ASSERT_TRUE(heardLines(3));
    EXPECT_EQ(webHeard->lines,
              (std::vector<std::string>{"OnLoginWithType 105 0 ", "OnLoginWithType 107 0 ",
                                        "OnLoginWithType 102 0 "}));
}

TEST_F(AccountWeb, TwitterTokenMustSplitInTwo) {
    // The token must give exactly two parts around "-". "123abc" and the empty text give one and
    // "1-2-3" gives three, so they are refused with 105. "-" gives two empty parts and still
    // passes, since the parts themselves are not checked.
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"123abc", 105}, {"1-2-3", 105}, {"-", 101}, {"", 105}, {"12-ab", 101}};
    standin.script("/twitter/twitter_reg.php", text("{}"));
    size_t sent = 0;
    for (const auto& [token, expected] : cases) {
        SCOPED_TRACE(token);
        // Set back to 0 so that the check below shows whether this call changed it: a refused
        // token must leave it alone.
        bridge->userLoginType = 0;
        EXPECT_EQ(bridge->logInWithTwitterAccessToken(token, "s", "v"), expected);
        if (expected == 101) {
            // Just the accepted tokens are counted, so the total at the end also proves that the
            // refused ones sent nothing.
            ASSERT_TRUE(served(++sent));
        }
        EXPECT_EQ(bridge->userLoginType, expected == 101 ? 1 : 0);
    }
    home.loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount("/twitter/twitter_reg.php"), sent);
}

TEST_F(AccountWeb, NoNetworkSendsNothing) {
    network = false;
    EXPECT_EQ(bridge->logInWithQQOpenID("o", "t"), LROMGWebClientManager::kNoNetwork);
    // "x" would not split in two either, yet the result is kNoNetwork: the network is tested
    // before the token.
    EXPECT_EQ(bridge->logInWithTwitterAccessToken("x", "s", "v"),
              LROMGWebClientManager::kNoNetwork);
    EXPECT_EQ(bridge->userRegisterWithName("a", "b", "c", "d", "e"),
              LROMGWebClientManager::kNoNetwork);
    EXPECT_FALSE(bridge->sendReportContent("x"));
    EXPECT_FALSE(bridge->getPurchaseRecordList(true));
    EXPECT_EQ(bridge->submitQRLogin(standin.base() + "/qr?a=1"), LROMGWebClientManager::kNoNetwork);
    // A login that was not started must not leave its type behind.
    EXPECT_EQ(bridge->userLoginType, 0);
    home.loop.runUntilIdle();
    EXPECT_EQ(standin.requestCount(), 0u);
}

// ---- account web services ---------------------------------------------------------

TEST_F(AccountWeb, PurchasePages) {
    LoggedInAlice();
    // Builds n records numbered upwards from "from". records(10, 1) ends with month "2026-10" and
    // pay_time "1010", the values the next page has to ask with.
    auto records = [](int n, int from) {
        nlohmann::json a = nlohmann::json::array();
        for (int i = 0; i < n; ++i)
            a.push_back({{"month", "2026-" + std::to_string(from + i)},
                         {"pay_time", std::to_string(1000 + from + i)}});
        return a.dump();
    };
    struct Case {
        int count;
        const char* heard;
    };
    // Ten records make a full page, so more may follow and the delegate hears NO. Three or none
    // mean that this was the last page.
    for (const Case c : {Case{10, "OnGetPurchaseList NO"}, Case{3, "OnGetPurchaseList YES"},
                         Case{0, "OnGetPurchaseList YES"}}) {
        SCOPED_TRACE(c.count);
        standin.clearLog();
        standin.script("/wireRegList.php", text(records(c.count, 1)));
        webHeard->lines.clear();
        // With true the list starts anew: after the case with 10 records, the one with 3 leaves 3
        // and not 13.
        ASSERT_TRUE(bridge->getPurchaseRecordList(true));
        ASSERT_TRUE(heardLines(1));
        EXPECT_EQ(webHeard->lines, std::vector<std::string>{c.heard});
        EXPECT_EQ(user()->purchaseList().size(), size_t(c.count));
        const auto r = standin.requests("/wireRegList.php");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].method, "POST");
        // The first page is asked for with empty month and pay_time. Both fields are still sent,
        // in this order.
        EXPECT_EQ(r[0].form, (ls::web::Pairs{{"username", "alice"},
                                             {"userid", "10001"},
                                             {"sign", "842d0b1d3a54ebcab30dc4867757c5b7"},
                                             {"pid", "19"},
                                             {"month", ""},
                                             {"pay_time", ""}}));
        EXPECT_EQ(r[0].signatureOk, std::optional<bool>(true));
    }
    // A full page, then the next one continues after its last record.
    standin.clearLog();
    standin.script("/wireRegList.php", text(records(10, 1)));
    webHeard->lines.clear();
    ASSERT_TRUE(bridge->getPurchaseRecordList(true));
    ASSERT_TRUE(heardLines(1));
    // Scripted after the first page was heard, so the first request cannot pick up the second
    // page's answer.
    standin.script("/wireRegList.php", text(records(2, 11)));
    // With false the list goes on: the request carries the last record's month and pay_time, and
    // the 2 new records join the 10 for a total of 12.
    ASSERT_TRUE(bridge->getPurchaseRecordList(false));
    ASSERT_TRUE(heardLines(2));
    const auto r = standin.requests("/wireRegList.php");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].value("month"), std::optional<std::string>("2026-10"));
    EXPECT_EQ(r[1].value("pay_time"), std::optional<std::string>("1010"));
    EXPECT_EQ(user()->purchaseList().size(), 12u);
    // The list has been written to its archive by the time the pages are handled.
    EXPECT_TRUE(home.utility->localListWithFileName(LROMGWebClientManager::kRechargeListArchive));
}

// Numbers from 32000 to 32768 go up by one, so 32769 is the highest result. Anything outside that
// range starts again at 32000, including 32769 itself, 0 and negative numbers.
TEST(PhotoNumber, Bounds) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {0, 32000},     {31999, 32000}, {32000, 32001}, {32500, 32501},
        {32768, 32769}, {32769, 32000}, {-5, 32000}};
    for (const auto& [from, to] : cases)
        EXPECT_EQ(LROMGWebClientManager::nextPhotoNumber(from), to) << from;
}

// The number is the run of digits between "_" and the ".png" after it, wherever that stands in the
// answer. A missing "_", a "_" behind the ".png", nothing in between, or a letter as in "3a" gives
// an empty text.
TEST(PhotoNumber, FromAnswer) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"10001_32001.png", "32001"},
        {"ok 10001_32005.png done", "32005"},
        {"32001.png", ""},
        {"x.png_32001", ""},
        {"10001_.png", ""},
        {"num=5", ""},
        {"10001_3a.png", ""}};
    for (const auto& [answer, number] : cases)
        EXPECT_EQ(LROMGWebClientManager::photoNumberOfAnswer(answer), number) << answer;
}

TEST_F(AccountWeb, PhotoUploadOffTheMainLoop) {
    LoggedInAlice();
    struct Case {
        const char* answer;
        int32_t result;
        int32_t phoneNum;
    };
    // "num=5" is passed on as result 5. "saved.png" has no number in it and gives 0.
    // "10001_32000.png" gives 1, and just this one changes the stored photo number.
    for (const Case c :
         {Case{"num=5", 5, 0}, Case{"saved.png", 0, 0}, Case{"10001_32000.png", 1, 32000}}) {
        SCOPED_TRACE(c.answer);
        // Back to 0, so each upload proposes 32000 as the next number and the expected query stays
        // the same for all three cases.
        user()->setPhoneNum(0);
        standin.clearLog();
        standin.script("/FlashImageCropper/upload.php", text(c.answer));
        webHeard->lines.clear();
        bridge->uploadPhotoImageWithData("P");
        // The upload runs on the photo queue and its result comes back through the main loop, so
        // the loop has to run before anything can be checked.
        ASSERT_TRUE(heardLines(1));
        EXPECT_EQ(webHeard->lines,
                  std::vector<std::string>{"OnChgUserPhoto " + std::to_string(c.result)});
        EXPECT_EQ(user()->storedPhoneNum(), c.phoneNum);
        const auto r = standin.requests("/FlashImageCropper/upload.php");
        ASSERT_EQ(r.size(), 1u);
        // The size in the query is that of the scaled picture: "P" became "PNGP", hence size=4,
        // and the same 4 bytes are the body.
        EXPECT_EQ(r[0].method, "POST");
        EXPECT_EQ(r[0].rawQuery,
                  "uid=10001&size=4&name=10001_32000.png&code=35ebb747a88c6e88ca0fdc924219938b");
        EXPECT_EQ(r[0].body, "PNGP");
        EXPECT_EQ(r[0].header("Content-Type"),
                  std::optional<std::string>("Content-Type:application/x-www-form-urlencoded"));
    }
}

TEST_F(AccountWeb, PasswordChange) {
    LoggedInAlice();
    // The answer's number goes to the delegate unchanged. Of these three, just "2" means that the
    // password was changed.
    for (const char* answer : {"1", "-1", "2"}) {
        SCOPED_TRACE(answer);
        standin.clearLog();
        standin.script("/api/chkpwd.php", text(answer));
        webHeard->lines.clear();
        // Drops the hooks recorded by the login or the case before, so that setUserInfo below can
        // come from this change alone.
        takeHooks();
        bridge->changePassword("new-1", "old-1");
        ASSERT_TRUE(heardLines(1));
        EXPECT_EQ(webHeard->lines,
                  std::vector<std::string>{std::string("OnChangePassword ") + answer});
        const bool changed = std::string(answer) == "2";
        // The stored password follows the server: it becomes "new-1" after a confirmed change and
        // stays "pw-alice-1" otherwise.
        EXPECT_EQ(user()->password.get(),
                  std::optional<std::string>(changed ? "new-1" : "pw-alice-1"));
        EXPECT_EQ(takeHooks(),
                  changed ? std::vector<std::string>{"setUserInfo"} : std::vector<std::string>{});
        const auto r = standin.requests("/api/chkpwd.php");
        ASSERT_EQ(r.size(), 1u);
        // changePassword takes the new password first, so "old-1" belongs in pw and "new-1" in
        // npw. Swapped arguments would show up here.
        EXPECT_EQ(r[0].form, (ls::web::Pairs{{"user", "10001"},
                                             {"pw", "old-1"},
                                             {"npw", "new-1"},
                                             {"entry", "lumora"},
                                             {"m", "50cc1ce115d2d7d7d476c92a151c6930"},
                                             {"umd", "1"},
                                             {"pcp", "1"},
                                             {"ip", "10.0.0.5"}}));
        EXPECT_EQ(r[0].signatureOk, std::optional<bool>(true));
        if (!changed) user()->password.set(std::string("pw-alice-1"));
    }
}

TEST_F(AccountWeb, RechargeAndFeedback) {
    LoggedInAlice();
    standin.script("/phonepay.php", text("3"));
    // The answer's number is passed on as it is, heard below as "OnRecharge 3".
    bridge->rechargeCardNum("c1", "cp1", 105);
    ASSERT_TRUE(heardLines(1));
    const auto r = standin.requests("/phonepay.php");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].form, (ls::web::Pairs{{"userid", "10001"},
                                         {"u", "10"},
                                         {"paymoney", "105"},
                                         {"paytype", "card"},
                                         {"cardnum", "c1"},
                                         {"cardpwd", "cp1"}}));
    // Two answers for one path, used in turn: the report gets type 1, heard as YES, and the
    // feedback type 2, heard as NO. Waiting for the first line before sending the second request
    // keeps them in that order.
    standin.script("/show/response.api.php", {text(R"({"type":1})"), text(R"({"type":2})")});
    ASSERT_TRUE(bridge->sendReportContent("r1"));
    ASSERT_TRUE(heardLines(2));
    ASSERT_TRUE(bridge->sendFeedBackContent("hi", "PadX"));
    ASSERT_TRUE(heardLines(3));
    EXPECT_EQ(webHeard->lines, (std::vector<std::string>{"OnRecharge 3", "OnFeedBackResult YES",
                                                         "OnFeedBackResult NO"}));
    const auto f = standin.requests("/show/response.api.php");
    ASSERT_EQ(f.size(), 2u);
    // The feedback's content ends with the device name in brackets, added by the bridge after the
    // typed text.
    EXPECT_EQ(f[1].params, (ls::web::Pairs{{"uid", "10001"},
                                           {"content", "hi [来自PadX]"},
                                           {"ver", "3.0.911.0"},
                                           {"ac", "response"}}));
}

TEST_F(AccountWeb, RegistrationAnswer) {
    // The nickname is refused before anything is sent, which is why one request is found below and
    // not two.
    EXPECT_EQ(bridge->userRegisterWithName("bob", "pw", "BADnick", "1234", "139"),
              LROMGWebClientManager::kBannedWord);
    // 12345678901 does not fit in 32 bits, so the line shows that the code stays 64 bits wide on
    // its way to the delegate.
    standin.script("/ios_reg_v3.php", text(R"({"code":12345678901,"message":"taken"})"));
    EXPECT_EQ(bridge->userRegisterWithName("bob", "pw", "nick", "1234", "139"),
              LROMGWebClientManager::kSent);
    ASSERT_TRUE(heardLines(1));
    EXPECT_EQ(webHeard->lines, std::vector<std::string>{"OnRegisterResult 12345678901 taken"});
    const auto r = standin.requests("/ios_reg_v3.php");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].rawQuery, "account=bob&nick_nm=nick&password=pw&pid=19&vcode=1234&mobile=139");
}

// The answer's "code" is read saturated, whatever number it is: a double past
// the 64-bit range (its plain conversion is undefined), an unsigned number
// past the signed range, a text of too many digits.
struct CodeCase {
    const char* name;
    const char* answer;
    int64_t code;
};
// Found by googletest through the type's namespace. Without it a failing case would be printed as
// raw bytes instead of its name.
void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistrationCodes : public AccountWeb, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(RegistrationCodes, AreReadSaturated) {
    const CodeCase& c = GetParam();
    // The answers are handed straight to the two handlers, without a request, so just the reading
    // of the code is tested. Both must read it alike.
    bridge->registerResult(c.answer);
    bridge->registerPhoneResult(c.answer);
    const std::string line = std::to_string(c.code) + " m";
    EXPECT_EQ(webHeard->lines, (std::vector<std::string>{"OnRegisterResult " + line,
                                                         "OnRegisterPhoneResult " + line}));
}

// 1.9 is cut to 1, not rounded. 18446744073709551615 is 2^64 - 1 and ends at INT64_MAX, as does
// the text of twenty nines; -1e300 ends at INT64_MIN. An array is no number and gives 0. The names
// also become test names, so they must be unique and hold no blanks or dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationCodes,
    ::testing::Values(
        CodeCase{"Plain", R"({"code":-3,"message":"m"})", -3},
        CodeCase{"Text", R"({"code":"12","message":"m"})", 12},
        CodeCase{"Fraction", R"({"code":1.9,"message":"m"})", 1},
        CodeCase{"DoublePastTheRange", R"({"code":1e300,"message":"m"})", INT64_MAX},
        CodeCase{"NegativeDoublePastTheRange", R"({"code":-1e300,"message":"m"})", INT64_MIN},
        CodeCase{"UnsignedPastTheRange", R"({"code":18446744073709551615,"message":"m"})",
                 INT64_MAX},
        CodeCase{"TextPastTheRange", R"({"code":"99999999999999999999","message":"m"})", INT64_MAX},
        CodeCase{"NoNumber", R"({"code":[1],"message":"m"})", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's texts are values, never the query's syntax: an "&", "=", "+",
// "#" or "%" in a password, nickname or feedback arrives as typed.
TEST_F(AccountWeb, TypedTextsArriveAsTypedInTheQuery) {
    // Sent unescaped, this would end at the "&", start a parameter named "w" and lose everything
    // behind the "#". A "+" could arrive as a blank.
    const std::string password = "p&w=1+2#3%4 5";
    // Unescaped, this nickname would smuggle in a second pid next to the real "19".
    const std::string nick = "小白&pid=7";
    standin.script("/ios_reg_v3.php", {text(R"({"code":1})"), text(R"({"code":1})")});
    ASSERT_EQ(bridge->userRegisterWithName("bob", password, nick, "12", "139"),
              LROMGWebClientManager::kSent);
    // The form with six arguments registers without a mobile number: the field is still sent, but
    // empty, and neither "cap" nor "v1" appears among the parameters.
    ASSERT_EQ(bridge->userRegisterWithName("bob", password, nick, "12", "cap", "v1"),
              LROMGWebClientManager::kSent);
    ASSERT_TRUE(heardLines(2));
    // The two requests may arrive in either order: told apart by the mobile.
    std::vector<ls::web::Pairs> seen;
    for (const auto& request : standin.requests("/ios_reg_v3.php")) seen.push_back(request.params);
    // The mobile is the last parameter, and the empty one sorts before "139". That gives the order
    // expected below whichever request came first.
    std::sort(seen.begin(), seen.end(),
              [](const auto& a, const auto& b) { return a.back().second < b.back().second; });
    auto expected = [&](const std::string& mobile) {
        return ls::web::Pairs{{"account", "bob"}, {"nick_nm", nick}, {"password", password},
                              {"pid", "19"},      {"vcode", "12"},   {"mobile", mobile}};
    };
    EXPECT_EQ(seen, (std::vector<ls::web::Pairs>{expected(""), expected("139")}));
    LoggedInAlice();
    standin.script("/show/response.api.php", text(R"({"type":1})"));
    ASSERT_TRUE(bridge->sendFeedBackContent("a&b=c #1 100%", "PadX"));
    // Waits for the request alone; what the answer leads to is covered by RechargeAndFeedback.
    ASSERT_TRUE(home.loop.runUntil(
        [&] { return standin.requests("/show/response.api.php").size() == 1; }, 5000));
    EXPECT_EQ(standin.requests("/show/response.api.php")[0].params,
              (ls::web::Pairs{{"uid", "10001"},
                              {"content", "a&b=c #1 100% [来自PadX]"},
                              {"ver", "3.0.911.0"},
                              {"ac", "response"}}));
}

// The host is cut out of the URL and compared as a whole, without regard to case. A longer name
// that starts with the right host fails, and so does the host's text in the query, in the path or
// before an "@". The scheme must be http or https, and a port must be digits.
TEST_F(AccountWeb, QRHostIsComparedExactly) {
    const std::string port = std::to_string(standin.port());
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://127.0.0.1:" + port + "/qr?t=1", true},
        {"HTTPS://LOCALHOST/qr?t=1", true},
        {"http://127.0.0.1.evil.test/qr?t=1", false},
        {"http://evil.test/qr?h=127.0.0.1", false},
        {"http://127.0.0.1@evil.test/qr", false},
        {"http://evil.test/127.0.0.1/qr", false},
        {"http://localhost.evil.test/", false},
        {"ftp://127.0.0.1/qr", false},
        {"http://127.0.0.1:80x/qr", false},
        {"127.0.0.1/qr", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(bridge->isServiceHostUrl(url), ok) << url;
}

TEST_F(AccountWeb, QRLoginSendsOnlyToTheService) {
    LoggedInAlice();
    // Refused with 0 before sending, and the address is not kept either. Otherwise the user's id
    // and password would go to whatever host the code named.
    EXPECT_EQ(bridge->submitQRLogin("http://127.0.0.1.evil.test:" + std::to_string(standin.port()) +
                                    "/qr?t=1"),
              0);
    EXPECT_FALSE(bridge->QRLoginUrl && !bridge->QRLoginUrl->empty());
    standin.script("/qr", text(R"({"ok":1})"));
    // The scanned URL already has a query, so the id and password are joined to it with "&" and
    // its own "t=9" stays in front.
    EXPECT_EQ(bridge->submitQRLogin(standin.base() + "/qr?t=9"), LROMGWebClientManager::kSent);
    ASSERT_TRUE(heardLines(1));
    EXPECT_EQ(webHeard->lines, std::vector<std::string>{R"(OnSubmitQRLoginResult {"ok":1})"});
    const auto r = standin.requests("/qr");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].rawQuery, "t=9&user_id=10001&password=pw-alice-1");
    EXPECT_EQ(standin.requestCount(), 1u);
}

// ---- the outside providers' steps, scripted -----------------------------------

class ScriptedQQ : public LROMGQQLoginClient {
  public:
    // Just notes what was asked. The outcome does not come by itself: the test calls qqDidLogin or
    // qqDidNotLogin in place of the provider.
    void authorize(const std::vector<std::string>& p, bool inSafari) override {
        asked = p;
        safari = inSafari;
    }
    std::string openId() const override { return "oid1"; }
    std::string accessToken() const override { return "qtok1"; }
    std::vector<std::string> asked;
    // Starts as true, so finding false afterwards proves that authorize was called with it.
    bool safari = true;
};

// Calls back at once from inside the call, so fbLogin has run through both provider steps when it
// returns and just the web request remains.
class ScriptedFacebook : public LROMGFacebookClient {
  public:
    void openActiveSession(const std::vector<std::string>&, bool,
                           std::function<void(const Session&)> done) override {
        done(session);
    }
    // The id given here is the one expected as fb_uid in the request.
    void requestMe(std::function<void(bool, const std::string&)> done) override {
        done(true, "fb77");
    }
    void closeAndClearTokenInformation() override { ++closed; }
    // Handed out when the session is opened; a test sets it before calling fbLogin.
    Session session;
    int closed = 0;
};

class AccountOutside : public AccountWeb {
  public:
    // Sets up the parts itself, because the SetUp of AccountWeb would install its own
    // tweakEnvironment and call Make with it. No signing keys are given, as the tests here compare
    // queries and do not ask for signatureOk.
    void SetUp() override {
        ASSERT_TRUE(standin.start());
        hubConfig.hosts = services::web::WebHosts::allOn(standin.base());
        tweakEnvironment = [this](LROMGEnvironment& env) {
            env.qqClient = qq;
            env.facebookClient = facebook;
            // The micro-blog steps and the alerts go into one list, so their order can be
            // compared.
            env.microblog.logIn = [this] { steps.push_back("logIn"); };
            env.microblog.logOut = [this] { steps.push_back("logOut"); };
            // One line holds title, message and button, with "|" between them.
            env.showAlert = [this](const std::string& t, const std::string& m,
                                   const std::string& b) {
                steps.push_back(t + "|" + m + "|" + b);
            };
        };
        heard = webHeard;
        Make(&fake);
    }
    std::shared_ptr<ScriptedQQ> qq = std::make_shared<ScriptedQQ>();
    std::shared_ptr<ScriptedFacebook> facebook = std::make_shared<ScriptedFacebook>();
    std::vector<std::string> steps;
};

TEST_F(AccountOutside, QQSteps) {
    bridge->qqLogin();
    EXPECT_EQ(qq->asked, std::vector<std::string>{"get_simple_userinfo"});
    EXPECT_FALSE(qq->safari);
    // The flag decides the code: true is heard as 106 and false as 107.
    bridge->qqDidNotLogin(true);
    bridge->qqDidNotLogin(false);
    network = false;
    // The provider has agreed, but the request that should follow cannot go out. The delegate
    // hears 1001, so the login does not end in silence.
    bridge->qqDidLogin();
    EXPECT_EQ(webHeard->lines,
              (std::vector<std::string>{"OnLoginWithType 106 0 ", "OnLoginWithType 107 0 ",
                                        "OnLoginWithType 1001 0 "}));
    network = true;
    standin.script("/qqApp/mInterface.php", text("{}"));
    // With the network back, the same call reads the open id and token from the client and sends
    // them on.
    bridge->qqDidLogin();
    ASSERT_TRUE(served(1));
    EXPECT_EQ(standin.requests("/qqApp/mInterface.php")[0].value("openid"),
              std::optional<std::string>("oid1"));
}

// No QQ or Facebook client on this system: the login fails at once, with
// the failure the pages tip on, and nothing is sent.
TEST_F(AccountOutside, WithoutClientsTheLoginsFailAtOnce) {
    tweakEnvironment = [](LROMGEnvironment& env) {
        env.qqClient.reset();
        env.facebookClient.reset();
    };
    // The clients are part of the environment that Make hands to the bridge, so the bridge has to
    // be made again without them.
    Make(&fake);
    bridge->qqLogin();
    bridge->fbLogin();
    // Both lines are there without running the loop: the failures are reported from within the
    // calls.
    EXPECT_EQ(webHeard->lines,
              (std::vector<std::string>{"OnLoginWithType 107 0 ", "OnLoginWithType 105 0 "}));
    EXPECT_EQ(standin.requestCount(), 0u);
}

TEST_F(AccountOutside, FacebookSteps) {
    // Error code 2 is reported as -96 and is the case here that also shows the user an alert.
    facebook->session.errorCode = 2;
    bridge->fbLogin();
    EXPECT_EQ(webHeard->lines, std::vector<std::string>{"OnLoginWithType -96 0 "});
    EXPECT_EQ(steps,
              std::vector<std::string>{"提示|授权应用失败，请确定设置中是否允许授权应用|确定"});
    webHeard->lines.clear();
    // Code 5 without an open session ends quietly: no line for the delegate and no request.
    facebook->session = {5, false, ""};
    bridge->fbLogin();
    EXPECT_TRUE(webHeard->lines.empty());
    // An open session with a token leads on to requestMe and then to the web login with "fb77" and
    // "ftok1", the same query as in PassportUrlsAndSignatures.
    facebook->session = {0, true, "ftok1"};
    standin.script("/facebook/faceb_reg.php", text("{}"));
    bridge->fbLogin();
    ASSERT_TRUE(served(1));
    EXPECT_EQ(standin.requests("/facebook/faceb_reg.php")[0].rawQuery,
              "fb_uid=fb77&fb_token=ftok1&chk=75e757b7c5c960813d329cee97a4a5b5");
}

TEST_F(AccountOutside, MicroblogStepsAndStores) {
    // Both stores are filled first, so the checks below can tell that they were cleared and not
    // merely empty from the start.
    bridge->storeAccessToken("123-abc");
    bridge->storeAuthData("kt", 1.5, "kv9", "rt");
    auto* store = home.utility->environment().credentials;
    ASSERT_TRUE(store->get(LROMGWebClientManager::kAuthData));
    bridge->karvotolviLogin();
    // The old micro-blog login is ended before the new one begins. The same call also closes the
    // Facebook session and forgets the Twitter token.
    EXPECT_EQ(steps, (std::vector<std::string>{"logOut", "logIn"}));
    EXPECT_EQ(facebook->closed, 1);
    EXPECT_FALSE(bridge->loadAccessToken());
    // A cancelled login is heard as 104, a failed one and an expired token both as 105.
    bridge->karvotolviLogInDidCancel();
    bridge->logInDidFailWithError();
    bridge->accessTokenInvalidOrExpired();
    // After these three reports the saved micro-blog login must be gone, so it cannot be used
    // again.
    EXPECT_FALSE(store->get(LROMGWebClientManager::kAuthData));
    EXPECT_EQ(webHeard->lines,
              (std::vector<std::string>{"OnLoginWithType 104 0 ", "OnLoginWithType 105 0 ",
                                        "OnLoginWithType 105 0 "}));
    standin.script("/tolvi/IosApi.php", text("{}"));
    // Success goes on to the web login with the id and token it was given.
    bridge->karvotolviDidLogIn("kv9", "ktok1");
    ASSERT_TRUE(served(1));
}

TEST_F(AccountOutside, TwitterTokenMovesOutOfTheDefaults) {
    auto* defaults = home.utility->environment().defaults;
    // Puts a token where loadAccessToken must still look for one, in the plain defaults.
    defaults->set(LROMGWebClientManager::kSavedAccessHTTPBody, std::string("9-old"));
    EXPECT_EQ(bridge->loadAccessToken(), std::optional<std::string>("9-old"));
    // The first load both returns the token and removes it from the defaults.
    EXPECT_FALSE(defaults->getString(LROMGWebClientManager::kSavedAccessHTTPBody));
    // The second load can no longer find it there, so the same answer shows that the token was
    // moved and not just deleted.
    EXPECT_EQ(bridge->loadAccessToken(), std::optional<std::string>("9-old"));
}

}  // namespace
}  // namespace accounttest
