// Animation blocks: model values at once, presentation values in renders,
// callbacks on the loop after the duration.
#include <gtest/gtest.h>

#include <memory>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Toolbar.h"

namespace {

// Moves a white square 400 points to the right and checks three things apart: the frame, which
// changes at once, the pixels, which follow the clock, and the completion, which waits for the
// full 0.4 seconds.
TEST(Animation, BlockSetsTheModelAtOnceAndCompletesAfterTheDuration) {
    testkit::HeadlessApp app;
    // The log is shared by the whole process, so records of earlier animations would upset the
    // count below.
    ui::AnimationLog::shared().clear();
    auto v = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100});
    v->setBackgroundColor(gfx::Color::whiteColor());
    app.show(v);
    int completed = 0;
    ui::Animator::animateWithDuration(
        0.4,
        [&] {
            v->setFrame({400, 0, 100, 100});
        },
        [&](bool finished) { completed += finished; });
    EXPECT_EQ(v->frame().x(), 400);
    ASSERT_EQ(ui::AnimationLog::shared().records().size(), 1u);  // the size did not change
    EXPECT_EQ(ui::AnimationLog::shared().records()[0].key, "position");
    app.advance(0.2);
    // Half way along the ease: the picture is between the two places.
    EXPECT_EQ(app.pixel(50, 50).r, 0);
    EXPECT_EQ(app.pixel(250, 50).r, 1);
    EXPECT_EQ(app.pixel(450, 50).r, 0);
    EXPECT_EQ(completed, 0);
    app.advance(0.2);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(app.pixel(450, 50).r, 1);
    // Once the animation is over the window must stop asking for new frames.
    EXPECT_FALSE(app.window()->needsRender());
}

// The older begin/commit form: the settings made between the two calls apply to the block, and the
// name given at the start comes back in the stop callback.
TEST(Animation, BeginCommitCallsDidStopWithTheName) {
    testkit::HeadlessApp app;
    auto v = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
    app.show(v);
    std::string stopped;
    ui::Animator::beginAnimations("slide");
    ui::Animator::setAnimationDuration(0.3);
    ui::Animator::setAnimationDelay(0.1);
    ui::Animator::setAnimationCurve(ui::AnimationCurve::Linear);
    ui::Animator::setAnimationDidStop([&](const std::string& id, bool) { stopped = id; });
    v->setAlpha(0.2);
    ui::Animator::commitAnimations();
    EXPECT_DOUBLE_EQ(v->alpha(), 0.2);
    EXPECT_TRUE(app.window()->needsRender());
    // A delay of 0.1 and a duration of 0.3 end at 0.4, so 0.39 is still too early and the next
    // 0.01 completes it.
    app.advance(0.39);
    EXPECT_EQ(stopped, "");
    app.advance(0.01);
    EXPECT_EQ(stopped, "slide");
}

// With nothing to animate the 0.3 seconds are not waited for, yet the completion still comes from
// the loop and not from inside the call.
TEST(Animation, EmptyBlockCompletesOnTheNextTurn) {
    testkit::HeadlessApp app;
    bool done = false;
    ui::Animator::animateWithDuration(
        0.3, [] {}, [&](bool) { done = true; });
    EXPECT_FALSE(done);
    app.runUntilIdle();
    EXPECT_TRUE(done);
}

// The flexible space takes up the width left over, which pushes the two buttons to opposite ends
// of the bar.
TEST(Toolbar, LaysOutItemsAroundAFlexibleSpaceAndTriggersThem) {
    testkit::HeadlessApp app;
    auto bar = std::make_shared<ui::Toolbar>(ui::Rect{0, 0, 500, 44});
    int cancels = 0, dones = 0;
    auto cancel = std::make_shared<ui::BarButtonItem>("取消", ui::BarButtonItemStyle::Bordered,
                                                      [&](ui::BarButtonItem&) { ++cancels; });
    auto space = std::make_shared<ui::BarButtonItem>(ui::BarButtonSystemItem::FlexibleSpace);
    auto done = std::make_shared<ui::BarButtonItem>("完成", ui::BarButtonItemStyle::Bordered,
                                                    [&](ui::BarButtonItem&) { ++dones; });
    bar->setItems({cancel, space, done});
    app.show(bar);
    ui::Rect left = bar->viewForItem(cancel.get())->frame();
    ui::Rect right = bar->viewForItem(done.get())->frame();
    EXPECT_EQ(left.x(), 12);
    // The same 12 points of margin as on the left: 500 - 12 = 488.
    EXPECT_EQ(right.maxX(), 488);
    EXPECT_EQ(left.y(), 7);
    // A space takes part in the layout but has no view of its own, so callers must expect null for
    // it.
    EXPECT_EQ(bar->viewForItem(space.get()), nullptr);
    app.tap({left.midX(), 22});
    app.tap({right.midX(), 22});
    // The middle of the bar belongs to the space; this tap must raise neither counter.
    app.tap({250, 22});
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(dones, 1);
}

}  // namespace
