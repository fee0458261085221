// The recommended apps: opened from the hall's action column, the hub asked
// only while it holds no list, the rows sorted by their "asc" index, the
// placeholder icon for an app without one, a tap's event and address.
#include <thread>

#include "app/hall/screen/LRHallLayout.h"
#include "app/hall/side/LRRecommentAppViewCell.h"
#include "app/widgets/LRImageView.h"
#include "tests/app/hall/side/SidePagesFixture.h"

namespace sidetest {
namespace {

// A test that wants rows fills side->apps before calling openFromHall(), because the page decides
// while it opens whether to show the held list or to ask for one.
class RecommendedApps : public SidePagesFixture {
  protected:
    // Gives null when a step fails. The button and the popover have expectations of their own, but
    // the two casts do not, so a popover with other content is reported just by the caller's
    // ASSERT_TRUE.
    std::shared_ptr<LRRecommentAppListViewController> openFromHall() {
        auto b = hall->actionColumn()->viewWithTag(hall::layout::kActionButtonTag + 3);
        EXPECT_TRUE(b);
        if (!b) return nullptr;
        // The column scrolls: its last button is reached by its action.
        hall->actionMethod(static_cast<ui::Button&>(*b));
        // Gives the opening half a second of app time before the popover is looked up.
        app.advance(0.5);
        auto popover = hall->recommentAppPopoverController();
        EXPECT_TRUE(popover);
        if (!popover) return nullptr;
        auto nav =
            std::dynamic_pointer_cast<ui::NavigationController>(popover->contentViewController());
        return std::dynamic_pointer_cast<LRRecommentAppListViewController>(
            nav ? nav->topViewController() : nullptr);
    }
    // Reads the order from the page's list and not from its cells, so rows outside the visible
    // part are covered too.
    std::vector<std::string> names(const std::shared_ptr<LRRecommentAppListViewController>& page) {
        std::vector<std::string> out;
        for (const auto& a : page->apps()) out.push_back(model::textOrEmpty(a->name));
        return out;
    }
    std::shared_ptr<LRRecommentAppViewCell> cell(
        const std::shared_ptr<LRRecommentAppListViewController>& page, int row) {
        return std::dynamic_pointer_cast<LRRecommentAppViewCell>(
            page->tableView()->cellForRowAtIndexPath({0, row}));
    }
};

TEST_F(RecommendedApps, AsksTheHubWhileItHoldsNoListAndShowsTheTitle) {
    auto page = openFromHall();
    ASSERT_TRUE(page);
    // The environment double just records the request and delivers no list, so the table still has
    // no rows below.
    EXPECT_EQ(side->count("getRecommentAppList"), 1u);
    EXPECT_TRUE(app.findText("应用推荐"));
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0);
}

TEST_F(RecommendedApps, AHeldListIsShownSortedWithoutAsking) {
    side->apps = {appItem(1, 5, "五"), appItem(2, 1, "一"), appItem(3, 3, "三")};
    auto page = openFromHall();
    ASSERT_TRUE(page);
    // A non-empty side->apps makes hasAppList() true, which is why no request is logged. The
    // indexes 5, 1, 3 come out as 1, 3, 5.
    EXPECT_EQ(side->count("getRecommentAppList"), 0u);
    EXPECT_EQ(names(page), (std::vector<std::string>{"一", "三", "五"}));
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 3);
}

TEST_F(RecommendedApps, ALaterListIsSortedAgainOnItsAnswer) {
    auto page = openFromHall();
    ASSERT_TRUE(page);
    side->apps = {appItem(7, 9, "九"), appItem(8, 2, "二"), appItem(9, 4, "四")};
    // The environment's sort works on its own apps, so the answer is stored there as well as
    // handed to the page.
    page->OnRecommentAppList(side->apps);
    app.runUntilIdle();
    EXPECT_EQ(names(page), (std::vector<std::string>{"二", "四", "九"}));
}

TEST_F(RecommendedApps, ARowShowsNameIntroductionAndIcon) {
    side->apps = {appItem(1, 1, "小游戏", "http://pictures.test/app_1.png"), appItem(2, 2, "相册")};
    auto page = openFromHall();
    ASSERT_TRUE(page);
    auto first = cell(page, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nameLabel()->text(), "小游戏");
    EXPECT_EQ(first->introLabel()->text(), "介绍 小游戏");
    EXPECT_EQ(first->picImageView()->observedUrl(), "http://pictures.test/app_1.png");
    // Without an icon address the placeholder stays.
    auto second = cell(page, 1);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->picImageView()->observedUrl().empty());
    EXPECT_TRUE(second->picImageView()->image());
    EXPECT_EQ(second->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
}

TEST_F(RecommendedApps, ATapRecordsTheEventAndOpensTheAddress) {
    side->apps = {appItem(4, 2, "相册"), appItem(3, 1, "小游戏")};
    auto page = openFromHall();
    ASSERT_TRUE(page);
    // Sorted, app 3 (index 1) is row 0 and app 4 (index 2) is row 1, so this tap must give app 4;
    // the unsorted order would give app 3. Comparing the whole log also shows the event coming
    // before the address, with no list request.
    page->didSelectRowAtIndexPath(*page->tableView(), {0, 1});
    EXPECT_EQ(side->calls, (Log{"event MORE_RECOMMEND_APP_TAP 相册", "open http://apps.test/4"}));
}

TEST_F(RecommendedApps, AHighlightedRowTurnsItsTextsWhite) {
    side->apps = {appItem(1, 1, "小游戏")};
    auto page = openFromHall();
    auto row = cell(page, 0);
    ASSERT_TRUE(row);
    row->setHighlighted(true, false);
    EXPECT_EQ(row->nameLabel()->textColor(), gfx::Color::whiteColor());
    row->setHighlighted(false, false);
    EXPECT_NE(row->nameLabel()->textColor(), gfx::Color::whiteColor());
}

TEST_F(RecommendedApps, AnIconHandedOverFromAnotherThreadIsShownOnTheMainLoop) {
    auto row = std::make_shared<LRRecommentAppViewCell>(ui::TableViewCellStyle::Subtitle, "x");
    auto picture = gfx::Image::create(40, 40);
    platform::Notification n;
    n.object = gfx::ImagePtr(picture);
    // Joined at once, so the call has returned before the first check: what is still to come can
    // happen just on the main loop, which runs further down.
    std::thread([&] { row->upadteRoomImageView(n); }).join();
    EXPECT_NE(row->picImageView()->image(), picture);
    app.runUntilIdle();
    EXPECT_EQ(row->picImageView()->image(), picture);
}

}  // namespace
}  // namespace sidetest
