// The mouse wheel over scroll views and pickers, the status-bar strip and
// what it does to root views and navigation bars, and the turning spinner.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"

namespace {

using gfx::Color;
using ui::Point;
using ui::Rect;

class Scrolls : public ui::ScrollViewDelegate {
  public:
    int didScroll = 0;
    void scrollViewDidScroll(ui::ScrollView&) override { ++didScroll; }
};

struct WheelCase {
    const char* name;
    ui::Size content;
    bool paging;
    Point at;     // where the pointer is
    Point delta;  // what the host sends
    bool taken;
    Point offset;  // after (and after any page turn)
};

class Wheel : public ::testing::TestWithParam<WheelCase> {};

TEST_P(Wheel, ScrollsTheViewUnderThePointer) {
    const WheelCase& c = GetParam();
    testkit::HeadlessApp app;
    auto scroll = std::make_shared<ui::ScrollView>(Rect{100, 100, 300, 200});
    scroll->setContentSize(c.content);
    scroll->setPagingEnabled(c.paging);
    auto log = std::make_shared<Scrolls>();
    scroll->setDelegate(log);
    auto row = std::make_shared<ui::View>(Rect{0, 0, 300, 60});  // content under the pointer
    scroll->addSubview(row);
    app.show(scroll);
    auto beside = std::make_shared<ui::ScrollView>(Rect{500, 100, 300, 200});
    beside->setContentSize({300, 2000});
    app.show(beside);
    EXPECT_EQ(app.scrollWheel(c.at, c.delta), c.taken);
    app.advance(0.4);  // a page turn slides
    EXPECT_EQ(scroll->contentOffset(), c.offset);
    EXPECT_EQ(log->didScroll > 0, !(c.offset == Point{0, 0}));
    EXPECT_EQ(beside->contentOffset(), (Point{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wheel,
    ::testing::Values(
        WheelCase{"down", {300, 1000}, false, {150, 120}, {0, 40}, true, {0, 40}},
        WheelCase{"upAtTheTopGoesOn", {300, 1000}, false, {150, 120}, {0, -40}, false, {0, 0}},
        WheelCase{"clampedAtTheBottom", {300, 1000}, false, {150, 120}, {0, 5000}, true, {0, 800}},
        WheelCase{"outsideTheView", {300, 1000}, false, {50, 50}, {0, 40}, false, {0, 0}},
        // A view that scrolls only sideways takes the vertical wheel sideways.
        WheelCase{"sideways", {1200, 200}, false, {150, 150}, {0, 40}, true, {40, 0}},
        WheelCase{"pagingTurnsAPage", {900, 200}, true, {150, 150}, {0, 40}, true, {300, 0}},
        WheelCase{"nothingToScroll", {300, 200}, false, {150, 150}, {0, 40}, false, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Wheel, AnInnerViewAtItsEdgeLetsTheOuterOneScroll) {
    testkit::HeadlessApp app;
    auto outer = std::make_shared<ui::ScrollView>(Rect{0, 0, 600, 600});
    outer->setContentSize({600, 3000});
    auto inner = std::make_shared<ui::ScrollView>(Rect{100, 100, 300, 200});
    inner->setContentSize({300, 240});
    outer->addSubview(inner);
    app.show(outer);
    app.scrollWheel({200, 200}, {0, 100});
    EXPECT_EQ(inner->contentOffset(), (Point{0, 40}));  // to its bottom
    EXPECT_EQ(outer->contentOffset(), (Point{0, 0}));
    app.scrollWheel({200, 200}, {0, 100});
    EXPECT_EQ(outer->contentOffset(), (Point{0, 100}));
}

TEST(StatusBar, TheKeyWindowDrawsTheStripWhileShown) {
    testkit::HeadlessApp app;
    ui::Application::shared().setStatusBarHidden(false);
    app.window()->setBackgroundColor(Color::whiteColor());
    EXPECT_EQ(app.window()->statusBarFrame(), (Rect{0, 0, 1024, 20}));
    // Dark text over the white page: the battery cell is drawn at the right.
    EXPECT_LT(app.pixel(1024 - 6 - 12, 10).r, 0.3);
    ui::Application::shared().setStatusBarHidden(true);
    EXPECT_TRUE(app.window()->statusBarFrame().isEmpty());
    EXPECT_GT(app.pixel(1024 - 6 - 12, 10).r, 0.95);
    ui::Application::shared().setStatusBarHidden(false);
    // Over a dark page the text turns light.
    app.window()->setBackgroundColor(Color::rgba(0.1, 0.1, 0.15));
    EXPECT_GT(app.pixel(1024 - 6 - 12, 10).r, 0.8);
}

TEST(StatusBar, OlderSystemsPutTheRootViewBelowIt) {
    testkit::HeadlessApp app;
    const double was = ui::Device::foundationVersionNumber();
    ui::Device::setFoundationVersionNumber(993);  // system 6
    ui::Application::shared().setStatusBarHidden(false);
    auto root = std::make_shared<ui::ViewController>();
    app.showController(root);
    EXPECT_EQ(root->view()->frame(), (Rect{0, 20, 1024, 748}));
    EXPECT_LT(app.pixel(500, 5).r + app.pixel(500, 5).g, 0.05);  // an opaque black strip
    ui::Application::shared().setStatusBarHidden(true);
    EXPECT_EQ(root->view()->frame(), (Rect{0, 0, 1024, 768}));
    ui::Device::setFoundationVersionNumber(was);
}

TEST(StatusBar, ANavigationBarAtTheTopSitsBelowItAndMovesBackUp) {
    testkit::HeadlessApp app;
    ui::Application::shared().setStatusBarHidden(false);
    auto nav = ui::NavigationController::initWithRootViewController(
        std::make_shared<ui::ViewController>());
    app.showController(nav);
    EXPECT_EQ(nav->navigationBar()->frame().y(), 20);
    EXPECT_EQ(nav->topViewController()->view()->frame(), (Rect{0, 64, 1024, 704}));
    ui::Application::shared().setStatusBarHidden(true);
    app.window()->runPasses();
    EXPECT_EQ(nav->navigationBar()->frame().y(), 0);
    EXPECT_EQ(nav->topViewController()->view()->frame(), (Rect{0, 44, 1024, 724}));
}

TEST(Spinner, TurnsTwelveStepsASecondWhileAnimatingInAWindow) {
    testkit::HeadlessApp app;
    auto spinner =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setCenter({200, 200});
    const size_t before = app.loop().pendingTimers();
    spinner->startAnimating();
    EXPECT_EQ(app.loop().pendingTimers(), before);  // not in a window: no timer
    app.show(spinner);
    EXPECT_EQ(app.loop().pendingTimers(), before + 1);
    gfx::ImagePtr first = app.render();
    app.advance(1.0 / 12);
    EXPECT_EQ(spinner->step(), 1);
    EXPECT_TRUE(app.window()->needsRender());  // the spinner marked itself
    gfx::ImagePtr second = app.render();
    EXPECT_GT(gfx::compareImages(*first, *second, 0).differingPixels, 0);
    app.advance(1);
    EXPECT_EQ(spinner->step(), 1);  // twelve more steps: round again
    spinner->stopAnimating();
    EXPECT_EQ(app.loop().pendingTimers(), before);
    spinner->startAnimating();
    spinner->removeFromSuperview();
    EXPECT_EQ(app.loop().pendingTimers(), before);
}

// Ways a spinning spinner goes out of sight, and back.
struct SightCase {
    const char* name;
    std::function<void(ui::View& box, ui::View& root)> hide;
    std::function<void(ui::View& box, ui::View& root)> show;
};

class SpinnerSight : public ::testing::TestWithParam<SightCase> {};

TEST_P(SpinnerSight, StopsSteppingOutOfSightAndStepsAgainOnceDrawn) {
    testkit::HeadlessApp app;
    auto root = std::make_shared<ui::View>(Rect{0, 0, 1024, 768});
    auto box = std::make_shared<ui::View>(Rect{100, 100, 200, 200});
    auto spinner =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setCenter({100, 100});
    box->addSubview(spinner);
    root->addSubview(box);
    app.show(root);
    const size_t idle = app.loop().pendingTimers();
    spinner->startAnimating();
    app.render();
    app.advance(1.0 / 12);
    EXPECT_EQ(spinner->step(), 1);
    GetParam().hide(*box, *root);
    EXPECT_TRUE(spinner->isOutOfSight());
    app.render();
    app.advance(1);
    // One tick found it out of sight: no more steps, marks or timer.
    EXPECT_EQ(spinner->step(), 1);
    EXPECT_FALSE(app.window()->needsRender());
    EXPECT_EQ(app.loop().pendingTimers(), idle);
    EXPECT_TRUE(spinner->isAnimating());
    GetParam().show(*box, *root);
    EXPECT_FALSE(spinner->isOutOfSight());
    app.window()->renderDirty(gfx::Image::create(1024, 768));
    EXPECT_EQ(app.loop().pendingTimers(), idle + 1);
    app.advance(1.0 / 12);
    EXPECT_EQ(spinner->step(), 2);
    EXPECT_TRUE(app.window()->needsRender());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SpinnerSight,
    ::testing::Values(
        SightCase{"itsBoxHidden", [](ui::View& box, ui::View&) { box.setHidden(true); },
                  [](ui::View& box, ui::View&) { box.setHidden(false); }},
        SightCase{"itsBoxTransparent", [](ui::View& box, ui::View&) { box.setAlpha(0); },
                  [](ui::View& box, ui::View&) { box.setAlpha(1); }},
        SightCase{"coveredByAnOpaquePage",
                  [](ui::View&, ui::View& root) {
                      auto page = std::make_shared<ui::View>(Rect{0, 64, 1024, 704});
                      page->setBackgroundColor(gfx::Color::white(0.95));
                      page->setTag(7);
                      root.addSubview(page);
                  },
                  [](ui::View&, ui::View& root) { root.viewWithTag(7)->removeFromSuperview(); }},
        SightCase{"movedOutOfTheWindow",
                  [](ui::View& box, ui::View&) {
                      box.setFrame({1100, 100, 200, 200});
                  },
                  [](ui::View& box, ui::View&) {
                      box.setFrame({100, 100, 200, 200});
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Spinner, ATranslucentCoverOrOneUnderItLeavesItInSight) {
    testkit::HeadlessApp app;
    auto root = std::make_shared<ui::View>(Rect{0, 0, 1024, 768});
    auto under = std::make_shared<ui::View>(Rect{0, 0, 1024, 768});
    under->setBackgroundColor(gfx::Color::blackColor());
    root->addSubview(under);
    auto spinner =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setCenter({200, 200});
    spinner->startAnimating();
    root->addSubview(spinner);
    auto veil = std::make_shared<ui::View>(Rect{0, 0, 1024, 768});
    veil->setBackgroundColor(gfx::Color::rgba(0, 0, 0, 0.5));
    root->addSubview(veil);
    app.show(root);
    EXPECT_FALSE(spinner->isOutOfSight());
    veil->setBackgroundColor(gfx::Color::blackColor());
    veil->setCornerRadius(12);  // its corners show what is under them
    EXPECT_FALSE(spinner->isOutOfSight());
    veil->setCornerRadius(0);
    EXPECT_TRUE(spinner->isOutOfSight());
}

}  // namespace
