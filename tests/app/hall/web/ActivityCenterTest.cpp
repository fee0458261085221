// The activity center with a recording environment: the rows in the hub's
// order with their names and banners, a failed fetch under rows already
// shown, the tap that pushes the activity's page, and the no-network view.
#include <gtest/gtest.h>

#include "app/hall/web/LRActivityCenterViewController.h"
#include "app/hall/web/LRActivityListCell.h"
#include "app/widgets/LRImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "tests/app/hall/web/WebPagesFixture.h"

namespace {

// pic is taken as raw JSON, so that a test can pass an address, a number or null. The url follows
// from the id: 12 gives the site's address plus /event/12.html.
nlohmann::json activity(int id, const std::string& name, nlohmann::json pic) {
    return {{"id", id},
            {"name", name},
            {"pic", std::move(pic)},
            {"url", std::string(webpagestest::WebPagesFixture::kSite) + "/event/" +
                        std::to_string(id) + ".html"}};
}

class ActivityCenter : public webpagestest::WebPagesFixture {
  public:
    // Calls viewWillAppear by hand and drains the loop, and the rows are expected when it returns,
    // so a test sets pages->activities, the network and the login first. The local page hides the
    // fixture's member of that name, which a test has to assign from the result.
    std::shared_ptr<LRActivityCenterViewController> open() {
        auto page = openInPopover<LRActivityCenterViewController>(LRScreenId::ActivityCenter);
        // The hall keeps its activity popover, as its action button opens it.
        hall->setActivityCenterPopoverController(popover);
        page->viewWillAppear(false);
        app.runUntilIdle();
        return page;
    }
    // Null when the table gives no cell for the index or one of another class, so a test asserts
    // on it before reading the labels.
    std::shared_ptr<LRActivityListCell> row(int index) {
        return std::dynamic_pointer_cast<LRActivityListCell>(
            page->tableView()->cellForRowAtIndexPath({0, index}));
    }
    std::shared_ptr<LRActivityCenterViewController> page;
};

TEST_F(ActivityCenter, RowsInTheHubsOrderWithNameAndBanner) {
    pages->activities =
        nlohmann::json::array({activity(12, "周末歌会", "http://site.test:8080/pic/event_12.png"),
                               activity(7, "新人有礼", 7), activity(3, "午夜点歌", nullptr)});
    // The null given for the third entry is only a filler: erasing the key makes this an entry
    // with no pic at all, beside the second one's number 7.
    pages->activities[2].erase("pic");
    page = open();
    EXPECT_EQ(pages->count("getActivityList"), 1u);
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 3);
    EXPECT_DOUBLE_EQ(page->tableView()->rectForRowAtIndexPath({0, 1}).height(), 125);
    ASSERT_TRUE(row(0) && row(1) && row(2));
    EXPECT_EQ(row(0)->nameLabel()->text(), "周末歌会");
    EXPECT_EQ(row(0)->bannerImageView()->observedUrl(), "http://site.test:8080/pic/event_12.png");
    // A picture address that is a number, or none: an empty banner.
    EXPECT_EQ(row(1)->nameLabel()->text(), "新人有礼");
    EXPECT_EQ(row(1)->bannerImageView()->observedUrl(), "");
    EXPECT_FALSE(row(1)->bannerImageView()->image());
    EXPECT_EQ(row(2)->nameLabel()->text(), "午夜点歌");
    EXPECT_EQ(row(2)->bannerImageView()->observedUrl(), "");
    EXPECT_EQ(popover->popoverContentSize(), (ui::Size{320, 423}));
}

TEST_F(ActivityCenter, FailedFetchKeepsTheRowsUnderTheTip) {
    pages->activities = nlohmann::json::array({activity(10, "新人有礼", "")});
    page = open();
    ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    // The answer is delivered by hand with the hub's list left as it was, so the one row must
    // outlive the tip.
    page->OnActivityList(false);
    EXPECT_EQ(tipOf(page), "连接服务器超时，请您稍后重新尝试！");
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    // An answer later brings the hub's new list.
    pages->activities.push_back(activity(3, "周末歌会", ""));
    // The push above changes the hub's list alone; the second row is looked for after this answer
    // has told the page of it.
    page->OnActivityList(true);
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 2);
}

TEST_F(ActivityCenter, TapPushesTheActivityPageInThePopover) {
    pages->activities = nlohmann::json::array({activity(10, "新人有礼", "")});
    page = open();
    page->didSelectRowAtIndexPath(*page->tableView(), {0, 0});
    app.advance(1.0);
    auto web = std::dynamic_pointer_cast<MYWebViewController>(popoverNav->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->titleString(), "新人有礼");
    // The address of entry 10 has no query of its own, so the language parameter is joined with a
    // question mark.
    EXPECT_EQ(web->urlString(), std::string(kSite) + "/event/10.html?LANG=zh_cn");
    EXPECT_EQ(web->webFrame(), (ui::Rect{0, 0, 320, 423}));
    // The hall that opened the center, whose popover closes on a room entry.
    EXPECT_EQ(web->hallViewController(), hall);
    // A tap past the list does nothing.
    page->didSelectRowAtIndexPath(*page->tableView(), {0, 5});
    app.advance(1.0);
    // The center and one activity page: a third controller would mean that row 5 of a one-row list
    // had pushed something.
    EXPECT_EQ(popoverNav->viewControllers().size(), 2u);
}

TEST_F(ActivityCenter, HallsActionButtonOpensItAndARoomEntryFromAPageClosesIt) {
    pages->activities = nlohmann::json::array({activity(10, "新人有礼", "")});
    auto button = std::dynamic_pointer_cast<ui::Button>(
        hall->actionColumn()->viewWithTag(hall::layout::kActionButtonTag + 1));
    ASSERT_TRUE(button);
    // The hall makes the popover itself here, so open() is not used and the page is taken from the
    // popover's navigation controller.
    hall->actionMethod(*button);
    app.advance(1.0);
    auto shown = hall->activityCenterPopoverController();
    ASSERT_TRUE(shown && shown->isPopoverVisible());
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(shown->contentViewController());
    ASSERT_TRUE(nav);
    page = std::dynamic_pointer_cast<LRActivityCenterViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->hallViewController(), hall);
    page->didSelectRowAtIndexPath(*page->tableView(), {0, 0});
    app.advance(1.0);
    auto web = std::dynamic_pointer_cast<MYWebViewController>(nav->topViewController());
    ASSERT_TRUE(web);
    // The room login is reported to the web page directly. Two results must follow: the center's
    // popover closes and the router holds a main room.
    web->OnLoginRoomSucc();
    app.advance(1.0);
    EXPECT_FALSE(shown->isPopoverVisible());
    EXPECT_TRUE(router->mainRoomViewController());
}

TEST_F(ActivityCenter, NoNetworkAndNoLoginShowsOnlyTheNoNetworkView) {
    // Both are set before open(), as the page is built there. The table must then be missing
    // altogether, not just empty.
    baseEnv->network = 0;
    baseEnv->login = false;
    page = open();
    EXPECT_FALSE(page->tableView());
    EXPECT_TRUE(page->view()->viewWithTag(LRBaseViewController::kNoNetworkPictureTag));
    EXPECT_TRUE(page->view()->viewWithTag(LRBaseViewController::kNoNetworkTextTag));
}

}  // namespace
