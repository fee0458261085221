// The router's transitions and animation blocks.
#include "platform/ui/Animation.h"
#include "tests/app/router/RouterFixture.h"

namespace routertest {
namespace {

class Heard : public LRAnimationDelegate {
  public:
    void animationDidStart() override { lines.push_back("start"); }
    void animationDidStop(bool finished) override {
        lines.push_back(finished ? "stop finished" : "stop cut");
    }
    std::vector<std::string> lines;
};

class Transitions : public RouterFixture {
  protected:
    void SetUp() override {
        RouterFixture::SetUp();
        view = std::make_shared<ui::View>(ui::Rect{0, 0, 100, 100});
        hall->view()->addSubview(view);
    }
    void TearDown() override {
        LRTransitions::shared().removeAll(*view);
        app.runUntilIdle();
    }
    std::shared_ptr<ui::View> view;
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

TEST_F(Transitions, AFadeRunsItsTimeAndTellsItsDelegate) {
    router->fadeAnimationWithView(view, 0.4, heard);
    const auto* r = LRTransitions::shared().find(*view, "Transition");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, LRTransitionType::Fade);
    EXPECT_DOUBLE_EQ(r->duration, 0.4);
    EXPECT_EQ(heard->lines, std::vector<std::string>{"start"});
    app.advance(0.3);
    EXPECT_TRUE(LRTransitions::shared().find(*view, "Transition"));
    app.advance(0.2);
    EXPECT_FALSE(LRTransitions::shared().find(*view, "Transition"));
    EXPECT_EQ(heard->lines, (std::vector<std::string>{"start", "stop finished"}));
}

TEST_F(Transitions, RemovingTheFadeRemovesEveryAnimationOfTheView) {
    router->fadeAnimationWithView(view, 5, heard);
    router->pushAnimationWithView(view, 1, 5);
    router->removeFadeAnimationWithView(view);
    app.runUntilIdle();
    EXPECT_FALSE(LRTransitions::shared().find(*view, "Transition"));
    EXPECT_FALSE(LRTransitions::shared().find(*view, "pushAnimation"));
    EXPECT_EQ(heard->lines, (std::vector<std::string>{"start", "stop cut"}));
}

TEST_F(Transitions, PushDirections) {
    const struct {
        int direction;
        LRTransitionSubtype side;
    } cases[] = {{0, LRTransitionSubtype::FromTop},    {1, LRTransitionSubtype::FromLeft},
                 {2, LRTransitionSubtype::FromBottom}, {3, LRTransitionSubtype::FromRight},
                 {4, LRTransitionSubtype::None},       {-1, LRTransitionSubtype::None}};
    for (const auto& c : cases) {
        router->pushAnimationWithView(view, c.direction, 0.25);
        const auto* r = LRTransitions::shared().find(*view, "pushAnimation");
        ASSERT_TRUE(r) << c.direction;
        EXPECT_EQ(r->type, LRTransitionType::Push);
        EXPECT_EQ(r->subtype, c.side) << c.direction;
        EXPECT_TRUE(r->fillModeForwards);
    }
    // One per key: each push replaced the one before.
    EXPECT_EQ(LRTransitions::shared().running().size(), 1u);
    router->removePushAnimationsWithView(view);
    EXPECT_FALSE(LRTransitions::shared().find(*view, "pushAnimation"));
    router->pushAnimationWithView(nullptr, 0, 1);  // nothing for no view
    EXPECT_TRUE(LRTransitions::shared().running().empty());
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
