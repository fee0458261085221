// The about page: the installed version as it stands, the new-version mark
// as known when the view was built, and the check, which asks nothing and
// opens the upgrade alert on each tap while a newer version is known.
#include "tests/app/hall/side/SidePagesFixture.h"

namespace sidetest {
namespace {

class AboutPage : public SidePagesFixture {
  protected:
    // A test must set the version and the new-version flag before calling this, since the page
    // takes them when its view is built.
    std::shared_ptr<LRLumoraAboutViewController> open() {
        hall->enterAboutView();
        app.advance(1.0);
        // A fatal assertion cannot be used in a function that returns a value, so the callers
        // assert the returned page again before using it.
        auto page = std::dynamic_pointer_cast<LRLumoraAboutViewController>(presented());
        EXPECT_TRUE(page);
        return page;
    }
    ui::ViewPtr button(const std::shared_ptr<LRLumoraAboutViewController>& page) {
        return page->view()->viewWithTag(LRLumoraAboutViewController::kVersionButtonTag);
    }
    size_t upgradeAlerts() {
        size_t n = 0;
        // Each comparison adds 0 or 1, so alerts with other titles do not count.
        for (const auto& a : alerts()) n += a->title() == "升级";
        return n;
    }
};

TEST_F(AboutPage, ShowsTheVersionUnchangedTheTitleAndTheText) {
    side->version = "3.0.911.0";
    auto page = open();
    ASSERT_TRUE(page);
    auto label = std::dynamic_pointer_cast<ui::Label>(
        page->view()->viewWithTag(LRLumoraAboutViewController::kVersionLabelTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "3.0.911.0");
    EXPECT_TRUE(app.findText("关于我们"));
    EXPECT_TRUE(app.findText("新版本检测"));
    EXPECT_TRUE(app.findText(LRLumoraAboutViewController::defaultAboutText()));
}

TEST_F(AboutPage, WithTheNewestInstalledTheCheckTipsAndNoMarkShows) {
    auto page = open();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->view()->viewWithTag(LRLumoraAboutViewController::kNewMarkTag));
    tapView(*button(page));
    EXPECT_EQ(tipOf(page), "当前已是最新版本，无需升级");
    EXPECT_EQ(upgradeAlerts(), 0u);
    // The log stays empty even after the tap: the answer comes from what is already known, not
    // from a request.
    EXPECT_TRUE(side->calls.empty());
}

TEST_F(AboutPage, WithANewerVersionTheMarkShowsAndEachTapOpensTheAlert) {
    side->newVersion = true;
    auto page = open();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->view()->viewWithTag(LRLumoraAboutViewController::kNewMarkTag));
    // Two rounds show that the alert is not limited to once. Each round dismisses its alert, so
    // the count is 1 both times; one left open would make the second count 2.
    for (int tap = 1; tap <= 2; ++tap) {
        tapView(*button(page));
        app.advance(0.5);
        ASSERT_EQ(upgradeAlerts(), 1u) << "tap " << tap;
        auto alert = alerts().back();
        EXPECT_EQ(alert->message(), "新版本：更流畅的视频");
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "稍后升级");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "现在升级");
        // Button 0 puts the upgrade off, which leaves the newer version known for the next tap.
        alert->dismissWithClickedButtonIndex(0, false);
        app.runUntilIdle();
    }
}

TEST_F(AboutPage, TheMarkIsWhatWasKnownWhenTheViewWasBuilt) {
    auto page = open();
    ASSERT_TRUE(page);
    // Set after open(), when the view already exists; the mark must not appear late.
    side->newVersion = true;
    app.runUntilIdle();
    EXPECT_FALSE(page->view()->viewWithTag(LRLumoraAboutViewController::kNewMarkTag));
}

TEST_F(AboutPage, TheBarButtonClosesThePage) {
    auto page = open();
    ASSERT_TRUE(page);
    // Called directly in place of a tap on the bar button.
    page->removeCurrentView();
    app.advance(1.0);
    EXPECT_FALSE(hall->presentedViewController());
}

}  // namespace
}  // namespace sidetest
