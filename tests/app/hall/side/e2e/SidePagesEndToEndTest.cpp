// The side pages over the composition root's managers, against the local
// service's stand-ins on loopback, with the shell's environment of the pages:
// feedback reaches the service, the version check's answer shows on the
// about page, the salary is read and claimed, the recommended apps come
// sorted, and a share is posted through the micro-blog client to the open
// platform after its sign-in, the token kept in the credential store only.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/base/LRNavigationController.h"
#include "app/hall/side/LRFeedBackViewController.h"
#include "app/hall/side/LRLumoraAboutViewController.h"
#include "app/hall/side/LRRecommentAppListViewController.h"
#include "app/hall/side/LRRoomSalaryViewController.h"
#include "app/hall/side/LRShareViewController.h"
#include "app/hall/side/LRSidePagesRegistration.h"
#include "app/router/LRScreenRegistry.h"
#include "app/shell/LRShellSideEnvironment.h"
#include "localservice/web/OpenPlatform.h"
#include "localservice/web/OtherWebServices.h"
#include "model/items/LRRecommentAppItem.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Device.h"
#include "platform/ui/PopoverController.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/web/LRWebClientManager.h"
#include "tests/app/shell/HallPagesFixture.h"

namespace {

class SidePagesEndToEnd : public shelltest::HallPagesFixture {
  public:
    SidePagesEndToEnd() : HallPagesFixture("side-pages") {
        popoverFit = routertest::PopoverFit::Flexible;
    }

    void SetUp() override {
        HallPagesFixture::SetUp();
        if (HasFatalFailure()) return;
        ui::AlertView::resetStack();
        ls::web::installOtherServices(web, {});
        openPlatform.install(web);
        openRouter();
        sideEnv = std::make_shared<LRShellSideEnvironment>(*composition, router);
        registerSidePageScreens(registry, sideEnv, baseEnv);
        showHall();
    }
    void TearDown() override {
        closePopover();
        if (hall && hall->presentedViewController()) hall->dismissViewController(false);
        app.runUntilIdle();
        ui::AlertView::resetStack();
        if (sideEnv) sideEnv->detach();
        HallPagesFixture::TearDown();
    }

    template <class Page>
    std::shared_ptr<Page> openFormSheet(LRScreenId id, const LRScreenRequest& request = {}) {
        auto page = presentFormSheet<Page>(id, request);
        if (page) app.advance(1.0);
        return page;
    }
    // A share of that text to the micro-blog, with a small picture if asked.
    static LRScreenRequest twitterShare(const std::string& text, bool picture = false) {
        LRScreenRequest q;
        q.shareType = LRShareViewController::kTwitter;
        q.shareText = text;
        if (picture) q.shareImage = gfx::Image::create(16, 12);
        return q;
    }
    size_t alertsShowing(const std::string& message) {
        size_t n = 0;
        for (const auto& a : ui::AlertView::visibleStack()) n += a->message() == message;
        return n;
    }
    bool alertShows(const std::string& message) { return alertsShowing(message) > 0; }
    ls::web::OpenPlatform openPlatform{ls::web::OpenPlatformConfig{}};
    std::shared_ptr<LRShellSideEnvironment> sideEnv;
};

TEST_F(SidePagesEndToEnd, FeedbackReachesTheServiceAndThePageCloses) {
    logIn();
    auto page = openFormSheet<LRFeedBackViewController>(LRScreenId::Feedback);
    ASSERT_TRUE(page);
    app.typeText("很\u2006好用");
    app.runUntilIdle();
    writePicture("feedback.png");
    page->submitFeedBack();
    ASSERT_TRUE(runUntil([&] { return !hall->presentedViewController(); }));
    const auto sent = web.requests("/show/response.api.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("uid"), std::to_string(kUser));
    EXPECT_EQ(sent[0].value("content"), "很好用 [来自" + ui::Device::model() + "]");
    EXPECT_EQ(sent[0].value("ver"), std::optional<std::string>("3.0.911.0"));
}

TEST_F(SidePagesEndToEnd, TheVersionCheckedShowsOnTheAboutPage) {
    hub().getLumoraVersionIsCheckNetWork(true);
    ASSERT_TRUE(runUntil([&] { return hub().hasNewVersion(); }));
    auto page = openFormSheet<LRLumoraAboutViewController>(LRScreenId::About);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->view()->viewWithTag(LRLumoraAboutViewController::kNewMarkTag));
    writePicture("about.png");
    // Each tap opens the alert with the service's text, whatever was shown
    // before.
    const std::string text = hub().updateContent.value_or("");
    ASSERT_NE(text.find("新版本"), std::string::npos);
    const size_t before = alertsShowing(text);
    page->newVersionAction();
    app.runUntilIdle();
    EXPECT_EQ(alertsShowing(text), before + 1);
    EXPECT_EQ(web.requestCount("/cgi-bin/get_update_info.fcgi"), 1u);
}

TEST_F(SidePagesEndToEnd, TheSalaryIsReadAndClaimed) {
    logIn();
    LRScreenRequest q;
    q.roomId = std::to_string(kLocalRoom);
    q.userId = std::to_string(kUser);
    auto page = openInPopover<LRRoomSalaryViewController>(LRScreenId::RoomSalary, q);
    ASSERT_TRUE(page);
    ASSERT_TRUE(runUntil([&] { return page->payButton() != nullptr; }));
    EXPECT_EQ(page->valueLabel(0)->text(), "1200J点");
    // Online hours, as the page shows them.
    EXPECT_EQ(page->valueLabel(4)->text(), "6小时");
    ASSERT_TRUE(page->payButton()->isEnabled());
    app.advance(0.5);
    writePicture("salary.png");
    page->getpayCheck();
    ASSERT_TRUE(runUntil([&] { return alertShows("您已经成功领取工资＋20J点"); }));
    EXPECT_EQ(page->payButton()->titleForState(ui::ControlStateNormal), "已领取");
    EXPECT_FALSE(page->payButton()->isEnabled());
    const auto asked = web.requests("/chat/paychecks_v_3_xml.php");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].value("hall"), std::to_string(kLocalRoom));
    EXPECT_EQ(asked[1].value("uid"), std::to_string(kUser));
    EXPECT_EQ(asked[1].value("recive"), std::optional<std::string>("1"));
}

TEST_F(SidePagesEndToEnd, TheRecommendedAppsComeSortedByTheirIndex) {
    auto page = openInPopover<LRRecommentAppListViewController>(LRScreenId::RecommendedApps);
    ASSERT_TRUE(page);
    ASSERT_TRUE(runUntil([&] { return page->tableView()->numberOfRowsInSection(0) == 2; }));
    // The service lists them 小游戏 (asc 2), 相册 (asc 1).
    EXPECT_EQ(page->apps()[0]->name, std::optional<std::string>("相册"));
    EXPECT_EQ(page->apps()[1]->name, std::optional<std::string>("小游戏"));
}

TEST_F(SidePagesEndToEnd, AShareIsPostedThroughTheMicroblogClientAfterItsSignIn) {
    logIn();
    auto page = openFormSheet<LRShareViewController>(LRScreenId::Share,
                                                     twitterShare("来本地房间看看", true));
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isBand());
    // Unbound: the sign-in starts 3.0 s later and ends with the token.
    app.advance(3.0);
    ASSERT_TRUE(runUntil([&] { return page->isBand(); }));
    EXPECT_EQ(page->bangdingLabel()->text(), "已绑定");
    const auto token = credentials.get(LROMGWebClientManager::kSavedAccessHTTPBody);
    ASSERT_TRUE(token);
    EXPECT_EQ(*token, ls::web::OpenPlatformConfig{}.accessToken);
    EXPECT_FALSE(defaults.getString(LROMGWebClientManager::kSavedAccessHTTPBody));
    // A share never signs the account in with the micro-blog user.
    EXPECT_EQ(web.requestCount("/tolvi/IosApi.php"), 0u);
    app.advance(1.0);
    writePicture("share.png");

    page->sendButtonClick();
    ASSERT_TRUE(runUntil([&] { return tipOf(page) == "分享成功"; }));
    const auto posted = openPlatform.posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].text, "来本地房间看看");
    EXPECT_EQ(posted[0].inReplyToStatusId, "412312");
    EXPECT_EQ(posted[0].pictureType, "image/png");
    EXPECT_EQ(posted[0].picture.substr(1, 3), "PNG");
    // The page closes 3.0 s after the post.
    app.advance(3.1);
    ASSERT_TRUE(runUntil([&] {
        app.advance(0.1);
        return !hall->presentedViewController();
    }));
}

TEST_F(SidePagesEndToEnd, APostWithARefusedTokenFails) {
    logIn();
    credentials.set(LROMGWebClientManager::kSavedAccessHTTPBody, "not-a-token");
    auto page =
        openFormSheet<LRShareViewController>(LRScreenId::Share, twitterShare("来本地房间看看"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->isBand());
    page->sendButtonClick();
    ASSERT_TRUE(runUntil([&] { return tipOf(page) == "分享失败，请稍后在试"; }));
    EXPECT_FALSE(page->isloadHttp());
    EXPECT_TRUE(openPlatform.posted().empty());
    EXPECT_EQ(web.requestCount(ls::web::OpenPlatform::kUpdatePath), 1u);
}

}  // namespace

namespace {

// A deployment replying to a status of its own, and a token an earlier
// version left in the user defaults.
class SidePagesOwnSettings : public SidePagesEndToEnd {
  public:
    void tweakSettings() override { settings.set("/sidePages/twitterReplyStatusId", "9001"); }
};

TEST_F(SidePagesOwnSettings, AnOldTokenMovesToTheCredentialStoreAndThePostRepliesAsSet) {
    logIn();
    // A first page signs in; its token is then put where an earlier version
    // kept it, in the clear.
    {
        auto page = openFormSheet<LRShareViewController>(LRScreenId::Share, twitterShare("x"));
        ASSERT_TRUE(page);
        app.advance(3.0);
        ASSERT_TRUE(runUntil([&] { return page->isBand(); }));
        hall->dismissViewController(false);
        app.advance(1.0);
    }
    const std::string token = ls::web::OpenPlatformConfig{}.accessToken;
    ASSERT_TRUE(credentials.remove(LROMGWebClientManager::kSavedAccessHTTPBody));
    defaults.setString(LROMGWebClientManager::kSavedAccessHTTPBody, token);

    auto page = openFormSheet<LRShareViewController>(LRScreenId::Share,
                                                     twitterShare("来本地房间看看", true));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isBand());
    EXPECT_FALSE(defaults.getString(LROMGWebClientManager::kSavedAccessHTTPBody));
    EXPECT_EQ(credentials.get(LROMGWebClientManager::kSavedAccessHTTPBody),
              std::optional<std::string>(token));
    page->sendButtonClick();
    ASSERT_TRUE(runUntil([&] { return tipOf(page) == "分享成功"; }));
    ASSERT_EQ(openPlatform.posted().size(), 1u);
    EXPECT_EQ(openPlatform.posted()[0].inReplyToStatusId, "9001");
}

}  // namespace
