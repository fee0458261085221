// The authorize sheet's flow: which loads it lets through, and what each
// redirect to the app's redirect URI reports.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Doubles.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "services/microblog/KarvoTolviAuthorizeLayout.h"
#include "services/microblog/KarvoTolviAuthorizeView.h"

namespace blogtest {
namespace {

// Drives the authorize sheet with a scripted web view and a run loop that turns only when a test
// runs it, so loads, redirects and removal happen at known moments. The Sheet fixture shows a
// sheet in SetUp and keeps just a weak pointer to it, which lets a test see when it is released.
// What the sheet reports is gathered as strings in SheetEvents and compared as whole lists, so an
// extra report fails as surely as a lost one. The Placement tests need no sheet: they check the
// layout functions on plain numbers.
constexpr const char* kBase = "http://open.test:81";
constexpr const char* kRedirect = "http://app.test/cb";

class SheetEvents final : public KarvoTolviAuthorizeViewDelegate {
  public:
    void didRecieveAuthorizationCode(KarvoTolviAuthorizeView& v, const std::string& code) override {
        seen.push_back("code:" + code);
        // Sampled inside the callback, because afterwards the sheet is hidden whichever came
        // first, the hiding or the report.
        shownAtCallback = v.isShown();
    }
    void didFailWithErrorInfo(KarvoTolviAuthorizeView& v, const nlohmann::json& info) override {
        // dump() writes object keys in sorted order, so the expected text does not depend on the
        // order of the query's parameters.
        seen.push_back("error:" + info.dump());
        shownAtCallback = v.isShown();
    }
    void authorizeViewDidCancel(KarvoTolviAuthorizeView& v) override {
        seen.push_back("cancel");
        shownAtCallback = v.isShown();
    }
    std::vector<std::string> seen;
    // Starts as true, so a check that it is false also fails when no callback ran.
    bool shownAtCallback = true;
};

class Sheet : public ::testing::Test {
  public:
    void SetUp() override {
        KarvoTolviAuthorizeViewEnvironment env;
        env.loop = &loop;
        env.openPlatformBase = kBase;
        env.webView = web;
        // Only counts the call and drops the pointer, so the fixture never becomes an owner of the
        // sheet.
        env.present = [this](const std::shared_ptr<KarvoTolviAuthorizeView>&) { ++presented; };
        env.removed = [this](KarvoTolviAuthorizeView&) {
            ++removed;
            // Copies the stop count at the moment of removal. Reading web->stops later could not
            // show whether the load was stopped before or after the sheet went.
            stopsAtRemoval = web->stops;
        };
        const KarvoTolviParams params = {{"client_id", std::string("3172850046")},
                                         {"response_type", std::string("code")},
                                         {"redirect_uri", std::string(kRedirect)},
                                         {"display", std::string("mobile")}};
        auto sheet = KarvoTolviAuthorizeView::initWithAuthParams(params, events, env);
        // The local shared_ptr ends with SetUp, after show() has given the sheet another owner.
        // From then on the tests reach it through this weak pointer.
        weak = sheet;
        sheet->show();
    }
    void TearDown() override {
        // The test may have closed the sheet already, so the lock can come back null. Removal
        // waits for a loop turn, hence the run after hide().
        if (auto s = sheet()) s->hide();
        loop.runUntilIdle();
    }
    std::shared_ptr<KarvoTolviAuthorizeView> sheet() const { return weak.lock(); }

    // Declared before the loop, which is built from it: members are made in this order and
    // destroyed in reverse.
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    std::shared_ptr<ScriptedWebView> web = std::make_shared<ScriptedWebView>();
    std::shared_ptr<SheetEvents> events = std::make_shared<SheetEvents>();
    std::weak_ptr<KarvoTolviAuthorizeView> weak;
    int presented = 0;
    int removed = 0;
    // -1 means no removal has happened yet, which 0 stops at removal could not express.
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
    // Empty when the sheet is to report nothing, which also means that it stays open.
    std::vector<std::string> heard;
};
void PrintTo(const RedirectCase& c, std::ostream* os) {
    *os << c.name;
}

class Redirects : public Sheet, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(Redirects, AreWatched) {
    const auto& c = GetParam();
    EXPECT_EQ(web->navigate(c.url), c.loadGoesAhead);
    EXPECT_EQ(events->seen, c.heard);
    // For "Code" one report is due, so the sheet must be hidden, removed once and released. For
    // "Neither" the list is empty, so all three are reversed although the load was refused.
    const bool closes = !c.heard.empty();
    if (closes) {
        EXPECT_FALSE(events->shownAtCallback);  // hidden first
    }
    // Has to come before the loop runs: a closed sheet is released there, and sheet() would then
    // be null.
    EXPECT_EQ(sheet()->isShown(), !closes);
    loop.runUntilIdle();
    EXPECT_EQ(removed, closes ? 1 : 0);
    EXPECT_EQ(sheet() == nullptr, closes);  // released with its layer
}

// Values are expected percent-decoded, so "user%20denied" is reported as "user denied", and a
// value ends at the next "&", so the code after the hash is "c0de42" without the state.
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
    // The sheet is still usable after the failed load: closing it reports the one cancel.
    sheet()->cancel();
    EXPECT_EQ(events->seen, (std::vector<std::string>{"cancel"}));
}

TEST_F(Sheet, NothingIsReportedAfterItIsHidden) {
    sheet()->cancel();
    // The loop has not turned since the cancel, so the hidden sheet still exists and still answers
    // the web view. It refuses the load and keeps the code to itself.
    EXPECT_FALSE(web->navigate("http://app.test/cb?code=late"));
    sheet()->cancel();
    EXPECT_EQ(events->seen, (std::vector<std::string>{"cancel"}));
}

}  // namespace
}  // namespace blogtest

namespace blogtest {
namespace {

struct PlacementCase {
    const char* name;
    int32_t orientation;
    bool pad;
    SheetRect frame;
    double rotation;
};
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, FollowsTheOrientation) {
    const auto& c = GetParam();
    // A 768 x 1004 application frame below a 20-point status bar.
    const auto p = sizeToFitOrientation({0, 20, 768, 1004}, c.orientation, c.pad);
    EXPECT_EQ(p.frame, c.frame);
    // The centre is that of the application frame in each row, whatever size the sheet takes: 768
    // / 2 = 384 across and 20 + 1004 / 2 = 522 down.
    EXPECT_EQ(p.centerX, 384);
    EXPECT_EQ(p.centerY, 522);
    EXPECT_DOUBLE_EQ(p.rotation, c.rotation);
}

// Landscape swaps width and height before the turn: 460 x 602 becomes 602 x 460 on a pad, and a
// phone's full 768 x 1004 becomes 1004 x 768. An unknown orientation is laid out as upright
// portrait.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(PlacementCase{"PadLandscapeRight", 3, true, {0, 0, 602, 460}, M_PI / 2},
                      PlacementCase{"PadLandscapeLeft", 4, true, {0, 0, 602, 460}, 3 * M_PI / 2},
                      PlacementCase{"PadPortrait", 1, true, {0, 0, 460, 602}, 0},
                      PlacementCase{"PhoneUpsideDown", 2, false, {0, 0, 768, 1004}, -M_PI},
                      PlacementCase{"PhoneLandscape", 3, false, {0, 0, 1004, 768}, M_PI / 2},
                      PlacementCase{"Unknown", 0, false, {0, 0, 768, 1004}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The first argument is the orientation turned to, the second the present one.
TEST(Placement, TurnsOnlyToAnotherKnownOrientation) {
    EXPECT_TRUE(shouldRotateToOrientation(4, 3));
    EXPECT_FALSE(shouldRotateToOrientation(3, 3));
    EXPECT_FALSE(shouldRotateToOrientation(5, 3));  // face up
    EXPECT_FALSE(shouldRotateToOrientation(0, 3));
}

TEST(Placement, FramesOfTheParts) {
    EXPECT_EQ(closeButtonFrame(), (SheetRect{2, 2, 29, 29}));
    // The width loses 11 points on both sides, 602 - 22 = 580. The height loses 21, 460 - 21 =
    // 439, which leaves 11 above and 10 below.
    EXPECT_EQ(webViewFrame(602, 460), (SheetRect{11, 11, 580, 439}));
    // The lines are told apart by index alone, so their order is part of the contract. The right
    // one lies at 602 - 10.5 = 591.5 and the bottom one at 460 - 10.5 = 449.5.
    const auto lines = frameLines({0, 0, 602, 460});
    EXPECT_EQ(lines[0], (SheetLine{10.5, 10.5, 592, 10.5}));      // top
    EXPECT_EQ(lines[1], (SheetLine{10.5, 449.5, 591.5, 449.5}));  // bottom
    EXPECT_EQ(lines[2], (SheetLine{591.5, 11, 591.5, 450}));      // right
    EXPECT_EQ(lines[3], (SheetLine{10.5, 11, 10.5, 450}));        // left
}

}  // namespace
}  // namespace blogtest
