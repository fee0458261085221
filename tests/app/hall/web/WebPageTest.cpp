// The in-app web page with the scripted web view: the language parameter,
// the script bridge's values and to which pages it goes, the interception of
// the pay server's result pages and the app's schemes, failed loads, the
// keyboard, and the room road's answers.
#include <gtest/gtest.h>

#include "app/hall/web/MYWebViewController.h"
#include "model/current/LRCurrentRoomItem.h"
#include "platform/ui/Keyboard.h"
#include "tests/app/hall/web/WebPagesFixture.h"

namespace {

using platform::web::ScriptedWebView;
using webpagestest::roomUser;

class WebPage : public webpagestest::WebPagesFixture {
  public:
    std::shared_ptr<MYWebViewController> open(const std::string& url, int type = 0,
                                              std::vector<std::shared_ptr<LRUserItem>> users = {}) {
        LRScreenRequest q;
        q.urlString = url;
        q.title = "活动中心";
        q.frame = {0, 0, 320, 423};
        q.webViewType = type;
        q.packageUserArray = std::move(users);
        q.hallViewController = hall;
        auto page = openInPopover<MYWebViewController>(LRScreenId::WebPage, q);
        if (page) page->setPopoverController(popover);
        app.runUntilIdle();
        return page;
    }
    ScriptedWebView& web() { return *pages->web; }
    std::string bridgeValue(const std::string& method) {
        return web().callBridge(method).value_or("<none>");
    }
};

struct LanguageCase {
    const char* systemLanguage;  // nullptr: never stored
    const char* code;
};
class WebPageLanguage : public WebPage, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(WebPageLanguage, ServiceSitesGetTheLanguageCode) {
    if (GetParam().systemLanguage)
        home.defaults.setString("localizedString", GetParam().systemLanguage);
    auto page = open(std::string(kSite) + "/event/1.html");
    const std::string expected = std::string(kSite) + "/event/1.html?LANG=" + GetParam().code;
    EXPECT_EQ(page->urlString(), expected);
    ASSERT_EQ(web().loads().size(), 1u);
    EXPECT_EQ(web().loads()[0], expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WebPageLanguage,
                         ::testing::Values(LanguageCase{"zh-Hant", "zh_tw"},
                                           LanguageCase{"zh-Hans", "zh_cn"},
                                           LanguageCase{"en", "zh_cn"},
                                           LanguageCase{nullptr, "zh_cn"}));

TEST_F(WebPage, OtherSitesLoadUnchangedAndGetNoBridge) {
    logIn(1234, "password");
    for (const char* url : {"http://elsewhere.test/a.html", "http://site.test:8080.evil.test/",
                            "http://site.test:9999/event/1.html"}) {
        auto page = open(url);
        EXPECT_EQ(page->urlString(), url);
        EXPECT_FALSE(web().bridge()) << url;
        EXPECT_FALSE(page->isLoadUser());
    }
}

TEST_F(WebPage, GuestAndNobodyGetAnEmptyAccount) {
    logIn(0, "", true);
    open(std::string(kSite) + "/event/1.html");
    EXPECT_EQ(bridgeValue("GetUserInfo"), ",");
    pages->user = nullptr;
    open(std::string(kSite) + "/event/2.html");
    EXPECT_EQ(bridgeValue("GetUserInfo"), ",");
    // The account bridge alone.
    EXPECT_EQ(bridgeValue("GetRoomID"), "<none>");
}

TEST_F(WebPage, RegisteredUserGetsIdAndScrambledPassword) {
    logIn(1234, "pw-8byte");
    pages->micros = 123456;
    auto page = open(std::string(kSite) + "/event/1.html");
    // The golden scramble of ScrambleTest under the fixture's constants.
    EXPECT_EQ(bridgeValue("GetUserInfo"), "1234,68ae2470d5c3dca7f685b6");
    EXPECT_TRUE(page->isLoadUser());
}

TEST_F(WebPage, BridgeIsGivenToTheFirstServicePageOnly) {
    logIn(1234, "pw");
    auto page = open("http://elsewhere.test/");
    EXPECT_FALSE(web().bridge());
    web().navigate(std::string(kBackpackSite) + "/mobile.php");
    ASSERT_TRUE(web().bridge());
    web().finish();
    web().navigate(std::string(kSite) + "/event/2.html");
    EXPECT_FALSE(web().bridge());
    // Coming on screen again reloads the page; the bridge is not given again.
    page->viewWillAppear(false);
    app.runUntilIdle();
    EXPECT_EQ(web().loads().size(), 2u);
    EXPECT_FALSE(web().bridge());
}

TEST_F(WebPage, BackpackGetsUsersFromId1001AndTheRoom) {
    logIn(1234, "pw");
    auto room = std::make_shared<LRCurrentRoomItem>();
    room->initWithRoomID(10001, "room");
    pages->user->currentRoomItem.set(room);
    open(std::string(kBackpackSite) + "/mobile.php", MYWebViewController::kBackpackType,
         {roomUser(1000, "sys"), roomUser(1002, "小白"), roomUser(1500, "a\"b\\c,d|e")});
    EXPECT_EQ(bridgeValue("GetUserIDandName"), "1002|%E5%B0%8F%E7%99%BD,1500|a%22b%5Cc%2Cd%7Ce");
    EXPECT_EQ(bridgeValue("GetRoomID"), "10001");
    EXPECT_EQ(bridgeValue("GetUserInfo").substr(0, 5), "1234,");
    // The values reach the page as script literals that cannot end early.
    const std::string literal = platform::javaScriptStringLiteral(bridgeValue("GetUserIDandName"));
    EXPECT_EQ(literal.find('"', 1), literal.size() - 1);
}

TEST_F(WebPage, PayResultPagesReloadAndTell) {
    open(std::string(kSite) + "/pay.html");
    web().finish();
    auto page = std::dynamic_pointer_cast<MYWebViewController>(popoverNav->topViewController());
    EXPECT_FALSE(web().navigate(std::string(kPay) + "/phonepay.php?result=succ"));
    app.runUntilIdle();
    EXPECT_EQ(web().reloads(), 1);
    EXPECT_EQ(pages->events, (halltest::Log{"RECHARGE_SUC"}));
    EXPECT_EQ(tipOf(page), "提交成功！");
    for (const char* r : {"fail", "error"}) {
        EXPECT_FALSE(web().navigate(std::string(kPay) + "/phonepay.php?result=" + r));
        app.runUntilIdle();
        EXPECT_EQ(tipOf(page), "提交失败，请您重新尝试！");
    }
    EXPECT_EQ(web().reloads(), 3);
    EXPECT_EQ(pages->events.size(), 1u);
    // The same text on another host, or in a query, is a page like any other.
    EXPECT_TRUE(web().navigate("http://evil.test/phonepay.php?result=succ"));
    EXPECT_TRUE(web().navigate(std::string(kSite) + "/?to=" + kPay + "/phonepay.php?result=succ"));
    EXPECT_EQ(pages->events.size(), 1u);
}

// A redirect is a new address: the bridge is decided again for it.
struct RedirectCase {
    const char* name;
    const char* first;  // where the load starts ("" the service site)
    const char* to;     // where its server sends it
    bool bridged;       // the redirected document has the bridge
};

class WebPageRedirect : public WebPage, public ::testing::WithParamInterface<RedirectCase> {};

TEST_P(WebPageRedirect, TheBridgeFollowsTheAddressNotTheLoad) {
    const auto& c = GetParam();
    logIn(1234, "pw-8byte");
    auto page = open(*c.first ? std::string(c.first) : std::string(kSite) + "/event/1.html");
    ASSERT_TRUE(web().isLoading());
    ASSERT_TRUE(web().redirect(*c.to ? std::string(c.to) : std::string(kSite) + "/event/2.html"));
    EXPECT_EQ(bool(web().bridge()), c.bridged);
    if (c.bridged)
        EXPECT_EQ(bridgeValue("GetUserInfo").substr(0, 5), "1234,");
    else
        EXPECT_EQ(bridgeValue("GetUserInfo"), "<none>");
    // Sent back to the service site, the load has it again.
    ASSERT_TRUE(web().redirect(std::string(kSite) + "/event/3.html"));
    EXPECT_TRUE(web().bridge());
}

INSTANTIATE_TEST_SUITE_P(
    Redirects, WebPageRedirect,
    ::testing::Values(RedirectCase{"ToAnotherHost", "", "http://elsewhere.test/steal", false},
                      RedirectCase{"ToAnotherPortOfTheHost", "", "http://site.test:9999/", false},
                      RedirectCase{"WithinTheSite", "", "", true},
                      RedirectCase{"FromAnotherHostToTheSite", "http://elsewhere.test/", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebPage, ARedirectOfALaterLoadGivesNoBridge) {
    logIn(1234, "pw");
    open(std::string(kSite) + "/event/1.html");
    ASSERT_TRUE(web().bridge());
    web().finish();
    web().navigate(std::string(kSite) + "/event/2.html");
    ASSERT_TRUE(web().redirect(std::string(kSite) + "/event/3.html"));
    EXPECT_FALSE(web().bridge());
}

TEST_F(WebPage, AppSchemesAreMatchedAsWritten) {
    auto page = open(std::string(kSite) + "/event/1.html");
    web().finish();
    routerEnv->calls.clear();
    for (const char* url :
         {"ENTERCHATROOM://10002,upper", "enterchatroom://10002,lower",
          "EnterChatRoom://10002,mixed", "ENTER://RECHARGECENTER", "enter://rechargecenter"})
        EXPECT_TRUE(web().navigate(url)) << url;
    EXPECT_TRUE(routerEnv->calls.empty());
}

TEST_F(WebPage, RoomSchemeEntersTheRoomThroughTheRouter) {
    auto page = open(std::string(kSite) + "/event/1.html");
    web().finish();
    routerEnv->calls.clear();
    EXPECT_FALSE(web().navigate("enterChatRoom://12345,Lobby"));
    EXPECT_EQ(routerEnv->calls, (halltest::Log{"loginRoom 12345 Lobby", "setCurrentRoomMicIndex 1",
                                               "setRoomDelegate MYWebViewController"}));
    EXPECT_EQ(routerEnv->roomDelegate.lock(), page);
    // The id alone: swallowed, nothing entered, nothing said.
    routerEnv->calls.clear();
    EXPECT_FALSE(web().navigate("enterChatRoom://12345"));
    EXPECT_TRUE(routerEnv->calls.empty());
    EXPECT_EQ(tipOf(page), "");
}

TEST_F(WebPage, RechargeAddressOpensTheRechargePopover) {
    open(std::string(kSite) + "/event/1.html");
    EXPECT_FALSE(web().navigate("enter://RechargeCenter"));
    ASSERT_TRUE(router->recharegPopoverController());
    EXPECT_TRUE(router->recharegPopoverController()->isPopoverVisible());
}

TEST_F(WebPage, CancelledLoadShowsNoTip) {
    auto page = open(std::string(kSite) + "/event/1.html");
    ASSERT_TRUE(page->view()->viewWithTag(MYWebViewController::kLoadingCoverTag));
    web().fail(platform::WebError::kCancelled);
    EXPECT_FALSE(page->view()->viewWithTag(MYWebViewController::kLoadingCoverTag));
    EXPECT_EQ(tipOf(page), "");
    page->loadWebData();
    web().fail(platform::WebError::kCannotConnect);
    EXPECT_FALSE(page->view()->viewWithTag(MYWebViewController::kLoadingCoverTag));
    EXPECT_EQ(tipOf(page), "网页加载失败，请您稍后重新尝试！");
}

TEST_F(WebPage, LoadingCoverLiesOverThePageUntilItLoads) {
    auto page = open(std::string(kSite) + "/event/1.html");
    auto cover = page->view()->viewWithTag(MYWebViewController::kLoadingCoverTag);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->frame(), (ui::Rect{0, 0, 320, 423}));
    EXPECT_DOUBLE_EQ(cover->alpha(), 0.5);
    ASSERT_EQ(cover->subviews().size(), 1u);
    EXPECT_EQ(cover->subviews()[0]->frame(), (ui::Rect{145, 196, 30, 30}));
    web().finish();
    EXPECT_FALSE(page->view()->viewWithTag(MYWebViewController::kLoadingCoverTag));
}

TEST_F(WebPage, KeyboardShrinksThePageAndItsPopover) {
    auto page = open(std::string(kSite) + "/event/1.html");
    auto post = [&](const char* name, double y) {
        ui::KeyboardNotice n;
        n.frameEnd = {0, y, 1024, 352};
        baseEnv->center.post(platform::Notification{name, std::any(n), {}});
    };
    post(ui::kKeyboardWillShowNotification, 416);
    post(ui::kKeyboardWillChangeFrameNotification, 416);
    EXPECT_EQ(popover->popoverContentSize(), (ui::Size{320, 200}));
    EXPECT_EQ(web().frame(), (ui::Rect{0, 0, 320, 200}));
    // Going: its will-hide, then its frame change below the screen.
    post(ui::kKeyboardWillHideNotification, 768);
    post(ui::kKeyboardWillChangeFrameNotification, 768);
    EXPECT_EQ(popover->popoverContentSize(), (ui::Size{320, 460}));
    EXPECT_EQ(web().frame(), (ui::Rect{0, 0, 320, 423}));
}

TEST_F(WebPage, RoomEnteredFromAnActivityClosesTheActivityPopover) {
    auto page = open(std::string(kSite) + "/event/1.html");
    hall->setActivityCenterPopoverController(popover);
    hall->addFullLoadView("正在加载...", 0.7);
    page->OnLoginRoomSucc();
    app.advance(1.0);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
    EXPECT_TRUE(router->mainRoomViewController());
}

struct FailCase {
    int code;
    std::optional<std::string> error;
    const char* tip;
};
class WebPageRoomFailure : public WebPage, public ::testing::WithParamInterface<FailCase> {};

TEST_P(WebPageRoomFailure, TipByCode) {
    auto page = open(std::string(kSite) + "/event/1.html");
    hall->addFullLoadView("正在加载...", 0.7);
    page->OnLoginRoomFailed(GetParam().code, GetParam().error);
    EXPECT_EQ(tipOf(page), GetParam().tip);
    EXPECT_FALSE(hall->view()->viewWithTag(LRBaseViewController::kFullLoadViewTag));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebPageRoomFailure,
    ::testing::Values(FailCase{1001, std::string("x"), "无法连接网络，请配置您的网络重新尝试！"},
                      FailCase{5, std::string("房间已满"), "房间已满"},
                      FailCase{5, std::nullopt, "进入房间失败，请您重新尝试！"}));

}  // namespace
