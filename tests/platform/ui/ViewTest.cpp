/*
 * Checks ui::View by building small view trees and reading back geometry, hierarchy, pass counts,
 * hit results and pixels. Each test makes its own tree, and a Window at the root supplies what a
 * lone view lacks: runPasses() for layout and display, hit testing and renderImage(). Changes to a
 * view mark work that the next runPasses() carries out, so the tests change something, run the
 * passes and then compare counts. CountingView makes both passes visible, by a layout counter and
 * a red fill, while plain views serve where only position or order matters.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/gfx/RecordingContext.h"
#include "platform/ui/TreeDump.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/support/OffMainThread.h"

using namespace ui;

namespace {

ViewPtr viewAt(Rect frame, int tag = 0) {
    auto v = std::make_shared<View>(frame);
    v->setTag(tag);
    return v;
}

// Fills its whole bounds whatever rectangle it is asked to redraw, so a single probed pixel or the
// recorded calls show that drawRect ran.
class CountingView : public View {
  public:
    using View::View;
    bool drawsContent() const override { return true; }
    void layoutSubviews() override { ++layouts; }
    void drawRect(gfx::Context& ctx, const Rect&) override {
        ctx.setFillColor(Color::redColor());
        ctx.fillRect(bounds());
    }
    int layouts = 0;
};

}  // namespace

TEST(View, FrameIsDerivedFromCentreBoundsAndTransform) {
    auto v = viewAt({10, 20, 100, 50});
    EXPECT_EQ(v->center(), Point(60, 45));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
    // The transform works about the centre, which stays at (60, 45): the size halves to 50 x 25,
    // so the origin is 60 - 25 = 35 and 45 - 12.5 = 32.5.
    v->setTransform(AffineTransform::makeScale(0.5, 0.5));
    EXPECT_EQ(v->frame(), Rect(35, 32.5, 50, 25));
    EXPECT_EQ(v->bounds().size, Size(100, 50));  // bounds keep the untransformed size
    // The wanted frame is divided by the scale of 0.5, giving bounds of 80 x 40, and the centre
    // moves to the middle of the new frame.
    v->setFrame({0, 0, 40, 20});                 // under a scale: bounds = frame / scale
    EXPECT_EQ(v->bounds().size, Size(80, 40));
    EXPECT_EQ(v->center(), Point(20, 10));
}

TEST(View, ConvertsPointsThroughOffsetsTransformsAndBoundsOrigin) {
    auto window = std::make_shared<Window>();
    auto a = viewAt({100, 100, 200, 200});
    auto b = viewAt({10, 10, 50, 50});
    window->addSubview(a);
    a->addSubview(b);
    EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), Point(110, 110));
    EXPECT_EQ(b->convertPointFromView({110, 110}, nullptr), Point(0, 0));
    // A bounds origin is subtracted on the way out: 100 + 10 - 30 = 80. The x offset is untouched.
    a->setBounds({0, 30, 200, 200});  // scrolled down by 30
    EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), Point(110, 80));
    a->setBounds({0, 0, 200, 200});
    // The top left corner of a lies 100 from its centre, and doubled that is 200, so it lands on
    // (0, 0). The corner of b lies 90 from that centre: 200 - 2 * 90 = 20. Converting from b to a
    // itself leaves out a's transform, hence (10, 10).
    a->setTransform(AffineTransform::makeScale(2, 2));  // about a's centre (200, 200)
    EXPECT_EQ(b->convertPointToView({0, 0}, a.get()), Point(10, 10));
    EXPECT_EQ(a->convertPointToView({0, 0}, nullptr), Point(0, 0));
    EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), Point(20, 20));
}

// Two views carry tag 1005 at different depths, so the result shows the search order. A
// breadth-first search would find the shallower sibling instead.
TEST(View, ViewWithTagIsPreOrderFromTheReceiver) {
    auto root = viewAt({}, 3000);
    auto first = viewAt({}, 1);
    auto deep = viewAt({}, 1005);
    auto second = viewAt({}, 1005);
    root->addSubview(first);
    first->addSubview(deep);
    root->addSubview(second);
    EXPECT_EQ(root->viewWithTag(3000), root);  // the receiver itself first
    EXPECT_EQ(root->viewWithTag(1005), deep);  // depth first beats the later sibling
    EXPECT_EQ(second->viewWithTag(1005), second);
    EXPECT_EQ(root->viewWithTag(42), nullptr);
}

TEST(View, HierarchyMovesReordersAndRefusesCycles) {
    auto a = viewAt({}, 1), b = viewAt({}, 2), c = viewAt({}, 3);
    a->addSubview(b);
    a->addSubview(c);
    // Adding a view to the superview it already has must not list it twice: the count stays at 2
    // and only the order changes, the last subview being the front one.
    a->addSubview(b);  // again: to the front
    ASSERT_EQ(a->subviews().size(), 2u);
    EXPECT_EQ(a->subviews()[1], b);
    a->sendSubviewToBack(b.get());
    EXPECT_EQ(a->subviews()[0], b);
    // The order was b, c; inserting at index 1 makes it b, 4, c. After b leaves for c below, two
    // remain.
    a->insertSubview(viewAt({}, 4), 1);
    EXPECT_EQ(a->subviews()[1]->tag(), 4);
    c->addSubview(b);  // moves from a to c
    EXPECT_EQ(b->superview(), c);
    EXPECT_EQ(a->subviews().size(), 2u);
    platform::LogCapture log;
    // At this point a holds c and c holds b, so taking a into b would close a ring. The call
    // leaves a without a superview and writes to the log, which is why the capture is set up
    // first.
    b->addSubview(a);  // a contains b: refused
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_TRUE(log.contains("refused"));
    b->removeFromSuperview();
    EXPECT_TRUE(c->subviews().empty());
    EXPECT_EQ(b->superview(), nullptr);
}

TEST(View, SubviewsOutliveTheirSuperviewSafely) {
    auto child = viewAt({}, 7);
    {
        // The parent lives only to the end of this block, while the test keeps the child.
        // Destroying the parent has to clear the child's link to it.
        auto parent = viewAt({});
        parent->addSubview(child);
    }
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(child->window(), nullptr);
}

struct ResizeCase {
    const char* name;
    unsigned mask;
    Rect expected;  // child frame after the parent grows from 100x100 to 200x150
};

class AutoresizingTest : public ::testing::TestWithParam<ResizeCase> {};

// The child must have its mask and its superview before the parent is resized, because the change
// in the parent's size is what gets shared out.
TEST_P(AutoresizingTest, SharesTheChangeAmongFlexibleParts) {
    auto parent = viewAt({0, 0, 100, 100});
    auto child = viewAt({10, 20, 50, 40});
    child->setAutoresizingMask(GetParam().mask);
    parent->addSubview(child);
    parent->setFrame({0, 0, 200, 150});
    EXPECT_EQ(child->frame(), GetParam().expected);
}

// The parent grows by 100 across and 50 down. A single flexible part takes the whole change: width
// 50 + 100 = 150, or left margin 10 + 100 = 110. Several on one axis share it by their old sizes:
// top margin 20 and bottom margin 40 split 50, so the top gains 50 * 20 / 60.
INSTANTIATE_TEST_SUITE_P(
    Masks, AutoresizingTest,
    ::testing::Values(ResizeCase{"none", AutoresizingNone, {10, 20, 50, 40}},
                      ResizeCase{"width", AutoresizingFlexibleWidth, {10, 20, 150, 40}},
                      ResizeCase{"widthHeight",
                                 AutoresizingFlexibleWidth | AutoresizingFlexibleHeight,
                                 {10, 20, 150, 90}},
                      ResizeCase{"leftMargin", AutoresizingFlexibleLeftMargin, {110, 20, 50, 40}},
                      ResizeCase{"topBottom",
                                 AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin,
                                 {10, 20 + 50.0 * 20 / 60, 50, 40}},
                      // Left margin 10 and right margin 40 share 100 as 20 and 80.
                      ResizeCase{"bothMargins",
                                 AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin,
                                 {30, 20, 50, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

// A new view asks for layout by itself, which the first pass serves; the second pass finds nothing
// to do.
TEST(View, LayoutRunsOncePerRequest) {
    auto window = std::make_shared<Window>();
    auto v = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
    window->addSubview(v);
    window->runPasses();
    window->runPasses();
    EXPECT_EQ(v->layouts, 1);
    v->setNeedsLayout();
    window->runPasses();
    EXPECT_EQ(v->layouts, 2);
    v->setFrame({0, 0, 20, 20});  // a size change asks for layout
    window->runPasses();
    EXPECT_EQ(v->layouts, 3);
    v->setFrame({5, 5, 20, 20});  // a move does not
    window->runPasses();
    EXPECT_EQ(v->layouts, 3);
}

// A view out of a window or hidden keeps its need to draw: the first pass after it is shown draws
// it once, and a further pass adds nothing until setNeedsDisplay().
TEST(View, DisplayPassDrawsOnlyInAWindowAndWhenShown) {
    auto v = std::make_shared<CountingView>(Rect{0, 0, 10, 10});
    v->displayIfNeeded();
    EXPECT_EQ(v->displayCount(), 0);  // not in a window
    auto window = std::make_shared<Window>();
    v->setHidden(true);
    window->addSubview(v);
    window->runPasses();
    EXPECT_EQ(v->displayCount(), 0);  // hidden
    v->setHidden(false);
    window->runPasses();
    window->runPasses();
    EXPECT_EQ(v->displayCount(), 1);
    v->setNeedsDisplay();
    window->runPasses();
    EXPECT_EQ(v->displayCount(), 2);
    EXPECT_EQ(window->renderImage()->pixel(5, 5).hex(), "#ff0000ff");
}

TEST(View, HitTestSkipsHiddenTransparentAndNonInteractiveViews) {
    auto window = std::make_shared<Window>();
    auto back = viewAt({0, 0, 100, 100}, 1);
    auto front = viewAt({0, 0, 50, 50}, 2);
    window->addSubview(back);
    back->addSubview(front);
    EXPECT_EQ(window->hitTest({10, 10}, nullptr), front);
    EXPECT_EQ(window->hitTest({70, 70}, nullptr), back);
    front->setHidden(true);
    EXPECT_EQ(window->hitTest({10, 10}, nullptr), back);
    front->setHidden(false);
    // Alpha need not be exactly 0 for a view to be passed over; 0.005 is low enough.
    front->setAlpha(0.005);
    EXPECT_EQ(window->hitTest({10, 10}, nullptr), back);
    front->setAlpha(1);
    // With back and everything in it out of play, the window itself is the answer for a point
    // inside it. A point beyond its width of 1024 gets null.
    back->setUserInteractionEnabled(false);  // takes its subviews with it
    EXPECT_EQ(window->hitTest({10, 10}, nullptr), window);
    EXPECT_EQ(window->hitTest({2000, 10}, nullptr), nullptr);
}

TEST(View, NextResponderIsTheSuperview) {
    auto a = viewAt({}), b = viewAt({});
    a->addSubview(b);
    EXPECT_EQ(b->nextResponder(), a.get());
    EXPECT_EQ(a->nextResponder(), nullptr);
}

TEST(View, RendersBackgroundCornerRadiusAlphaAndClipping) {
    auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
    window->setBackgroundColor(Color::whiteColor());
    auto box = viewAt({10, 10, 60, 60});
    box->setBackgroundColor(Color::redColor());
    // The corner's arc is centred on (30, 30) with radius 20, and pixel (11, 11) is about 26 away
    // from it, so the white window shows there.
    box->setCornerRadius(20);
    box->setClipsToBounds(true);
    // In window coordinates the child spans 50 to 110 while the box ends at 70. So (60, 60) shows
    // both colours, and (80, 80) is inside the child but cut off by the box.
    auto child = viewAt({40, 40, 60, 60});  // hangs out of the box
    child->setBackgroundColor(Color::blueColor());
    child->setAlpha(0.5);
    box->addSubview(child);
    window->addSubview(box);
    gfx::ImagePtr image = window->renderImage();
    EXPECT_EQ(image->pixel(11, 11).hex(), "#ffffffff");  // rounded corner
    EXPECT_EQ(image->pixel(30, 30).hex(), "#ff0000ff");
    Color mix = image->pixel(60, 60);  // half blue over red
    EXPECT_NEAR(mix.r, 0.5, 0.02);
    EXPECT_NEAR(mix.b, 0.5, 0.02);
    EXPECT_EQ(image->pixel(80, 80).hex(), "#ffffffff");  // clipped away
}

TEST(View, TreeDumpIsStable) {
    auto window = std::make_shared<Window>();
    auto v = viewAt({10, 20, 30, 40}, 5);
    v->setAlpha(0.5);
    v->setBackgroundColor(Color::redColor());
    auto hidden = viewAt({0, 0, 1, 1});
    hidden->setHidden(true);
    // Doubling a 1 x 1 view about its centre (0.5, 0.5) gives a 2 x 2 frame with its origin at
    // -0.5. The dump is compared as exact text, so a change to its layout or number format has to
    // be made here too.
    hidden->setTransform(AffineTransform::makeScale(2, 2));
    window->addSubview(v);
    v->addSubview(hidden);
    EXPECT_EQ(dumpTree(*window),
              "Window frame=(0,0,1024,768)\n"
              "  View tag=5 frame=(10,20,30,40) alpha=0.5 bg=#ff0000ff\n"
              "    View frame=(-0.5,-0.5,2,2) scale=2,2 hidden\n");
}

// drawLayerInto needs no window or pass, so the view can live on the stack, and the recorded text
// holds nothing but what drawRect called.
TEST(View, RecordedDrawingSeesTheViewsOwnCalls) {
    CountingView v(Rect{0, 0, 10, 5});
    gfx::RecordingContext ctx;
    v.drawLayerInto(ctx);
    EXPECT_EQ(ctx.text(), "setFillColor #ff0000ff\nfillRect 0 0 10 5\n");
}

// The planted faults a screen could make: a view changed, redrawn or added
// to from another thread.
TEST(View, ChangesFromAnotherThreadStopTheProgram) {
    auto window = std::make_shared<Window>();
    auto v = std::make_shared<CountingView>(Rect{0, 0, 50, 50});
    window->addSubview(v);
    EXPECT_DIES_OFF_MAIN_THREAD(v->setNeedsDisplay());
    EXPECT_DIES_OFF_MAIN_THREAD(v->setFrame({10, 10, 20, 20}));
    EXPECT_DIES_OFF_MAIN_THREAD(window->addSubview(viewAt({0, 0, 5, 5})));
    EXPECT_DIES_OFF_MAIN_THREAD(v->removeFromSuperview());
}
