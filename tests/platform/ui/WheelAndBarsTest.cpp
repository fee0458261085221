// The mouse wheel over scroll views and pickers, the status-bar strip and
// what it does to root views and navigation bars, and the turning spinner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/CairoContext.h"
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

// Tells whether the offset was reported as changed, apart from what it ended up as.
class Scrolls : public ui::ScrollViewDelegate {
  public:
    int didScroll = 0;
    void scrollViewDidScroll(ui::ScrollView&) override { ++didScroll; }
};

// A positive vertical delta moves the offset down the content. taken is what scrollWheel returns:
// whether some view used the turn.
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

// The scroll view spans 100 to 400 across and 100 to 300 down. In the cases inside it the pointer
// is over the plain row, so the wheel has to find its way from there to the scroll view around it.
// The second scroll view could scroll too, and shows that a turn away from the pointer leaves it
// alone.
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
    // The delegate must hear of a scroll exactly when the offset has moved, so a refused turn
    // stays silent.
    EXPECT_EQ(log->didScroll > 0, !(c.offset == Point{0, 0}));
    EXPECT_EQ(beside->contentOffset(), (Point{0, 0}));
}

// The furthest offset is content less view: 1000 - 200 = 800, which stops a delta of 5000. Content
// 1200 x 200 has no room downwards, so the 40 is applied to x. With paging, the same 40 turns one
// whole page of 300. A turn that can move nothing is reported as not taken, which leaves it free
// for a view further out.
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
    // The inner view has only 240 - 200 = 40 to go. It uses that much of the 100 and the rest is
    // dropped, not handed to the outer view. Only the next turn, which starts with the inner view
    // at its edge, scrolls the outer one.
    app.scrollWheel({200, 200}, {0, 100});
    EXPECT_EQ(inner->contentOffset(), (Point{0, 40}));  // to its bottom
    EXPECT_EQ(outer->contentOffset(), (Point{0, 0}));
    app.scrollWheel({200, 200}, {0, 100});
    EXPECT_EQ(outer->contentOffset(), (Point{0, 100}));
}

TEST(StatusBar, TheKeyWindowDrawsTheStripWhileShown) {
    testkit::HeadlessApp app;
    // A full reading fills the battery cell, so the probe at x = 1024 - 6 - 12 = 1006 reads the
    // strip's text colour. Without a source the cell would not be drawn at all.
    ui::Application::shared().setBatterySource([] { return ui::BatteryReading{100}; });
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
    // The version number is shared by the whole process, so it is kept here and put back at the
    // end. It is changed before the controller is shown, since the root view's place depends on
    // it.
    const double was = ui::Device::foundationVersionNumber();
    ui::Device::setFoundationVersionNumber(993);  // system 6
    ui::Application::shared().setStatusBarHidden(false);
    auto root = std::make_shared<ui::ViewController>();
    app.showController(root);
    EXPECT_EQ(root->view()->frame(), (Rect{0, 20, 1024, 748}));
    // Red and green together stay under 0.05, which rules out the window's page showing through
    // the strip.
    EXPECT_LT(app.pixel(500, 5).r + app.pixel(500, 5).g, 0.05);  // an opaque black strip
    // Hiding the strip gives the root view the full 768 at once; no pass is run before the frame
    // is read.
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
    // The bar starts under the 20 of the strip and is 44 high, so the content begins at 64 and
    // keeps 768 - 64 = 704. With the strip hidden it begins at 44 and keeps 724.
    EXPECT_EQ(nav->topViewController()->view()->frame(), (Rect{0, 64, 1024, 704}));
    ui::Application::shared().setStatusBarHidden(true);
    app.window()->runPasses();
    EXPECT_EQ(nav->navigationBar()->frame().y(), 0);
    EXPECT_EQ(nav->topViewController()->view()->frame(), (Rect{0, 44, 1024, 724}));
}

// The dark pixels of a part of the strip over a white page.
int inkIn(testkit::HeadlessApp& app, const Rect& r) {
    // Covers whole pixels from the left and top edges up to, but not including, the right and
    // bottom ones. Only red is looked at, so the count means ink only while the page behind is
    // white, which callers set first.
    int n = 0;
    for (int y = int(r.y()); y < int(r.maxY()); ++y)
        for (int x = int(r.x()); x < int(r.maxX()); ++x) n += app.pixel(x, y).r < 0.5;
    return n;
}

TEST(StatusBar, ShowsABatteryOnlyWhereTheSystemReportsOne) {
    testkit::HeadlessApp app;
    ui::Application::shared().setStatusBarHidden(false);
    app.window()->setBackgroundColor(Color::whiteColor());
    const Rect batteryArea{1024 - 100, 0, 100, 20};
    EXPECT_EQ(inkIn(app, batteryArea), 0) << "no battery, no cell and no figure";
    // Half full: the cell's left half filled, its right half empty.
    ui::Application::shared().setBatterySource([] { return ui::BatteryReading{50}; });
    // The probes fall at x = 998 in the filled half and x = 1010 in the empty one.
    const double right = 1024 - 6;
    EXPECT_GT(inkIn(app, batteryArea), 0);
    EXPECT_LT(app.pixel(int(right - 20), 10).r, 0.3);
    EXPECT_GT(app.pixel(int(right - 8), 10).r, 0.9);
}

TEST(StatusBar, ShowsTheNetworkAsTheWatchSawIt) {
    testkit::HeadlessApp app;
    ui::Application::shared().setStatusBarHidden(false);
    app.window()->setBackgroundColor(Color::whiteColor());
    const Rect networkArea{0, 0, 40, 20};
    EXPECT_EQ(inkIn(app, networkArea), 0) << "nothing known, nothing shown (no carrier name)";
    // No ink count is negative, so the first kind passes the comparison, and each later kind is
    // compared with the one just before it. Kinds are told apart by their number of dark pixels
    // alone.
    int last = -1;
    for (auto n : {ui::StatusBarNetwork::Wired, ui::StatusBarNetwork::Wireless,
                   ui::StatusBarNetwork::Cellular}) {
        ui::Application::shared().setStatusBarNetwork(n);
        const int ink = inkIn(app, networkArea);
        EXPECT_GT(ink, 0);
        EXPECT_NE(ink, last) << "each kind has a sign of its own";
        last = ink;
    }
    ui::Application::shared().setStatusBarNetwork(ui::StatusBarNetwork::None);
    EXPECT_EQ(inkIn(app, networkArea), 0);
}

// The process's time zone for one test (POSIX rules: no zone files needed).
class TimeZone {
  public:
    explicit TimeZone(const char* rule) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may not outlast a change to the environment.
        if (const char* was = std::getenv("TZ")) was_ = was;
        set(rule);
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early, so the zone
    // does not leak into later tests.
    ~TimeZone() {
        if (was_)
            setenv("TZ", was_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    void set(const char* rule) {
        setenv("TZ", rule, 1);
        tzset();
    }

  private:
    // Empty when TZ was not set at all, in which case it is removed again; setting it to an empty
    // string would be a different state.
    std::optional<std::string> was_;
};

TEST(StatusBar, TheTimeIsMadeOncePerWallMinute) {
    // Declared before the app, so the first text is made in this zone and the old zone returns
    // only after the app is gone.
    TimeZone zone("UTC0");
    testkit::HeadlessApp app;
    ui::Application::shared().setStatusBarHidden(false);
    app.window()->setBackgroundColor(Color::whiteColor());
    // Used to stop 1 ms short of the next minute whatever time the clock starts at: 12000 ms into
    // the minute, the advance is 60000 - 12000 - 1 = 47999 ms. The further 0.001 s then crosses
    // it.
    const int64_t intoMinute = app.clock().wallMs() % 60000;
    auto frame = gfx::Image::create(1024, 768);
    // Brings frame up to date, so that later calls to renderDirty report only what changed since.
    app.window()->renderDirty(frame);
    gfx::ImagePtr shown = app.render();
    // Within the minute a new zone is not looked at: nothing to redraw, and
    // a whole render still shows the minute's text.
    zone.set("XXX-9");
    app.advance(double(60000 - intoMinute - 1) / 1000);
    EXPECT_TRUE(app.window()->renderDirty(frame).empty());
    EXPECT_EQ(gfx::compareImages(*shown, *app.render(), 0).differingPixels, 0);
    // The next minute's text, in the zone of then.
    app.advance(0.001);
    // The one rectangle must contain the whole strip and be under 30 high. The picture patched
    // through it has to match a full render pixel for pixel.
    std::vector<Rect> redrawn = app.window()->renderDirty(frame);
    ASSERT_EQ(redrawn.size(), 1u);  // the strip alone
    EXPECT_EQ(redrawn[0].intersection(Rect{0, 0, 1024, 20}), (Rect{0, 0, 1024, 20}));
    EXPECT_LT(redrawn[0].height(), 30);
    EXPECT_GT(gfx::compareImages(*shown, *frame, 0).differingPixels, 0);
    EXPECT_EQ(gfx::compareImages(*app.render(), *frame, 0).differingPixels, 0);
}

TEST(Spinner, TurnsTwelveStepsASecondWhileAnimatingInAWindow) {
    testkit::HeadlessApp app;
    auto spinner =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    spinner->setCenter({200, 200});
    // The app may have timers of its own, so the spinner's single timer is counted as a difference
    // from here.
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
    // One second is twelve steps, which takes the count from 1 through 11 and 0 back to 1.
    app.advance(1);
    EXPECT_EQ(spinner->step(), 1);  // twelve more steps: round again
    spinner->stopAnimating();
    EXPECT_EQ(app.loop().pendingTimers(), before);
    // Leaving the window has to give up the timer just as stopAnimating() does, even though the
    // spinner is still animating.
    spinner->startAnimating();
    spinner->removeFromSuperview();
    EXPECT_EQ(app.loop().pendingTimers(), before);
}

// Ways a spinning spinner goes out of sight, and back.
struct SightCase {
    const char* name;
    // box holds the spinner and root fills the window. hide must put the spinner out of sight, and
    // show must undo exactly that, because the test goes on to expect stepping again.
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
    // The timer count was taken before this call, so idle means without the spinner's timer, and
    // idle + 1 means it is stepping.
    spinner->startAnimating();
    app.render();
    app.advance(1.0 / 12);
    EXPECT_EQ(spinner->step(), 1);
    GetParam().hide(*box, *root);
    EXPECT_TRUE(spinner->isOutOfSight());
    app.render();
    // A second would bring twelve steps, which end on the same number, so the step alone could not
    // prove a stop; the missing mark and the missing timer do.
    app.advance(1);
    // One tick found it out of sight: no more steps, marks or timer.
    EXPECT_EQ(spinner->step(), 1);
    EXPECT_FALSE(app.window()->needsRender());
    EXPECT_EQ(app.loop().pendingTimers(), idle);
    // Being out of sight pauses the steps without ending the animation, which is how it can resume
    // with no new startAnimating().
    EXPECT_TRUE(spinner->isAnimating());
    GetParam().show(*box, *root);
    EXPECT_FALSE(spinner->isOutOfSight());
    // Coming back into sight is not enough: drawing the spinner is what starts the timer again.
    // The next tick goes on from the step it had, 1 to 2.
    app.window()->renderDirty(gfx::Image::create(1024, 768));
    EXPECT_EQ(app.loop().pendingTimers(), idle + 1);
    app.advance(1.0 / 12);
    EXPECT_EQ(spinner->step(), 2);
    EXPECT_TRUE(app.window()->needsRender());
}

// Two ways act on the box that holds the spinner, one lays a sibling over the box, and one moves
// the box off to the right, where x = 1100 is beyond the window's 1024. The spinner's own
// properties are left alone in all four.
INSTANTIATE_TEST_SUITE_P(
    Ways, SpinnerSight,
    ::testing::Values(
        SightCase{"itsBoxHidden", [](ui::View& box, ui::View&) { box.setHidden(true); },
                  [](ui::View& box, ui::View&) { box.setHidden(false); }},
        SightCase{"itsBoxTransparent", [](ui::View& box, ui::View&) { box.setAlpha(0); },
                  [](ui::View& box, ui::View&) { box.setAlpha(1); }},
        SightCase{"coveredByAnOpaquePage",
                  [](ui::View&, ui::View& root) {
                      // The page leaves the top 64 uncovered but hides the box, which spans 100 to
                      // 300 down. Its tag is how the matching show step finds it again.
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

// Covering depends on order, opacity and shape. The black view under the spinner covers nothing,
// and a half-transparent one above still lets it show. A rounded cover does not count even though
// this spinner is nowhere near its corners; the same cover with square corners does.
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

// A context that cannot tell where its pixels are: the spinner strokes.
class StrokingContext : public gfx::CairoContext {
  public:
    using CairoContext::CairoContext;
    std::optional<gfx::AffineTransform> pixelTransform() const override { return std::nullopt; }
};

// The frame is in the coordinates of the box, and steps is how many twelfths of a second the
// spinner runs before it is drawn.
struct SpinnerPictureCase {
    const char* name;
    ui::ActivityIndicatorViewStyle style;
    Rect frame;
    gfx::AffineTransform boxTransform;  // of the box that holds it
    int steps;
};

// GoogleTest finds this by its name and uses it in failure messages; without it the case would be
// printed as raw bytes.
void PrintTo(const SpinnerPictureCase& c, std::ostream* os) {
    *os << c.name;
}

class SpinnerPicture : public ::testing::TestWithParam<SpinnerPictureCase> {};

// Its pictures land the pixels its strokes would, over what lies under it.
TEST_P(SpinnerPicture, LooksAsItsStrokes) {
    const SpinnerPictureCase& c = GetParam();
    testkit::HeadlessApp app;
    auto root = std::make_shared<ui::View>(Rect{0, 0, 400, 300});
    root->setBackgroundColor(Color::rgba(0.2, 0.25, 0.3));
    auto box = std::make_shared<ui::View>(Rect{40, 30, 300, 220});
    box->setTransform(c.boxTransform);
    auto band = std::make_shared<ui::View>(Rect{0, 0, 300, 60});
    // The band is translucent and ends 60 down the box, so a spinner at 20 to 95 lies across its
    // edge and is blended over two different backgrounds.
    band->setBackgroundColor(Color::rgba(0.9, 0.5, 0.1, 0.6));
    box->addSubview(band);
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(c.style);
    spinner->setFrame(c.frame);
    box->addSubview(spinner);
    root->addSubview(box);
    app.show(root);
    spinner->startAnimating();
    app.render();  // starts the steps
    // The extra millisecond keeps rounding in steps / 12.0 from falling just short of the last
    // tick.
    app.advance(c.steps / 12.0 + 0.001);
    ASSERT_EQ(spinner->step(), c.steps % 12);
    // Both ways draw the same tree at the same step into a new image; no time passes between them.
    // The contexts differ only in whether they give a pixel transform, so a difference comes from
    // how the spinner draws itself.
    auto draw = [&](bool strokes) {
        auto image = gfx::Image::create(400, 300);
        if (strokes) {
            StrokingContext ctx(image);
            root->render(ctx);
        } else {
            gfx::CairoContext ctx(image);
            root->render(ctx);
        }
        return image;
    };
    // A picture without the spinner is kept to prove that it is really drawn, since two pictures
    // that both lack it would also match.
    spinner->setHidden(true);
    auto without = draw(false);
    spinner->setHidden(false);
    // The second colour is translucent and set after the first has been drawn, so pictures made
    // for the old colour must not be used again.
    const std::pair<const char*, Color> colors[] = {{"its style's", spinner->color()},
                                                    {"set", Color::rgba(0.3, 0.9, 0.6, 0.7)}};
    for (const auto& [which, color] : colors) {
        SCOPED_TRACE(std::string(which) + " colour");
        spinner->setColor(color);
        auto pictured = draw(false);
        EXPECT_GT(gfx::compareImages(*without, *pictured, 8).differingPixels, 40);
        // No pixel may be off by more than a tolerance of 1, and the mean bound also catches a
        // slight shift spread over the whole image.
        const gfx::ImageDiff diff = gfx::compareImages(*draw(true), *pictured, 1);
        EXPECT_EQ(diff.differingPixels, 0);
        EXPECT_LT(diff.meanDifference, 0.01);
    }
}

// The cases vary what makes ready pictures hard to place: half and quarter pixel origins, an even
// scale, an uneven one and a turn. The box sits at (40, 30), so a frame at 112.5 starts at x =
// 152.5 when no transform applies. The steps differ too, so various positions of the turn are
// compared.
INSTANTIATE_TEST_SUITE_P(
    Looks, SpinnerPicture,
    ::testing::Values(
        SpinnerPictureCase{"gray", ui::ActivityIndicatorViewStyle::Gray, {10, 10, 20, 20}, {}, 0},
        SpinnerPictureCase{"theTilesAtAHalfPixel",
                           ui::ActivityIndicatorViewStyle::White,
                           {112.5, 72.5, 75, 75},
                           {},
                           5},
        SpinnerPictureCase{"largeAtAQuarterPixel",
                           ui::ActivityIndicatorViewStyle::WhiteLarge,
                           {20.25, 100.75, 37, 37},
                           {},
                           11},
        SpinnerPictureCase{"scaledByItsBox",
                           ui::ActivityIndicatorViewStyle::White,
                           {112.5, 20, 75, 75},
                           gfx::AffineTransform::makeScale(0.8, 0.8),
                           3},
        SpinnerPictureCase{"stretchedByItsBox",
                           ui::ActivityIndicatorViewStyle::WhiteLarge,
                           {60, 20, 37, 37},
                           gfx::AffineTransform::makeScale(1.3, 0.7),
                           8},
        SpinnerPictureCase{"turnedByItsBox",
                           ui::ActivityIndicatorViewStyle::White,
                           {112.5, 20, 75, 75},
                           gfx::AffineTransform::makeRotation(0.3),
                           2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
