// Layer animations on the manual clock: presentation values of basic,
// keyframe and group animations at given times, timing (repeats, reversal,
// fill), the delegate's start and stop, removal by key, and the fade and push
// transitions as drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/MainLoop.h"

namespace {

using gfx::Color;
using ui::Rect;

// Checks what a view shows against what its model holds while animations run, with time moving as
// the test advances the app. LayerFixture puts one 100 x 50 view at (100, 100), so its model
// centre is (150, 125) and its opacity 1; expected frames are worked out from those. The usual
// path is to build an animation, add it under a key, advance the clock and read the presentation
// frame or alpha. Two classes built on the fixture run tables of cases. The transition tests make
// their own app and read pixels, because what changes there is drawn content and not a single
// value.
struct LayerFixture : ::testing::Test {
    testkit::HeadlessApp app;
    std::shared_ptr<ui::View> v = std::make_shared<ui::View>(Rect{100, 100, 100, 50});
    void SetUp() override {
        v->setBackgroundColor(Color::rgba(0.2, 0.4, 0.9));
        app.show(v);
    }
};

// One row of the value table. The vectors hold one number for a scalar key path and two for a
// point or a size; an empty from leaves the start value unset. Frame and alpha are both compared
// in every case, so a case that animates one also shows that the other is left alone.
struct BasicCase {
    const char* name;
    std::string keyPath;
    std::vector<double> from, to;
    double at;  // seconds after adding (duration 1, linear)
    Rect frame;
    double alpha;
};

class Basic : public LayerFixture, public ::testing::WithParamInterface<BasicCase> {};

TEST_P(Basic, ShowsTheInterpolatedValueAndKeepsTheModel) {
    const BasicCase& c = GetParam();
    auto a = ui::BasicAnimation::animationWithKeyPath(c.keyPath);
    a->fromValue = c.from;
    a->toValue = c.to;
    a->duration = 1;
    // The key "a" files the animation on the view and is separate from the key path, which names
    // the property. The lookup at the end of the test goes by this key.
    v->addAnimation(a, "a");
    app.advance(c.at);
    const Rect shown = v->presentationFrame();
    EXPECT_NEAR(shown.x(), c.frame.x(), 1e-6);
    EXPECT_NEAR(shown.y(), c.frame.y(), 1e-6);
    EXPECT_NEAR(shown.width(), c.frame.width(), 1e-6);
    EXPECT_NEAR(shown.height(), c.frame.height(), 1e-6);
    EXPECT_NEAR(v->presentationAlpha(), c.alpha, 1e-6);
    EXPECT_EQ(v->frame(), (Rect{100, 100, 100, 50}));  // the model stays
    // The clock is now at 1.25 or 1.5 seconds, past the duration of 1 in every case, so the
    // animation must have taken itself off.
    app.advance(1);
    EXPECT_EQ(v->presentationFrame(), v->frame());  // removed at the end
    EXPECT_EQ(v->animationForKey("a"), nullptr);
}

// Positions are those of the centre. Half way from 150 to 350 the centre is at 250, and half the
// width of 100 puts the left edge at 200. Half way from (0, 0) to (100, 200) it is at (50, 100),
// so the origin is (0, 75). Scale and bounds keep the centre at (150, 125): at scale 1.5 the view
// is 150 x 75, with its origin at (75, 87.5).
INSTANTIATE_TEST_SUITE_P(
    Cases, Basic,
    ::testing::Values(
        BasicCase{"opacity", "opacity", {1}, {0}, 0.25, {100, 100, 100, 50}, 0.75},
        BasicCase{"positionX", "position.x", {150}, {350}, 0.5, {200, 100, 100, 50}, 1},
        BasicCase{"position", "position", {0, 0}, {100, 200}, 0.5, {0, 75, 100, 50}, 1},
        BasicCase{"scale", "transform.scale", {1}, {2}, 0.5, {75, 87.5, 150, 75}, 1},
        // A quarter turn: the 100 x 50 view stands 50 x 100 about its centre.
        BasicCase{
            "rotation", "transform.rotation", {0}, {std::numbers::pi}, 0.5, {125, 75, 50, 100}, 1},
        BasicCase{"boundsSize", "bounds.size", {100, 50}, {200, 50}, 0.5, {75, 100, 150, 50}, 1},
        // No from value: from what is shown (the model) to the given value.
        BasicCase{"toOnly", "opacity", {}, {0.5}, 0.5, {100, 100, 100, 50}, 0.75}),
    [](const auto& info) { return std::string(info.param.name); });

// valueAt takes a fraction of the duration, so neither a view nor a clock is needed here.
TEST(KeyframeAnimation, ValuesAtKeyTimesDiscreteAndPaced) {
    auto k = ui::KeyframeAnimation::animationWithKeyPath("position.x");
    k->values = {{0}, {100}, {400}};
    EXPECT_EQ(k->valueAt(0.25), std::vector<double>{50});  // even spacing: halves
    EXPECT_EQ(k->valueAt(0.75), std::vector<double>{250});
    // The middle value now falls at 0.8, so 0.4 is half way through the first stretch (50) and 0.9
    // half way through the second (250).
    k->keyTimes = {0, 0.8, 1};
    EXPECT_EQ(k->valueAt(0.4), std::vector<double>{50});
    EXPECT_EQ(k->valueAt(0.9), std::vector<double>{250});
    // Discrete does not interpolate: a value holds until the next key time is reached, so 0.79
    // still gives 0 and 0.85 gives 100.
    k->calculationMode = ui::CalculationMode::Discrete;
    EXPECT_EQ(k->valueAt(0.79), std::vector<double>{0});
    EXPECT_EQ(k->valueAt(0.85), std::vector<double>{100});
    // Cleared so that the figures below rest on distance alone. The values cover 400 in all: a
    // fraction of 0.625 is 250 along, and a fraction past 1 stays at the last value.
    k->keyTimes.clear();
    k->calculationMode = ui::CalculationMode::Paced;  // by distance: 100 of 400 at a quarter
    EXPECT_EQ(k->valueAt(0.25), std::vector<double>{100});
    EXPECT_EQ(k->valueAt(0.625), std::vector<double>{250});
    EXPECT_EQ(k->valueAt(2), std::vector<double>{400});
}

// Only the group is added to the view, so its children share the one key "g" and go when it goes.
// A child's beginTime counts from the start of the group, not from the app's clock.
TEST_F(LayerFixture, AGroupRunsItsChildrenOnItsOwnTime) {
    auto move = ui::BasicAnimation::animationWithKeyPath("position.x");
    move->fromValue = {0};
    move->toValue = {100};
    move->duration = 1;
    auto fade = ui::BasicAnimation::animationWithKeyPath("opacity");
    fade->fromValue = {1};
    fade->toValue = {0};
    fade->duration = 1;
    fade->beginTime = 1;  // the second half of the group
    auto g = ui::AnimationGroup::animation();
    g->animations = {move, fade};
    g->duration = 2;
    v->addAnimation(g, "g");
    // At 0.5 the move is half way from 0 to 100, which puts the centre at 50. The fade has not
    // begun, so the model's opacity of 1 shows.
    app.advance(0.5);
    EXPECT_NEAR(v->presentationFrame().midX(), 50, 1e-6);
    EXPECT_NEAR(v->presentationAlpha(), 1, 1e-6);
    // Now at 1.5, which is 0.5 into the fade. The move ended at 1 and no longer holds the centre
    // at 100.
    app.advance(1);
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-6);
    EXPECT_NEAR(v->presentationFrame().midX(), 150, 1e-6);  // the move is over: the model
    app.advance(1);
    EXPECT_EQ(v->animationKeys(), std::vector<std::string>{});
}

// One row of the timing table. A repeatCount of 0 plays the animation once, like no repeat at all.
// Sample times count from the moment of adding and must rise, since the loop advances by the
// difference between neighbours.
struct TimingCase {
    const char* name;
    float repeatCount;
    bool autoreverses;
    bool removedOnCompletion;
    ui::FillMode fill;
    double beginIn;                                  // seconds after adding
    std::vector<std::pair<double, double>> samples;  // (time, alpha shown)
};

class Timing : public LayerFixture, public ::testing::WithParamInterface<TimingCase> {};

// Opacity runs evenly from 0 to 1 in one second, so the alpha shown equals the fraction of the
// pass. The model is set to 0.5, between the two ends, so that falling back to it after the end
// reads differently from holding the last value, 1, or the first, 0.
TEST_P(Timing, RepeatsReversesAndFills) {
    const TimingCase& c = GetParam();
    auto a = ui::BasicAnimation::animationWithKeyPath("opacity");
    a->fromValue = {0};
    a->toValue = {1};
    a->duration = 1;
    a->repeatCount = c.repeatCount;
    a->autoreverses = c.autoreverses;
    a->removedOnCompletion = c.removedOnCompletion;
    a->fillMode = c.fill;
    // For an animation added straight to a view, beginTime is a time on the app's clock, so the
    // delay is added to now. Without a delay it is left unset and the animation starts when added.
    if (c.beginIn > 0) a->beginTime = ui::nowSeconds() + c.beginIn;
    v->setAlpha(0.5);
    v->addAnimation(a, "fade");
    double t = 0;
    for (auto [at, alpha] : c.samples) {
        app.advance(at - t);
        t = at;
        EXPECT_NEAR(v->presentationAlpha(), alpha, 1e-6) << "at " << at;
    }
}

// In "twice", 1.25 is a quarter into the second pass; in "autoreversed" it is a quarter of the way
// back, hence 0.75. Holding the end takes both a Forwards fill and removedOnCompletion off: with
// the second alone, 3 seconds shows the model's 0.5. Before a delayed start the model shows,
// unless a Backwards fill puts the from value, 0, there already.
INSTANTIATE_TEST_SUITE_P(
    Cases, Timing,
    ::testing::Values(
        TimingCase{
            "once", 0, false, true, ui::FillMode::Removed, 0, {{0.5, 0.5}, {0.9, 0.9}, {1.2, 0.5}}},
        TimingCase{"twice",
                   2,
                   false,
                   true,
                   ui::FillMode::Removed,
                   0,
                   {{0.5, 0.5}, {1.25, 0.25}, {2.5, 0.5}}},
        TimingCase{"autoreversed",
                   0,
                   true,
                   true,
                   ui::FillMode::Removed,
                   0,
                   {{0.5, 0.5}, {1.25, 0.75}, {1.75, 0.25}, {2.5, 0.5}}},
        TimingCase{
            "heldAtTheEnd", 0, false, false, ui::FillMode::Forwards, 0, {{0.5, 0.5}, {3, 1}}},
        TimingCase{"notHeldWithoutFill",
                   0,
                   false,
                   false,
                   ui::FillMode::Removed,
                   0,
                   {{0.5, 0.5}, {3, 0.5}}},
        TimingCase{"laterStartNoFill",
                   0,
                   false,
                   true,
                   ui::FillMode::Removed,
                   1,
                   {{0.5, 0.5}, {1.5, 0.5}, {1.75, 0.75}}},
        TimingCase{"laterStartFilledBack",
                   0,
                   false,
                   true,
                   ui::FillMode::Backwards,
                   1,
                   {{0.5, 0}, {1.5, 0.5}}},
        TimingCase{"forever",
                   ui::LayerAnimation::kForever,
                   false,
                   true,
                   ui::FillMode::Removed,
                   0,
                   {{0.5, 0.5}, {100.25, 0.25}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes the calls down in order as text, so a test can compare the whole history at once,
// including calls that should not have come. The two stop texts tell running to the end from being
// taken off.
class AnimationHeard : public ui::LayerAnimationDelegate {
  public:
    std::vector<std::string> calls;
    void animationDidStart(ui::LayerAnimation&) override { calls.push_back("start"); }
    void animationDidStop(ui::LayerAnimation&, bool finished) override {
        calls.push_back(finished ? "stop(finished)" : "stop(removed)");
    }
};

TEST_F(LayerFixture, TheDelegateHearsStartAndStopOnTheLoop) {
    auto heard = std::make_shared<AnimationHeard>();
    auto a = ui::BasicAnimation::animationWithKeyPath("opacity");
    a->toValue = {0};
    a->duration = 0.5;
    a->delegate = heard;
    v->addAnimation(a, "a");
    // Adding does not call the delegate from inside the call; the start is heard once the loop has
    // run.
    EXPECT_TRUE(heard->calls.empty());
    app.runUntilIdle();
    EXPECT_EQ(heard->calls, std::vector<std::string>{"start"});
    app.advance(0.5);
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"start", "stop(finished)"}));
    // Removed early: stopped, not finished, once.
    heard->calls.clear();
    auto b = ui::BasicAnimation::animationWithKeyPath("opacity");
    b->toValue = {0};
    b->delegate = heard;
    v->addAnimation(b, "b");
    app.runUntilIdle();
    v->removeAnimation("b");
    app.runUntilIdle();
    // Moves time on after the removal, to give a second stop the chance to show up. The list must
    // still hold just one.
    app.advance(1);
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"start", "stop(removed)"}));
    // A new animation under a key replaces the old, which stops.
    heard->calls.clear();
    auto c = ui::BasicAnimation::animationWithKeyPath("opacity");
    c->delegate = heard;
    v->addAnimation(c, "c");
    // Replaced before the loop has run, so the first animation never reports a start and only its
    // stop is heard. The replacement has no delegate and adds nothing to the list.
    v->addAnimation(ui::BasicAnimation::animationWithKeyPath("opacity"), "c");
    app.runUntilIdle();
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"stop(removed)"}));
    // A delegate that is gone hears nothing.
    auto d = ui::BasicAnimation::animationWithKeyPath("opacity");
    d->delegate = heard;
    v->addAnimation(d, "d");
    // Drops the test's own pointer while the animation is still on the view. There is no list left
    // to look at, so this part only takes the clock through the animation's time.
    heard.reset();
    app.advance(1);
}

TEST_F(LayerFixture, RemoveAnimationTakesABlockAnimationByItsProperty) {
    // The block sets the model to 500 at once, and only what is shown travels there.
    ui::Animator::animateWithDuration(1, [&] { v->setFrame({500, 100, 100, 50}); });
    app.advance(0.5);
    EXPECT_LT(v->presentationFrame().x(), 500);
    // A block animation is filed under the property it changes. The size stays 100 x 50, so there
    // is a position entry and none for the bounds.
    EXPECT_EQ(v->animationKeys(), std::vector<std::string>{"position"});
    v->removeAnimation("position");
    EXPECT_EQ(v->presentationFrame(), v->frame());
    auto a = ui::BasicAnimation::animationWithKeyPath("opacity");
    v->addAnimation(a, "");  // a key of its own
    EXPECT_EQ(v->animationKeys().size(), 1u);
    v->removeAllAnimations();
    EXPECT_TRUE(v->animationKeys().empty());
}

TEST(Transition, FadeCrossFadesToTheNewContent) {
    testkit::HeadlessApp app;
    auto v = std::make_shared<ui::View>(Rect{100, 100, 200, 100});
    v->setBackgroundColor(Color::rgba(1, 0, 0));
    app.show(v);
    app.render();
    auto fade = ui::Transition::animation();
    fade->duration = 1;
    // Added before the colour changes: the red is what fades out, and the blue set on the next
    // line is what fades in.
    v->addAnimation(fade, "transition");
    v->setBackgroundColor(Color::rgba(0, 0, 1));
    app.advance(0.5);
    const gfx::Color mid = app.pixel(200, 150);
    EXPECT_NEAR(mid.r, 0.5, 0.02);
    EXPECT_NEAR(mid.b, 0.5, 0.02);
    // At 1.1 seconds the transition is over and only the new colour is left.
    app.advance(0.6);
    EXPECT_NEAR(app.pixel(200, 150).b, 1, 0.01);
    EXPECT_NEAR(app.pixel(200, 150).r, 0, 0.01);
}

TEST(Transition, PushFromTheTopSlidesTheOldContentDown) {
    testkit::HeadlessApp app;
    app.window()->setBackgroundColor(Color::whiteColor());
    auto ticker = std::make_shared<ui::View>(Rect{100, 100, 200, 40});
    ticker->setBackgroundColor(Color::whiteColor());
    // The old content leaves through the bottom edge and the new enters through the top, so
    // clipping keeps both within the 40 points of the ticker.
    ticker->setClipsToBounds(true);
    auto line = std::make_shared<ui::View>(Rect{0, 0, 200, 20});  // the old line: black, on top
    line->setBackgroundColor(Color::blackColor());
    ticker->addSubview(line);
    app.show(ticker);
    auto push = ui::Transition::animation();
    push->type = ui::TransitionType::Push;
    push->subtype = ui::TransitionSubtype::FromTop;
    push->duration = 0.5;
    ticker->addAnimation(push, "transition");
    line->setBackgroundColor(Color::rgba(0, 0.8, 0));  // the new line: green
    // Half of the height of 40 is 20. The old line, first at 0 to 20 in the ticker, is now at 20
    // to 40, so y = 130 is black. The new content sits 20 higher than its place, which hides its
    // green line above the top edge and shows its white lower half at y = 110.
    app.advance(0.25);
    // Half way: the old content is 20 points down, the new 20 points up.
    EXPECT_LT(app.pixel(150, 100 + 30).r, 0.1);   // the old black line, moved down
    EXPECT_GT(app.pixel(150, 100 + 10).r, 0.95);  // the new content's white, under its line
    EXPECT_GT(app.pixel(150, 100 + 45).r, 0.95);  // nothing drawn past the ticker
    // At 0.55 seconds the push is done and the new line is back at 0 to 20, so the same y = 110
    // now reads green.
    app.advance(0.3);
    EXPECT_NEAR(app.pixel(150, 110).g, 0.8, 0.02);  // the new line in place
    EXPECT_NEAR(app.pixel(150, 110).r, 0, 0.02);
}

}  // namespace
