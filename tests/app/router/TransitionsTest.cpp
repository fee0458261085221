// The router's transitions, drawn by the view's layer transitions: what each
// frame shows over the manual clock, the keys, the delegate and removal; and
// the move block with its curve.
#include "platform/ui/Animation.h"
#include "platform/ui/LayerAnimation.h"
#include "tests/app/router/RouterFixture.h"

namespace routertest {
namespace {

class Heard : public ui::LayerAnimationDelegate {
  public:
    void animationDidStart(ui::LayerAnimation&) override { lines.push_back("start"); }
    void animationDidStop(ui::LayerAnimation&, bool finished) override {
        lines.push_back(finished ? "stop finished" : "stop cut");
    }
    std::vector<std::string> lines;
};

const ui::Rect kTransitionBox{200, 200, 100, 100};
const gfx::Color kOldContent = gfx::Color::rgba(1, 0, 0);
const gfx::Color kNewContent = gfx::Color::rgba(0, 0, 1);

class Transitions : public RouterFixture {
  protected:
    void SetUp() override {
        RouterFixture::SetUp();
        view = std::make_shared<ui::View>(kTransitionBox);
        view->setBackgroundColor(kOldContent);
        app.window()->addSubview(view);
        app.runUntilIdle();
    }
    void TearDown() override {
        view->removeAllAnimations();
        app.runUntilIdle();
    }
    // The red part of the window's pixel at a point of the box.
    double redAt(double x, double y) {
        return app.pixel(int(kTransitionBox.x() + x), int(kTransitionBox.y() + y)).r;
    }
    double blueAt(double x, double y) {
        return app.pixel(int(kTransitionBox.x() + x), int(kTransitionBox.y() + y)).b;
    }
    std::shared_ptr<ui::View> view;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

// The fade: the old picture over the new, its alpha falling evenly over the
// duration (the transition's even pace).
TEST_F(Transitions, AFadeCrossFadesFrameByFrameAndTellsItsDelegate) {
    router->fadeAnimationWithView(view, 0.4, heard);
    view->setBackgroundColor(kNewContent);
    ASSERT_TRUE(view->animationForKey(LRViewUitily::kFadeKey));
    EXPECT_EQ(view->animationForKey(LRViewUitily::kFadeKey)->duration, 0.4);
    const struct {
        double at;  // seconds since the fade began
        double oldPart;
    } frames[] = {{0.0, 1.0}, {0.1, 0.75}, {0.2, 0.5}, {0.3, 0.25}, {0.45, 0.0}};
    double now = 0;
    for (const auto& f : frames) {
        app.advance(f.at - now);
        now = f.at;
        EXPECT_NEAR(redAt(50, 50), f.oldPart, 0.02) << f.at;
        EXPECT_NEAR(blueAt(50, 50), 1 - f.oldPart, 0.02) << f.at;
    }
    // Removed at its end, the delegate told both ends.
    EXPECT_FALSE(view->animationForKey(LRViewUitily::kFadeKey));
    EXPECT_EQ(heard->lines, (std::vector<std::string>{"start", "stop finished"}));
}

TEST_F(Transitions, RemovingTheFadeRemovesEveryAnimationOfTheView) {
    router->fadeAnimationWithView(view, 5, heard);
    router->pushAnimationWithView(view, 1, 5);
    view->setBackgroundColor(kNewContent);
    app.advance(0.1);
    router->removeFadeAnimationWithView(view);
    app.runUntilIdle();
    EXPECT_FALSE(view->animationForKey(LRViewUitily::kFadeKey));
    EXPECT_FALSE(view->animationForKey(LRViewUitily::kPushKey));
    EXPECT_EQ(heard->lines, (std::vector<std::string>{"start", "stop cut"}));
    // What is shown is the new content alone.
    EXPECT_NEAR(blueAt(50, 50), 1, 0.01);
    router->removeFadeAnimationWithView(nullptr);
}

// The push: the new content comes in from the side the direction names,
// pushing the old out the other way, at an even pace; another direction
// takes the transition's own side (from the left). Each row: the direction,
// then for a quarter, a half and three quarters of the time a point of the
// box that shows the new content and one that still shows the old.
struct PushCase {
    int direction;
    ui::TransitionSubtype side;
};

class PushDirections : public Transitions, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushDirections, TheNewContentComesInFromItsSide) {
    const PushCase c = GetParam();
    router->pushAnimationWithView(view, c.direction, 0.4);
    view->setBackgroundColor(kNewContent);
    auto push =
        std::dynamic_pointer_cast<ui::Transition>(view->animationForKey(LRViewUitily::kPushKey));
    ASSERT_TRUE(push);
    EXPECT_EQ(push->type, ui::TransitionType::Push);
    EXPECT_EQ(push->subtype, c.side);
    EXPECT_EQ(push->fillMode, ui::FillMode::Forwards);
    double now = 0;
    for (const double k : {0.25, 0.5, 0.75}) {
        app.advance(k * 0.4 - now);
        now = k * 0.4;
        // The edge between new and old is k of the way in from the side.
        const double in = k * 100 - 6, out = k * 100 + 6;
        double nx = 50, ny = 50, ox = 50, oy = 50;
        switch (c.side) {
            case ui::TransitionSubtype::FromTop:
                ny = in, oy = out;
                break;
            case ui::TransitionSubtype::FromBottom:
                ny = 100 - in, oy = 100 - out;
                break;
            case ui::TransitionSubtype::FromLeft:
                nx = in, ox = out;
                break;
            case ui::TransitionSubtype::FromRight:
                nx = 100 - in, ox = 100 - out;
                break;
        }
        EXPECT_NEAR(blueAt(nx, ny), 1, 0.01) << "new at " << k;
        EXPECT_NEAR(redAt(ox, oy), 1, 0.01) << "old at " << k;
    }
    app.advance(0.2);
    EXPECT_NEAR(blueAt(5, 5), 1, 0.01);
    EXPECT_NEAR(blueAt(95, 95), 1, 0.01);
    // One per key: a push replaces the one before.
    router->pushAnimationWithView(view, c.direction, 1);
    router->pushAnimationWithView(view, c.direction, 1);
    EXPECT_EQ(view->animationKeys(), std::vector<std::string>{LRViewUitily::kPushKey});
    router->removePushAnimationsWithView(view);
    EXPECT_FALSE(view->animationForKey(LRViewUitily::kPushKey));
}

INSTANTIATE_TEST_SUITE_P(Router, PushDirections,
                         ::testing::Values(PushCase{0, ui::TransitionSubtype::FromTop},
                                           PushCase{1, ui::TransitionSubtype::FromLeft},
                                           PushCase{2, ui::TransitionSubtype::FromBottom},
                                           PushCase{3, ui::TransitionSubtype::FromRight},
                                           PushCase{4, ui::TransitionSubtype::FromLeft},
                                           PushCase{-1, ui::TransitionSubtype::FromLeft}));

TEST_F(Transitions, NoViewNoTransition) {
    router->pushAnimationWithView(nullptr, 0, 1);
    router->fadeAnimationWithView(nullptr, 1, heard);
    router->removePushAnimationsWithView(nullptr);
    app.runUntilIdle();
    EXPECT_TRUE(heard->lines.empty());
}

TEST_F(Transitions, TheMoveBlockAnimatesWithItsCurveAndCallsBack) {
    ui::AnimationLog::shared().clear();
    std::vector<std::string> stops;
    router->moveViewAnimations(0.5, true);
    router->addSelectorWhenAnimationsStop(
        [&](const std::string& id, bool finished) { stops.push_back(id); });
    view->setCenter({300, 300});
    router->commitAnimations();
    const auto& records = ui::AnimationLog::shared().records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().animationID, "animationID");
    EXPECT_DOUBLE_EQ(records.back().duration, 0.5);
    EXPECT_EQ(records.back().curve, ui::AnimationCurve::EaseInOut);
    EXPECT_TRUE(records.back().autoreverses);
    // There and back: twice the duration.
    app.advance(0.6);
    EXPECT_TRUE(stops.empty());
    app.advance(0.5);
    EXPECT_EQ(stops, std::vector<std::string>{"animationID"});
    router->removeAnimationsWithView(view);  // nothing is kept under the block's name
    router->removeAnimationsWithView(nullptr);
}

}  // namespace
}  // namespace routertest
