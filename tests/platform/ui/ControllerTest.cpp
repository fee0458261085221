// Controllers: appearance order, navigation and modal transitions (the model
// at once, the views when the slide ends), alerts answered on the next turn,
// popovers, text fields and the application object.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TextField.h"

namespace {

using ControllerLog = std::vector<std::string>;

// Writes its name and each appearance callback to a log that several controllers can share, which
// makes the order between two screens visible as one list.
class LoggingController : public ui::ViewController {
  public:
    LoggingController(std::string name, ControllerLog& log) : name_(std::move(name)), log_(log) {}
    const char* className() const override { return "LoggingController"; }
    void viewDidLoad() override { log_.push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }

  private:
    std::string name_;
    // A reference, so the log must outlive the controller.
    ControllerLog& log_;
};

// A navigation controller with screen "a" already showing and "b" ready to be pushed. The log is
// declared before both screens because they keep a reference to it.
struct NavFixture : ::testing::Test {
    testkit::HeadlessApp app;
    ControllerLog log;
    std::shared_ptr<LoggingController> a = std::make_shared<LoggingController>("a", log);
    std::shared_ptr<LoggingController> b = std::make_shared<LoggingController>("b", log);
    ui::NavigationControllerPtr nav = ui::NavigationController::initWithRootViewController(a);
    void SetUp() override {
        app.showController(nav);
        // Drops the entries from the first appearance of "a", so tests see just what they cause
        // themselves.
        log.clear();
    }
};

// Uses an app and a log of its own because SetUp has already shown the fixture's controller and
// cleared its entries.
TEST_F(NavFixture, RootAppearsInOrderThroughTheNavigationController) {
    testkit::HeadlessApp other;
    ControllerLog l;
    auto root = std::make_shared<LoggingController>("r", l);
    other.showController(ui::NavigationController::initWithRootViewController(root));
    EXPECT_EQ(l, (ControllerLog{"r.load", "r.willAppear", "r.didAppear"}));
}

// The same push with and without the slide, the expected log being split at the moment
// pushViewController returns.
struct PushCase {
    const char* name;
    bool animated;
    // Entries present as soon as the push returns.
    ControllerLog atOnce;
    // Further entries once the slide's time has passed; empty when there is no slide.
    ControllerLog afterSlide;
};

// NavFixture is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class PushTable : public NavFixture, public ::testing::WithParamInterface<PushCase> {};

// Pushes b and pops it again. The stack changes within the call both times, while the "did"
// callbacks and the removal of the old view may wait for the slide.
TEST_P(PushTable, StackChangesAtOnceAppearanceEndsWithTheSlide) {
    const PushCase& c = GetParam();
    nav->pushViewController(b, c.animated);
    ASSERT_EQ(nav->viewControllers().size(), 2u);  // the model at once
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(log, c.atOnce);
    // A little more than the slide's length, so it is certainly over. The plain row goes through
    // the same wait to show that nothing arrives late.
    app.advance(ui::NavigationController::kPushDuration + 0.05);
    // The log is never cleared in between, so the full list is the first part followed by the
    // second.
    ControllerLog all = c.atOnce;
    all.insert(all.end(), c.afterSlide.begin(), c.afterSlide.end());
    EXPECT_EQ(log, all);
    EXPECT_EQ(a->view()->superview(), nullptr);  // the old screen left the tree
    // The screen is 1024 by 768 and the bar takes the top 44 points, which leaves 768 - 44 = 724.
    EXPECT_EQ(b->view()->frame(), (ui::Rect{0, 44, 1024, 724}));
    log.clear();
    nav->popViewControllerAnimated(c.animated);
    EXPECT_EQ(nav->topViewController(), a);
    app.advance(ui::NavigationController::kPushDuration + 0.05);
    // The mirror image of the push, without a second "a.load": the view of "a" was kept while it
    // was covered. The whole sequence is checked after the wait, so it is the same for both rows.
    EXPECT_EQ(log,
              (ControllerLog{"b.willDisappear", "a.willAppear", "b.didDisappear", "a.didAppear"}));
    EXPECT_EQ(b->view()->superview(), nullptr);
    // A popped screen must forget its stack, or it would go on acting on a controller it no longer
    // belongs to.
    EXPECT_EQ(b->navigationController(), nullptr);
}

// Both rows give the same five entries in the same order; only the point where the call returns
// differs. "b.load" comes first because the view isn't made before it is needed.
INSTANTIATE_TEST_SUITE_P(Cases, PushTable,
                         ::testing::Values(PushCase{"animated",
                                                    true,
                                                    {"b.load", "a.willDisappear", "b.willAppear"},
                                                    {"a.didDisappear", "b.didAppear"}},
                                           PushCase{"plain",
                                                    false,
                                                    {"b.load", "a.willDisappear", "b.willAppear",
                                                     "a.didDisappear", "b.didAppear"},
                                                    {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// During the slide both screens are in the tree, found by their tags; afterwards just the new one
// is.
TEST_F(NavFixture, AnimatedPushDumpsBothScreensMidwayAndOneAtTheEnd) {
    a->view()->setTag(1);
    b->view()->setTag(2);
    nav->pushViewController(b, true);
    app.advance(0.1);
    ASSERT_NE(app.find(1), nullptr);
    ASSERT_NE(app.find(2), nullptr);
    EXPECT_EQ(b->view()->frame().x(), 0);  // model value at once
    // 0.4 seconds in total since the push, by which time the slide has ended and the first screen
    // is out of the tree.
    app.advance(0.3);
    EXPECT_EQ(app.find(1), nullptr);
    EXPECT_NE(app.find(2), nullptr);
    EXPECT_FALSE(nav->isTransitioning());
}

// Checks that the bar names the previous screen on its back button, where it puts a custom view,
// and that hiding it gives its space to the screen.
TEST_F(NavFixture, BarShowsBackTitleAndItems) {
    a->navigationItem().title = "首页";
    b->navigationItem().rightBarButtonItem =
        std::make_shared<ui::BarButtonItem>(std::make_shared<ui::View>(ui::Rect{0, 0, 40, 30}));
    nav->pushViewController(b, false);
    app.advance(0.01);
    // The dump is limited to the bar, so the title can't be found elsewhere in the window.
    const std::string dump = app.dumpTree(nav->navigationBar().get());
    EXPECT_NE(dump.find("首页"), std::string::npos) << dump;
    // The right item's holder sits 5 points from the right edge; the view
    // keeps its own frame inside it and shows centred in the bar's height.
    auto custom = b->navigationItem().rightBarButtonItem->customView();
    EXPECT_EQ(custom->frame(), (ui::Rect{0, 0, 40, 30}));
    // The left edge follows from the right margin: 1024 - 5 - 40 = 979.
    EXPECT_EQ(custom->superview()->frame(), (ui::Rect{979, 7, 40, 44}));
    EXPECT_EQ(custom->convertRectToView(custom->bounds(), nav->navigationBar().get()),
              (ui::Rect{979, 7, 40, 30}));
    nav->setNavigationBarHidden(true, false);
    // With the bar gone the screen starts at 0 and gets back the 44 points, 724 + 44 = 768.
    EXPECT_EQ(b->view()->frame(), (ui::Rect{0, 0, 1024, 768}));
}

// A screen that hides the bar as it is about to appear fills the screen,
// whether the push slides or not.
class BarHidingController : public ui::ViewController {
  public:
    // Runs in the middle of the push, so the navigation controller has to be set on the screen by
    // now and the final frame must not rest on a bar state read earlier.
    void viewWillAppear(bool) override {
        if (auto n = navigationController()) n->setNavigationBarHidden(true, false);
    }
};

TEST_F(NavFixture, AScreenHidingTheBarInWillAppearIsPushedFullScreen) {
    for (bool animated : {false, true}) {
        auto hider = std::make_shared<BarHidingController>();
        // The round before left the bar hidden. Without showing it again the second round would
        // pass even if hiding it had no effect.
        nav->setNavigationBarHidden(false, false);
        nav->pushViewController(hider, animated);
        app.advance(ui::NavigationController::kPushDuration + 0.05);
        EXPECT_EQ(hider->view()->frame(), (ui::Rect{0, 0, 1024, 768})) << animated;
        // Back to the root screen, so that the next round pushes onto the same stack.
        nav->popViewControllerAnimated(false);
    }
}

// A full screen presentation covers the presenter, whose screen gets its disappear callbacks; a
// form sheet leaves it in view and it gets none.
TEST_F(NavFixture, ModalFullScreenAndFormSheet) {
    auto m = std::make_shared<LoggingController>("m", log);
    nav->presentViewController(m, true);
    EXPECT_EQ(nav->presentedViewController(), m);
    // The relation is recorded on both sides, and it names the navigation controller that
    // presented, not the screen "a" inside it.
    EXPECT_EQ(m->presentingViewController(), nav);
    app.advance(ui::ViewController::kModalDuration + 0.05);
    // The navigation controller passes its own appearance changes on to its top screen, which is
    // why "a" turns up in the log. The presented screen goes first at each stage.
    EXPECT_EQ(log, (ControllerLog{"m.load", "m.willAppear", "a.willDisappear", "m.didAppear",
                                  "a.didDisappear"}));
    EXPECT_EQ(m->view()->superview().get(), app.window().get());
    log.clear();
    // Called on the presented screen itself. The link to the presenter is cut at once and the view
    // leaves when the animation is over.
    m->dismissViewController(true);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    app.advance(ui::ViewController::kModalDuration + 0.05);
    EXPECT_EQ(log,
              (ControllerLog{"m.willDisappear", "a.willAppear", "m.didDisappear", "a.didAppear"}));
    EXPECT_EQ(m->view()->superview(), nullptr);

    log.clear();
    auto sheet = std::make_shared<LoggingController>("s", log);
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    nav->presentViewController(sheet, false);
    EXPECT_EQ(log,
              (ControllerLog{"s.load", "s.willAppear", "s.didAppear"}));  // the presenter stays
    // Centred on the 1024 by 768 screen: (1024 - 540) / 2 = 242 and (768 - 620) / 2 = 74.
    EXPECT_EQ(sheet->view()->frame(), (ui::Rect{242, 74, 540, 620}));
    // This time the presenter is asked, which must close the sheet just as asking the sheet itself
    // would.
    nav->dismissViewController(false);
    EXPECT_EQ(sheet->view()->superview(), nullptr);
}

// A stack presented as a form sheet lays its screen out at the sheet's size,
// not at the screen's it was made at; the screen's flexible views follow.
TEST_F(NavFixture, AStackInAFormSheetFitsItsScreenToTheSheet) {
    // The field is added before the presentation at the full 1024 width, so its later width shows
    // whether the resize got through the stack and the page down to it.
    auto page = std::make_shared<LoggingController>("p", log);
    auto sheetNav = ui::NavigationController::initWithRootViewController(page);
    auto field = std::make_shared<ui::View>(ui::Rect{0, 0, 1024, 100});
    field->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    page->view()->addSubview(field);
    sheetNav->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    nav->presentViewController(sheetNav, false);
    app.advance(0.05);
    // The page is compared with the sheet's real bounds: it must be as wide as the sheet and end
    // at its lower edge, whatever the bar takes at the top.
    const ui::Rect sheet = sheetNav->view()->bounds();
    EXPECT_EQ(sheet.width(), 540);
    EXPECT_EQ(page->view()->frame().width(), sheet.width());
    EXPECT_EQ(page->view()->frame().maxY(), sheet.maxY());
    // A flexible width keeps the margins, which are 0 here, so the field shrinks by the same 1024
    // - 540 = 484 points as the page.
    EXPECT_EQ(field->frame().width(), 540);
    nav->dismissViewController(false);
}

// Alerts.
struct AlertLog : ui::AlertViewDelegate {
    // The delegate calls in the order they came, with the button index where there is one.
    ControllerLog log;
    void willPresentAlertView(ui::AlertView& a) override { log.push_back("willPresent"); }
    void alertViewClickedButtonAtIndex(ui::AlertView& a, int i) override {
        log.push_back("clicked " + std::to_string(i));
    }
    void alertViewDidDismissWithButtonIndex(ui::AlertView&, int i) override {
        log.push_back("didDismiss " + std::to_string(i));
    }
};

// Answers one alert twice, first by a tap and then from code. Both ways report the click and then
// the dismissal, and neither does so before the loop turns.
TEST(Alert, AnswerReachesTheDelegateOnTheNextTurn) {
    testkit::HeadlessApp app;
    auto d = std::make_shared<AlertLog>();
    auto alert = std::make_shared<ui::AlertView>("升级", "新版本", d, "稍后升级",
                                                 std::vector<std::string>{"现在升级"});
    alert->show();
    EXPECT_EQ(d->log, (ControllerLog{"willPresent"}));
    ASSERT_TRUE(alert->isVisible());
    ASSERT_EQ(alert->buttons().size(), 2u);
    // The button's place in window coordinates, which is what tap() takes.
    const ui::Rect f =
        alert->buttons()[1]->convertRectToView(alert->buttons()[1]->bounds(), app.window().get());
    app.tap({f.x() + 10, f.y() + 10});
    // tap() runs the loop: the answer came on the turn after the touch.
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(d->log, (ControllerLog{"willPresent", "clicked 1", "didDismiss 1"}));

    // Direct dismissal: nothing until the loop turns.
    d->log.clear();
    // The same alert can be shown again after it has been dismissed, and willPresent is sent
    // again.
    alert->show();
    // Unlike the action sheet's, this dismissal from code does report "clicked 0" as well.
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(d->log, (ControllerLog{"willPresent"}));
    app.runUntilIdle();
    EXPECT_EQ(d->log, (ControllerLog{"willPresent", "clicked 0", "didDismiss 0"}));
}

// The answer is already waiting in the loop when the delegate goes away. It has to look the
// delegate up at the moment it runs, not rely on having found it earlier.
TEST(Alert, DelegateGoneBeforeTheTurnIsSkipped) {
    testkit::HeadlessApp app;
    auto d = std::make_shared<AlertLog>();
    std::weak_ptr<AlertLog> weak = d;
    auto alert =
        std::make_shared<ui::AlertView>("提示", "x", d, "确定", std::vector<std::string>{});
    alert->show();
    alert->dismissWithClickedButtonIndex(0, true);
    d.reset();
    // The alert and the waiting answer are both still there, so this shows that neither of them
    // owns the delegate.
    EXPECT_TRUE(weak.expired());
    EXPECT_NO_FATAL_FAILURE(app.runUntilIdle());
}

// Only the newest alert is visible; the one under it stays on the stack and comes back when the
// newest is dismissed.
TEST(Alert, StackedAlertsShowTheNewestAndReturnTheOneUnder) {
    testkit::HeadlessApp app;
    auto first =
        std::make_shared<ui::AlertView>("一", "", nullptr, "确定", std::vector<std::string>{});
    auto second =
        std::make_shared<ui::AlertView>("二", "", nullptr, "确定", std::vector<std::string>{});
    first->show();
    second->show();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    // The dimming layer takes the touch meant for the view under it.
    auto under = std::make_shared<ui::Button>(ui::Rect{0, 0, 100, 100});
    int hits = 0;
    under->addAction([&](ui::Control&, const ui::Event*) { ++hits; },
                     ui::ControlEventTouchUpInside);
    // Index 0 puts the button at the very back, under the alert's dimming layer. Its area holds
    // the point tapped next, so just that layer keeps the tap from it.
    app.window()->insertSubview(under, 0);
    app.tap({50, 50});
    EXPECT_EQ(hits, 0);
    second->dismissWithClickedButtonIndex(0, false);
    app.runUntilIdle();
    EXPECT_TRUE(first->isVisible());
    // One entry left, the first alert: the second has been taken off the stack and not merely
    // hidden.
    EXPECT_EQ(ui::AlertView::visibleStack().size(), 1u);
}

// Types into the password field through the window, as a keyboard would, and compares the stored
// text with what is displayed.
TEST(Alert, SecureFieldTakesTypedTextAndShowsBullets) {
    testkit::HeadlessApp app;
    auto alert = std::make_shared<ui::AlertView>("请输入密码", "          ", nullptr, "取消",
                                                 std::vector<std::string>{"确定"});
    alert->setAlertViewStyle(ui::AlertViewStyle::SecureTextInput);
    alert->show();
    auto field = alert->textFieldAtIndex(0);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->becomeFirstResponder());
    // The last character takes several bytes in UTF-8, and one deleteBackward must remove it
    // whole. "pa" is then left, and the "s" makes it "pas".
    app.typeText("pa密");
    app.window()->deleteBackward();
    app.typeText("s");
    EXPECT_EQ(field->text(), "pas");
    // One bullet for each of the three characters; the real text is available through text()
    // alone.
    EXPECT_EQ(field->displayText(), "●●●");
    EXPECT_NE(app.dumpTree().find("secure"), std::string::npos);
}

// Popovers.
struct PopoverLog : ui::PopoverControllerDelegate {
    // The answer to "should this popover close?"; a test sets it to false to refuse a tap outside.
    bool allow = true;
    int dismissed = 0;
    bool popoverControllerShouldDismissPopover(ui::PopoverController&) override { return allow; }
    void popoverControllerDidDismissPopover(ui::PopoverController&) override { ++dismissed; }
};

// An anchor, the arrow directions permitted for it and the one the popover should pick.
struct PopoverCase {
    const char* name;
    ui::Rect anchor;
    unsigned arrows;
    ui::PopoverArrowDirection expected;
};

class PopoverTable : public ::testing::TestWithParam<PopoverCase> {};

// Checks the chosen arrow side first, then the three kinds of tap: inside the panel, outside with
// the delegate refusing, and outside with the delegate agreeing.
TEST_P(PopoverTable, ArrowPointsAtTheAnchorAndTapOutsideDismisses) {
    const PopoverCase& c = GetParam();
    testkit::HeadlessApp app;
    ControllerLog log;
    auto content = std::make_shared<LoggingController>("p", log);
    auto pop = std::make_shared<ui::PopoverController>(content);
    pop->setPopoverContentSize({200, 150});
    auto d = std::make_shared<PopoverLog>();
    pop->setDelegate(d);
    pop->presentPopoverFromRect(c.anchor, *app.window(), c.arrows, true);
    ASSERT_TRUE(pop->isPopoverVisible());
    EXPECT_EQ(pop->popoverArrowDirection(), c.expected);
    // Although animated is true, the content has already had both appear callbacks when the call
    // returns.
    EXPECT_EQ(log, (ControllerLog{"p.load", "p.willAppear", "p.didAppear"}));
    const ui::Rect pf = pop->panel()->frame();
    app.tap({pf.x() + pf.width() / 2, pf.y() + pf.height() / 2});  // inside: stays
    EXPECT_TRUE(pop->isPopoverVisible());
    d->allow = false;
    // The bottom left corner of the screen, away from all four anchors and their panels.
    app.tap({1, 767});
    EXPECT_TRUE(pop->isPopoverVisible());
    d->allow = true;
    app.tap({1, 767});
    EXPECT_FALSE(pop->isPopoverVisible());
    // Once, for the tap that was allowed; the refused one must not be reported as a dismissal.
    EXPECT_EQ(d->dismissed, 1);
    EXPECT_EQ(content->view()->superview(), nullptr);
}

// The arrow's direction is the side of the panel it sits on. An anchor near the top gets its panel
// below with the arrow up, one near the bottom the reverse. A permitted left arrow means a panel
// to the right of the anchor, and a right arrow one to the left.
INSTANTIATE_TEST_SUITE_P(Cases, PopoverTable,
                         ::testing::Values(PopoverCase{"below",
                                                       {500, 40, 40, 40},
                                                       ui::PopoverArrowDirectionAny,
                                                       ui::PopoverArrowDirectionUp},
                                           PopoverCase{"above",
                                                       {500, 700, 40, 40},
                                                       ui::PopoverArrowDirectionAny,
                                                       ui::PopoverArrowDirectionDown},
                                           PopoverCase{"rightOnly",
                                                       {40, 300, 40, 40},
                                                       ui::PopoverArrowDirectionLeft,
                                                       ui::PopoverArrowDirectionLeft},
                                           PopoverCase{"leftOnly",
                                                       {900, 300, 40, 40},
                                                       ui::PopoverArrowDirectionRight,
                                                       ui::PopoverArrowDirectionRight}),
                         [](const auto& info) { return std::string(info.param.name); });

// A page finds its popover through the stack that holds it, also when it was pushed after the
// popover came up. The answer is null before the popover is shown, after it is dismissed and for a
// page that was never in one.
TEST(Popover, APageKnowsThePopoverThatShowsItOrItsStackWhileItIsUp) {
    testkit::HeadlessApp app;
    auto root = std::make_shared<ui::ViewController>();
    auto nav = ui::NavigationController::initWithRootViewController(root);
    auto pushed = std::make_shared<ui::ViewController>();
    auto pop = std::make_shared<ui::PopoverController>(nav);
    EXPECT_EQ(root->popoverController(), nullptr);  // not shown yet
    pop->presentPopoverFromRect({500, 40, 40, 40}, *app.window(), ui::PopoverArrowDirectionAny,
                                false);
    EXPECT_EQ(nav->popoverController(), pop);
    EXPECT_EQ(root->popoverController(), pop);
    nav->pushViewController(pushed, false);
    EXPECT_EQ(pushed->popoverController(), pop);
    pop->dismissPopoverAnimated(false);
    EXPECT_EQ(root->popoverController(), nullptr);
    EXPECT_EQ(std::make_shared<ui::ViewController>()->popoverController(), nullptr);
}

// Where a popover goes: inside the screen short of its edges and below the
// status bar, its arrow side at the anchor and its arrow on the straight
// part of that side; made narrower, as the system does, where the one
// permitted side is short of room.
struct PlacementCase {
    // The row's name, used as the test's suffix.
    const char* name;
    ui::Rect anchor;
    unsigned arrows;
    // The size asked for, which the popover may not be able to give.
    ui::Size content;
    ui::Size shown;  // the content's size on screen
};

class PopoverPlacement : public ::testing::TestWithParam<PlacementCase> {};

// Presents from the row's anchor and holds the panel's frame against the limits of the screen,
// then reads one pixel to see that the arrow was really drawn where it belongs.
TEST_P(PopoverPlacement, StaysOnScreenBelowTheStripWithItsArrowAtTheAnchor) {
    const PlacementCase& c = GetParam();
    testkit::HeadlessApp app;
    // A white background makes the dark arrow stand out in the pixel check at the end.
    app.window()->setBackgroundColor(gfx::Color::whiteColor());
    ControllerLog log;
    auto content = std::make_shared<LoggingController>("p", log);
    auto pop = std::make_shared<ui::PopoverController>(content);
    pop->setPopoverContentSize(c.content);
    pop->presentPopoverFromRect(c.anchor, *app.window(), c.arrows, false);
    const ui::Rect pf = pop->panel()->frame();
    const double m = ui::PopoverController::kScreenMargin;
    // The upper limit is the margin below the status bar, not below the top of the screen.
    const double top = app.window()->statusBarFrame().maxY() + m;
    EXPECT_GE(pf.x(), m);
    EXPECT_GE(pf.y(), top);
    EXPECT_LE(pf.maxX(), 1024 - m);
    EXPECT_LE(pf.maxY(), 768 - m);
    EXPECT_EQ(content->view()->frame().size, c.shown);
    // All rows permit the right arrow alone, and the checks below hold for that side only, so
    // there is no point in going on with another.
    ASSERT_EQ(pop->popoverArrowDirection(), ui::PopoverArrowDirectionRight);
    // The panel's frame includes the arrow, so its right edge is the tip touching the left edge of
    // the anchor.
    EXPECT_DOUBLE_EQ(pf.maxX(), c.anchor.minX());
    // The arrow: dark just short of its tip, clear of the rounded corners.
    const double edge =
        ui::PopoverController::kCornerRadius + ui::PopoverController::kArrowWidth / 2;
    // The tip aims at the anchor's middle but has to stay a corner radius and half an arrow's
    // width away from both ends of the side. In fromATopBarButton the middle is at 28.25 + 13.75 =
    // 42, and the clamp moves the tip down when the panel starts too low to reach it.
    const double tipY = std::clamp(c.anchor.midY(), pf.y() + edge, pf.maxY() - edge);
    // Three points inside the tip, where the arrow is narrow but already wide enough to cover the
    // pixel.
    EXPECT_LT(app.pixel(int(pf.maxX() - 3), int(tipY)).r, 0.3);
}

// In shortOfRoom the anchor begins at x 345 and 320 points of content don't fit to its left along
// with the frame, the arrow and the margin. The content comes out 306 wide, which leaves 345 - 306
// = 39 points for those; the height of 460 is kept.
INSTANTIATE_TEST_SUITE_P(Cases, PopoverPlacement,
                         ::testing::Values(
                             // A bar button at the top right: the panel below the strip, its arrow
                             // moved down its side to the button's lower part.
                             PlacementCase{"fromATopBarButton",
                                           {919, 28.25, 27.5, 27.5},
                                           ui::PopoverArrowDirectionRight,
                                           {320, 400},
                                           {320, 400}},
                             // A tall list from a column button: below the strip, not over it.
                             PlacementCase{"tallFromAColumn",
                                           {923, 137, 67.5, 67.5},
                                           ui::PopoverArrowDirectionRight,
                                           {290, 460},
                                           {290, 460}},
                             // Too little room left of the anchor: narrower, not off the edge.
                             PlacementCase{"shortOfRoom",
                                           {345, 480, 50, 50},
                                           ui::PopoverArrowDirectionRight,
                                           {320, 460},
                                           {306, 460}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Application.
struct AppLog : ui::ApplicationDelegate {
    // Life cycle steps and registration answers share this one list, so their order can be checked
    // as well.
    ControllerLog log;
    // Returning true reports a successful launch.
    bool didFinishLaunching(ui::Application&) override {
        log.push_back("launch");
        return true;
    }
    void applicationWillResignActive(ui::Application&) override { log.push_back("resign"); }
    void applicationDidEnterBackground(ui::Application&) override { log.push_back("background"); }
    void applicationWillEnterForeground(ui::Application&) override { log.push_back("foreground"); }
    void applicationDidBecomeActive(ui::Application&) override { log.push_back("active"); }
    void didRegisterForRemoteNotifications(ui::Application&, const std::string& t) override {
        log.push_back("token " + t);
    }
    void didFailToRegisterForRemoteNotifications(ui::Application&, const std::string& e) override {
        log.push_back("fail " + e);
    }
};

TEST(Application, LifeCycleDriverRegistrarAndRecordedUrls) {
    testkit::HeadlessApp app;
    auto& application = ui::Application::shared();
    auto d = std::make_shared<AppLog>();
    application.run(d);
    app.enterBackground();
    EXPECT_EQ(application.applicationState(), ui::ApplicationState::Background);
    app.enterForeground();
    EXPECT_EQ(application.applicationState(), ui::ApplicationState::Active);
    // Leaving takes two steps, resign and then background; coming back takes two more in the
    // reverse sense, foreground and then active.
    EXPECT_EQ(d->log, (ControllerLog{"launch", "resign", "background", "foreground", "active"}));

    d->log.clear();
    auto registrar = std::make_shared<ui::ScriptedRemoteNotificationRegistrar>();
    registrar->setToken("abcd");
    application.setRegistrar(registrar);
    application.registerForRemoteNotificationTypes(ui::RemoteNotificationTypeBadge);
    EXPECT_TRUE(d->log.empty());  // the answer comes later
    // The first answer has to be delivered before the registrar is switched to an error, so that
    // each request gets the reply meant for it.
    app.runUntilIdle();
    registrar->setError("denied");
    application.registerForRemoteNotificationTypes(ui::RemoteNotificationTypeAlert);
    app.runUntilIdle();
    EXPECT_EQ(d->log, (ControllerLog{"token abcd", "fail denied"}));
    // The refused request for alerts changes nothing: the badge type granted before is still the
    // enabled one.
    EXPECT_EQ(application.enabledRemoteNotificationTypes(), ui::RemoteNotificationTypeBadge);

    auto opener = std::make_shared<platform::ScriptedURLOpener>();
    // The opener accepts URLs with this prefix and refuses others.
    opener->addHandledPrefix("itms-apps://");
    application.setURLOpener(opener);
    EXPECT_TRUE(application.openURL("itms-apps://app/1"));
    EXPECT_FALSE(application.openURL("other://x"));
    // Both requests are recorded, the refused one too, so a test can see what was asked for as
    // well as what was opened.
    EXPECT_EQ(application.openedURLs(),
              (std::vector<std::string>{"itms-apps://app/1", "other://x"}));
    application.setApplicationIconBadgeNumber(3);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 3);
    int status = -1;
    // With a handler set, exitProcess hands it the status instead of ending the test program. The
    // -1 above shows whether the handler ran at all.
    application.setExitHandler([&](int s) { status = s; });
    application.exitProcess(0);
    EXPECT_EQ(status, 0);
}

// The start of an interruption makes the session inactive by itself; the hook is told about both
// the start and the end.
TEST(Application, AudioInterruptionReachesTheHook) {
    testkit::HeadlessApp app;
    auto& session = ui::AudioSession::shared();
    session.setActive(true);
    ControllerLog log;
    session.setInterruptionHook([&](bool began) { log.push_back(began ? "began" : "ended"); });
    app.interruptAudio(true);
    EXPECT_FALSE(session.isActive());
    app.interruptAudio(false);
    EXPECT_EQ(log, (ControllerLog{"began", "ended"}));
    // The session is shared and outlives this test, while the hook refers to the local log, so it
    // has to be taken out before the log goes.
    session.setInterruptionHook({});
}

// An alert raised before there is a window waits for one, and comes up in
// it (told to its delegate then); a screen that comes in over a shown alert
// goes under it.
TEST(Alert, OneRaisedWithoutAWindowIsShownOnceThereIsOne) {
    testkit::HeadlessApp app;
    // Takes away the key window that the app has set up, to get the state before there is one.
    ui::Application::shared().setKeyWindow(nullptr);
    auto d = std::make_shared<AlertLog>();
    auto alert =
        std::make_shared<ui::AlertView>("提示", "无网络", d, "确定", std::vector<std::string>{});
    alert->show();
    EXPECT_FALSE(alert->isVisible());
    // The alert is already on the stack although it isn't visible, and that is how a window
    // arriving later can find it.
    EXPECT_EQ(ui::AlertView::visibleStack().size(), 1u);
    // Setting the window is enough to bring the alert up; nobody calls show() a second time.
    ui::Application::shared().setKeyWindow(app.window());
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->window(), app.window().get());
    alert->dismissWithClickedButtonIndex(0, false);
    app.runUntilIdle();
    // A single willPresent: show() without a window must not have sent one already.
    EXPECT_EQ(d->log, (ControllerLog{"willPresent", "clicked 0", "didDismiss 0"}));
    // The stack is shared by all alerts, so it is emptied to leave nothing behind for the next
    // test.
    ui::AlertView::resetStack();
}

// Presenting a screen adds its view to the window while an alert is up. The alert must stay the
// last subview, or the screen would cover it and take its touches.
TEST(Alert, AScreenComingInGoesUnderTheAlert) {
    testkit::HeadlessApp app;
    ControllerLog log;
    auto root = std::make_shared<LoggingController>("root", log);
    app.showController(root);
    auto alert =
        std::make_shared<ui::AlertView>("提示", "x", nullptr, "确定", std::vector<std::string>{});
    alert->show();
    auto modal = std::make_shared<LoggingController>("modal", log);
    root->presentViewController(modal, true);
    // Long enough for the slide to end, so the order is checked in its final state and not half
    // way.
    app.advance(1);
    ASSERT_TRUE(modal->view()->window());
    EXPECT_TRUE(alert->isVisible());
    // The last subview is drawn on top and is asked first for touches; here it must be the view
    // that holds the alert.
    EXPECT_EQ(app.window()->subviews().back(), alert->superview());
    // A tap in the alert's middle is the alert's, not the screen's.
    EXPECT_EQ(app.window()->hitTest({512, 384}, nullptr)->window(), app.window().get());
    const ui::Rect f =
        alert->buttons()[0]->convertRectToView(alert->buttons()[0]->bounds(), app.window().get());
    // Shows that the button can really be reached: the alert goes away only if the tap gets
    // through to it.
    app.tap({f.midX(), f.midY()});
    EXPECT_FALSE(alert->isVisible());
    ui::AlertView::resetStack();
}

// Escape's closing of what is in front.
struct FrontCase {
    // Name of the row, followed by what is on screen before closeFront is called.
    const char* name;
    bool alert;
    // Only meaningful together with alert; it decides whether the alert has a button that closing
    // can stand for.
    bool alertHasCancel;
    bool popover;
    bool field;
    // After one closeFront.
    bool closed;
    bool alertShown;
    bool popoverShown;
    bool fieldFocused;
};

class CloseFront : public ::testing::TestWithParam<FrontCase> {};

// Puts up the row's mix of focused field, popover and alert, calls closeFront once and checks that
// at most the front one has gone. An alert comes before a popover, and a popover before the
// keyboard.
TEST_P(CloseFront, TheThingInFrontGoes) {
    const FrontCase& c = GetParam();
    testkit::HeadlessApp app;
    auto field = std::make_shared<ui::TextField>(ui::Rect{100, 100, 200, 30});
    app.show(field);
    if (c.field) field->becomeFirstResponder();
    ControllerLog log;
    auto pop =
        std::make_shared<ui::PopoverController>(std::make_shared<LoggingController>("p", log));
    auto d = std::make_shared<PopoverLog>();
    pop->setDelegate(d);
    if (c.popover)
        pop->presentPopoverFromRect({500, 40, 40, 40}, *app.window(), ui::PopoverArrowDirectionAny,
                                    false);
    auto alertLog = std::make_shared<AlertLog>();
    std::shared_ptr<ui::AlertView> alert;
    if (c.alert) {
        // The cancel button of an alert has index 0 and the others follow, unlike the action
        // sheet, where it comes last.
        alert = std::make_shared<ui::AlertView>(
            "提示", "x", alertLog,
            c.alertHasCancel ? std::optional<std::string>("取消") : std::nullopt,
            std::vector<std::string>{"好"});
        alert->show();
    }
    // One call must deal with one thing only; what lies behind keeps its state, as the next checks
    // show.
    EXPECT_EQ(app.window()->closeFront(), c.closed);
    app.runUntilIdle();
    // The test for null comes first because rows without an alert never create one, and they
    // expect false here.
    EXPECT_EQ(alert && alert->isVisible(), c.alertShown);
    EXPECT_EQ(pop->isPopoverVisible(), c.popoverShown);
    EXPECT_EQ(field->isFirstResponder(), c.fieldFocused);
    // Closing goes through the cancel button, so the delegate hears the same calls as for a tap on
    // it.
    if (alert && c.alertHasCancel) {
        EXPECT_EQ(alertLog->log, (ControllerLog{"willPresent", "clicked 0", "didDismiss 0"}));
    }
    // A popover closed this way is reported to its delegate once, like one closed by a tap
    // outside.
    if (c.popover && !c.popoverShown) {
        EXPECT_EQ(d->dismissed, 1);
    }
    // Clears away whatever the row left up, after the logs have been checked, so that these extra
    // dismissals can't affect them.
    if (alert) alert->dismissWithClickedButtonIndex(0, false);
    pop->dismissPopoverAnimated(false);
    app.runUntilIdle();
    ui::AlertView::resetStack();
}

// In AnAlertWithoutCancelStays the field keeps its focus although closeFront returns true: an
// alert that can't be cancelled still shields what is behind it.
INSTANTIATE_TEST_SUITE_P(
    Window, CloseFront,
    ::testing::Values(
        // name, alert, cancel, popover, field -> closed, alert, popover, field
        FrontCase{"Nothing", false, false, false, false, false, false, false, false},
        FrontCase{"TheKeys", false, false, false, true, true, false, false, false},
        FrontCase{"APopoverBeforeTheKeys", false, false, true, true, true, false, false, true},
        FrontCase{"AnAlertBeforeAPopover", true, true, true, false, true, false, true, false},
        FrontCase{"AnAlertWithoutCancelStays", true, false, false, true, true, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
