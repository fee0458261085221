// The authorize sheet's flow: which loads it lets through, and what each
// redirect to the app's redirect URI reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Doubles.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "services/microblog/KarvoTolviAuthorizeView.h"

namespace blogtest {
namespace {

constexpr const char* kBase = "http://open.test:81";
constexpr const char* kRedirect = "http://app.test/cb";

class SheetEvents final : public KarvoTolviAuthorizeViewDelegate {
  public:
    void didRecieveAuthorizationCode(KarvoTolviAuthorizeView& v, const std::string& code) override {
        seen.push_back("code:" + code);
        shownAtCallback = v.isShown();
    }
    void didFailWithErrorInfo(KarvoTolviAuthorizeView& v, const nlohmann::json& info) override {
        seen.push_back("error:" + info.dump());
        shownAtCallback = v.isShown();
    }
    void authorizeViewDidCancel(KarvoTolviAuthorizeView& v) override {
        seen.push_back("cancel");
        shownAtCallback = v.isShown();
    }
    std::vector<std::string> seen;
    bool shownAtCallback = true;
};

class Sheet : public ::testing::Test {
  public:
    void SetUp() override {
        KarvoTolviAuthorizeViewEnvironment env;
        env.loop = &loop;
        env.openPlatformBase = kBase;
        env.webView = web;
        env.present = [this](const std::shared_ptr<KarvoTolviAuthorizeView>&) { ++presented; };
        env.removed = [this](KarvoTolviAuthorizeView&) {
            ++removed;
            stopsAtRemoval = web->stops;
        };
        const KarvoTolviParams params = {{"client_id", std::string("3172850046")},
                                         {"response_type", std::string("code")},
                                         {"redirect_uri", std::string(kRedirect)},
                                         {"display", std::string("mobile")}};
        auto sheet = KarvoTolviAuthorizeView::initWithAuthParams(params, events, env);
        weak = sheet;
        sheet->show();
    }
    void TearDown() override {
        if (auto s = sheet()) s->hide();
        loop.runUntilIdle();
    }
    std::shared_ptr<KarvoTolviAuthorizeView> sheet() const { return weak.lock(); }

    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    std::shared_ptr<ScriptedWebView> web = std::make_shared<ScriptedWebView>();
    std::shared_ptr<SheetEvents> events = std::make_shared<SheetEvents>();
    std::weak_ptr<KarvoTolviAuthorizeView> weak;
    int presented = 0;
    int removed = 0;
    int stopsAtRemoval = -1;
};

TEST_F(Sheet, LoadsTheAuthorizePageAndKeepsItselfAlive) {
    ASSERT_EQ(web->loads.size(), 1u);
    EXPECT_EQ(web->loads[0],
              "http://open.test:81/2/oauth2/authorize?client_id=3172850046&response_type=code"
              "&redirect_uri=http%3A%2F%2Fapp.test%2Fcb&display=mobile");
    EXPECT_EQ(presented, 1);
    ASSERT_NE(sheet(), nullptr);  // owned by its modal layer only
    EXPECT_EQ(sheet()->appRedirectURI(), kRedirect);
    EXPECT_TRUE(sheet()->isIndicatorSpinning());
    web->finish();
    EXPECT_FALSE(sheet()->isIndicatorSpinning());
}

struct RedirectCase {
    const char* name;
    std::string url;
    bool loadGoesAhead;
    std::vector<std::string> heard;
};

class Redirects : public Sheet, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(Redirects, AreWatched) {
    const auto& c = GetParam();
    EXPECT_EQ(web->navigate(c.url), c.loadGoesAhead);
    EXPECT_EQ(events->seen, c.heard);
    const bool closes = !c.heard.empty();
    if (closes) EXPECT_FALSE(events->shownAtCallback);  // hidden first
    EXPECT_EQ(sheet()->isShown(), !closes);
    loop.runUntilIdle();
    EXPECT_EQ(removed, closes ? 1 : 0);
    EXPECT_EQ(sheet() == nullptr, closes);  // released with its layer
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Redirects,
    ::testing::Values(
        RedirectCase{"OtherPage", "http://open.test:81/2/oauth2/login?x=1", true, {}},
        RedirectCase{"Code", "http://app.test/cb?code=c0de42", false, {"code:c0de42"}},
        RedirectCase{
            "CodeAfterHash", "http://app.test/cb#code=c0de42&state=1", false, {"code:c0de42"}},
        // The platform's form of the redirect: base, "/2/oauth2/" and the URI.
        RedirectCase{"CodeUnderThePlatform",
                     "http://open.test:81/2/oauth2/http://app.test/cb?code=zz",
                     false,
                     {"code:zz"}},
        RedirectCase{"Error",
                     "http://app.test/cb?error_uri=%2F2%2Fx&error=access_denied"
                     "&error_description=user%20denied&error_code=21330",
                     false,
                     {"error:{\"error\":\"access_denied\",\"error_code\":\"21330\","
                      "\"error_description\":\"user denied\",\"error_uri\":\"/2/x\"}"}},
        RedirectCase{"ErrorWinsOverCode",
                     "http://app.test/cb?code=1&error_code=21323",
                     false,
                     {"error:{\"error_code\":\"21323\"}"}},
        // Neither: refused, and the sheet stays open without a word.
        RedirectCase{"Neither", "http://app.test/cb?state=1", false, {}},
        RedirectCase{"BarcodeIsNotCode", "http://app.test/cb?barcode=1&code=2", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sheet, CloseWhileLoadingStopsTheLoadBeforeItGoesAndReportsACancel) {
    ASSERT_TRUE(web->loading);
    sheet()->cancel();
    EXPECT_EQ(events->seen, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(web->stops, 1);
    EXPECT_FALSE(web->loading);
    EXPECT_EQ(removed, 0);  // taken off on the next loop turn
    loop.runUntilIdle();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(stopsAtRemoval, 1);
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(Sheet, ALoadErrorOnlyStopsTheIndicator) {
    web->fail("no network");
    EXPECT_FALSE(sheet()->isIndicatorSpinning());
    EXPECT_TRUE(events->seen.empty());
    EXPECT_TRUE(sheet()->isShown());
    sheet()->cancel();
    EXPECT_EQ(events->seen, (std::vector<std::string>{"cancel"}));
}

TEST_F(Sheet, NothingIsReportedAfterItIsHidden) {
    sheet()->cancel();
    EXPECT_FALSE(web->navigate("http://app.test/cb?code=late"));
    sheet()->cancel();
    EXPECT_EQ(events->seen, (std::vector<std::string>{"cancel"}));
}

}  // namespace
}  // namespace blogtest
