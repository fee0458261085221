/*
 * Drives controls and buttons directly with made-up touches, without an app or a window, and
 * checks which events come out. Recorder registers one action per event under a target object and
 * keeps the events in the order they fire; the target's lifetime decides whether they fire at all.
 * The tracking cases vary where the touch ends, and the later tests cover removal, cancelling and
 * an action that frees its own control. The button tests then check how a title is chosen for a
 * state and how picture and title are laid out.
 */
#include <gtest/gtest.h>

#include "TouchHelpers.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"

using namespace ui;

namespace {

// Collects the events a control sends. The actions hold a plain pointer to this object, so it has
// to stay in place for as long as the control may still send events.
struct Recorder {
    std::vector<unsigned> events;
    // Adds a separate action for each event, each with its own copy of e, because the action isn't
    // told which event called it.
    void attach(Control& c, const std::shared_ptr<void>& target) {
        for (unsigned e : {ControlEventTouchDown, ControlEventTouchUpInside,
                           ControlEventTouchUpOutside, ControlEventTouchCancel})
            c.addTarget(
                target, [this, e](Control&, const Event*) { events.push_back(e); }, e);
    }
};

}  // namespace

struct TrackCase {
    const char* name;
    // Where the finger moves to and lifts; the control covers x 0 to 100 and y 0 to 40.
    Point end;
    unsigned lastEvent;
};

class ControlTracking : public ::testing::TestWithParam<TrackCase> {};

// Presses inside the control, drags to the row's end point and lifts there. The end point alone
// decides between an inside and an outside event.
TEST_P(ControlTracking, EndsInsideOrOutside) {
    auto c = std::make_shared<Control>(Rect{0, 0, 100, 40});
    // Any shared object will do as a target; only its address and lifetime matter here.
    auto target = std::make_shared<int>(0);
    Recorder r;
    r.attach(*c, target);
    c->touchesBegan(uitest::touchAt(*c, {10, 10}, TouchPhase::Began), nullptr);
    EXPECT_TRUE(c->isHighlighted());
    EXPECT_TRUE(c->isTracking());
    c->touchesMoved(uitest::touchAt(*c, GetParam().end, TouchPhase::Moved), nullptr);
    c->touchesEnded(uitest::touchAt(*c, GetParam().end, TouchPhase::Ended), nullptr);
    EXPECT_FALSE(c->isHighlighted());
    // Exactly one press and one release. The move leaves no entry because Recorder doesn't
    // register for drag events.
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0], ControlEventTouchDown);
    EXPECT_EQ(r.events[1], GetParam().lastEvent);
}

// The right edge is at x 100, so "nearby" ends 50 points beyond it and still counts as inside,
// while "farAway" ends 200 points beyond it and doesn't.
INSTANTIATE_TEST_SUITE_P(
    Ends, ControlTracking,
    ::testing::Values(TrackCase{"inside", {50, 20}, ControlEventTouchUpInside},
                      // Within the tracking slop still counts as inside.
                      TrackCase{"nearby", {150, 20}, ControlEventTouchUpInside},
                      TrackCase{"farAway", {300, 20}, ControlEventTouchUpOutside}),
    [](const auto& info) { return std::string(info.param.name); });

// An action with a target lives only as long as the target does, while one added with addAction
// has no such tie and keeps firing until the control is disabled.
TEST(Control, GoneTargetsGetNothingAndDisabledControlsDoNotTrack) {
    auto c = std::make_shared<Control>(Rect{0, 0, 100, 40});
    Recorder r;
    auto target = std::make_shared<int>(0);
    r.attach(*c, target);
    int untargeted = 0;
    c->addAction([&](Control&, const Event*) { ++untargeted; }, ControlEventTouchUpInside);
    // The control must not have kept the target alive: from here on Recorder's actions are
    // skipped.
    target.reset();
    uitest::tap(*c, {5, 5}, {5, 5});
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(untargeted, 1);
    c->setEnabled(false);
    uitest::tap(*c, {5, 5}, {5, 5});
    // Still 1: the disabled control ignored the second tap.
    EXPECT_EQ(untargeted, 1);
    EXPECT_EQ(c->state(), unsigned(ControlStateDisabled));
}

// Removing a target for one event leaves its other events registered, so the press goes unrecorded
// and the cancel is still heard.
TEST(Control, RemoveTargetAndCancel) {
    auto c = std::make_shared<Control>(Rect{0, 0, 100, 40});
    auto target = std::make_shared<int>(0);
    Recorder r;
    r.attach(*c, target);
    c->removeTarget(target.get(), ControlEventTouchDown);
    c->touchesBegan(uitest::touchAt(*c, {5, 5}, TouchPhase::Began), nullptr);
    c->touchesCancelled(uitest::touchAt(*c, {5, 5}, TouchPhase::Cancelled), nullptr);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0], ControlEventTouchCancel);
    EXPECT_FALSE(c->isHighlighted());
}

// The first action drops the last reference to the control while the control is still going
// through its actions. The control and its list have to survive until the second action has run.
TEST(Control, AnActionMayReleaseTheControl) {
    auto holder =
        std::make_shared<std::shared_ptr<Control>>(std::make_shared<Control>(Rect{0, 0, 10, 10}));
    // A plain pointer, so that the test itself adds no reference that would keep the control
    // alive. It must not be used after the send below.
    Control* raw = holder->get();
    int after = 0;
    raw->addAction([holder](Control&, const Event*) { holder->reset(); }, ControlEventValueChanged);
    raw->addAction([&](Control&, const Event*) { ++after; }, ControlEventValueChanged);
    raw->sendActionsForControlEvents(ControlEventValueChanged);
    EXPECT_EQ(after, 1);
}

struct StateCase {
    const char* name;
    bool highlighted, selected, enabled;
    const char* title;
};

class ButtonStates : public ::testing::TestWithParam<StateCase> {};

// Sets titles for three states, puts the button into the row's state and checks both the title it
// reports and the text its label shows.
TEST_P(ButtonStates, FallBackToNormal) {
    auto b = std::make_shared<Button>(Rect{0, 0, 100, 40});
    b->setTitle(std::string("normal"), ControlStateNormal);
    b->setTitle(std::string("selected"), ControlStateSelected);
    b->setTitle(std::string("pressed"), ControlStateHighlighted);
    const StateCase& c = GetParam();
    b->setHighlighted(c.highlighted);
    b->setSelected(c.selected);
    b->setEnabled(c.enabled);
    EXPECT_EQ(b->currentTitle().value_or("-"), c.title);
    EXPECT_EQ(b->titleLabel()->text(), c.title);
}

// Two rows rest on the fallback. Selected and highlighted together have no title of their own and
// show "selected", not "pressed"; disabled has none either and shows "normal".
INSTANTIATE_TEST_SUITE_P(States, ButtonStates,
                         ::testing::Values(StateCase{"normal", false, false, true, "normal"},
                                           StateCase{"highlighted", true, false, true, "pressed"},
                                           StateCase{"selected", false, true, true, "selected"},
                                           StateCase{"selectedHighlighted", true, true, true,
                                                     "selected"},
                                           StateCase{"disabled", false, false, false, "normal"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Picture and title are centred as one group, and title insets then move the title alone.
TEST(Button, LaysOutPictureAndTitleWithInsets) {
    auto b = std::make_shared<Button>(Rect{0, 0, 200, 40});
    b->setImage(gfx::Image::create(20, 20), ControlStateNormal);
    b->setTitle(std::string("Go"), ControlStateNormal);
    b->layoutIfNeeded();
    Rect image = b->imageView()->frame(), title = b->titleLabel()->frame();
    // A 20 point picture in a 40 point button leaves (40 - 20) / 2 = 10 above it.
    EXPECT_EQ(image.y(), 10);
    EXPECT_DOUBLE_EQ(image.maxX(), title.x());
    EXPECT_NEAR(image.x() + (title.maxX() - image.x()) / 2, 100, 1e-9);  // centred together
    // The order is top, left, bottom, right. The equal 10s at top and bottom cancel out, so only
    // the 15 on the left against the 5 on the right moves the title.
    b->setTitleEdgeInsets({10, 15, 10, 5});
    b->layoutIfNeeded();
    // Centred in the rectangle less the insets: half of 15 - 5.
    EXPECT_DOUBLE_EQ(b->titleLabel()->frame().x(), title.x() + 5);
    EXPECT_DOUBLE_EQ(b->titleLabel()->frame().y(), title.y());
}
