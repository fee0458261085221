// Touch delivery through the window and recogniser arbitration, on the
// headless app's manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/GestureRecognizer.h"

namespace {

using ui::GestureRecognizer;
using ui::GestureRecognizerState;

// Plays scripted touches on a headless app and compares what views and gesture recognisers report
// with an expected sequence. Recording views and the targets attached by make() append strings
// such as "view.began" or "tap:ended" to one shared log, which a test joins with spaces and
// compares whole, so order and count are checked together. The log outlives a single test, so a
// test that reads it clears it first. Other tests check responder text input and a subview added
// during construction without using the log.
std::vector<std::string> events;

class GestureRecorder : public ui::View {
  public:
    GestureRecorder(const ui::Rect& f, std::string name) : View(f), name_(std::move(name)) {}
    void touchesBegan(const ui::TouchSet&, const ui::Event*) override {
        events.push_back(name_ + ".began");
    }
    void touchesMoved(const ui::TouchSet&, const ui::Event*) override {
        // A run of moves leaves one entry, so the expected text does not depend on how many steps
        // a drag is split into. A move that follows a different entry is logged again.
        if (events.empty() || events.back() != name_ + ".moved") events.push_back(name_ + ".moved");
    }
    void touchesEnded(const ui::TouchSet&, const ui::Event*) override {
        events.push_back(name_ + ".ended");
    }
    void touchesCancelled(const ui::TouchSet&, const ui::Event*) override {
        events.push_back(name_ + ".cancelled");
    }

  private:
    std::string name_;
};

// Passes touches on to the next responder (the default).
class PassThrough : public ui::View {
  public:
    using View::View;
};

// Delegate with switchable answers. By default it lets a recogniser begin and receive touches, and
// refuses simultaneous recognition.
class Delegate : public ui::GestureRecognizerDelegate {
  public:
    bool begin = true;
    bool receive = true;
    bool simultaneous = false;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return begin; }
    bool gestureRecognizer(GestureRecognizer&, const ui::Touch&) override { return receive; }
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer&,
                                                            GestureRecognizer&) override {
        return simultaneous;
    }
};

// Builds a recogniser whose target logs its state under the given name. The lambda copies the
// name, because it runs long after the argument is gone.
template <class G>
std::shared_ptr<G> make(const std::string& name) {
    auto g = std::make_shared<G>();
    g->addTarget([name](GestureRecognizer& r) {
        std::string e = name + ":" + ui::gestureStateName(r.state());
        // Repeated reports of one state collapse, so several pan updates in a row read as a single
        // "pan:changed".
        if (events.empty() || events.back() != e) events.push_back(e);
    });
    return g;
}

enum class Script { Tap, HoldTap, Drag, Wobble, HoldThenDrag };

// One arena row. The rows are filled by position, so the field order must match them: first which
// recognisers exist, then the tap's cancelling flag, then the delegate answers, the script and the
// log it should give.
struct ArenaCase {
    const char* name;
    bool tap, pan, longPress, parentTap;
    bool tapCancelsTouches;
    // The first two answers reach only the child's tap recogniser, while simultaneous goes to both
    // delegates. The parent's tap has no delegate.
    bool tapMayBegin, tapReceives, simultaneous;
    Script script;
    const char* expected;
};

class ArenaTest : public ::testing::TestWithParam<ArenaCase> {};

TEST_P(ArenaTest, DeliversInOrder) {
    const ArenaCase& c = GetParam();
    events.clear();
    testkit::HeadlessApp app;
    auto parent = std::make_shared<GestureRecorder>(ui::Rect{0, 0, 600, 600}, "parent");
    // The child covers 100 to 400 on both axes, so every point used by the scripts stays inside
    // it.
    auto child = std::make_shared<GestureRecorder>(ui::Rect{100, 100, 300, 300}, "view");
    parent->addSubview(child);
    app.show(parent);
    auto d = std::make_shared<Delegate>();
    d->begin = c.tapMayBegin;
    d->receive = c.tapReceives;
    d->simultaneous = c.simultaneous;
    // Pan and long press share this second delegate, so a row that makes the tap refuse leaves
    // them unaffected.
    auto plain = std::make_shared<Delegate>();
    plain->simultaneous = c.simultaneous;
    if (c.tap) {
        auto t = make<ui::TapGestureRecognizer>("tap");
        t->setCancelsTouchesInView(c.tapCancelsTouches);
        t->setDelegate(d);
        child->addGestureRecognizer(t);
    }
    if (c.pan) {
        auto p = make<ui::PanGestureRecognizer>("pan");
        p->setDelegate(plain);
        child->addGestureRecognizer(p);
    }
    if (c.longPress) {
        auto l = make<ui::LongPressGestureRecognizer>("press");
        l->setDelegate(plain);
        child->addGestureRecognizer(l);
    }
    if (c.parentTap) parent->addGestureRecognizer(make<ui::TapGestureRecognizer>("parentTap"));
    switch (c.script) {
        case Script::Tap:
            app.tap({200, 200}, 0.1);
            break;
        case Script::HoldTap:
            // Differs from Tap only in the time, 0.6 against 0.1. With tap and long press both
            // attached, the rows expect the press to win here and the tap to win there.
            app.tap({200, 200}, 0.6);
            break;
        case Script::Drag:
            app.drag({200, 200}, {260, 200}, 0.2, 4);
            break;
        case Script::Wobble:
            // Moves 15 points in all. The row using it expects that to be enough to make the tap
            // fail, leaving the view its whole touch.
            app.drag({200, 200}, {215, 200}, 0.1, 3);
            break;
        case Script::HoldThenDrag:
            app.touchDown({200, 200});
            // The clock is manual, so the hold has to be advanced by hand while the finger is
            // down. It comes before the move so that the press has begun by the time the pan sees
            // movement.
            app.advance(0.6);
            app.touchMove({240, 200});
            app.touchUp({240, 200});
            break;
    }
    std::string got;
    for (const std::string& e : events) got += (got.empty() ? "" : " ") + e;
    EXPECT_EQ(got, c.expected);
    // Whether the view's touch ended or was cancelled, the window must not keep it as down.
    EXPECT_FALSE(app.window()->isTouchDown());
}

// Some rows form pairs that differ in one flag. TapCancelsView and TapLeavesView change only the
// cancelling flag: with it the view gets "cancelled" before "tap:ended", without it the view still
// gets "ended", after the tap. PressThenPanTogether and PressBlocksPan change only simultaneous,
// and without it no pan entry appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArenaTest,
    ::testing::Values(
        ArenaCase{"NoRecogniser", false, false, false, false, true, true, true, false, Script::Tap,
                  "view.began view.ended"},
        ArenaCase{"TapCancelsView", true, false, false, false, true, true, true, false, Script::Tap,
                  "view.began view.cancelled tap:ended"},
        ArenaCase{"TapLeavesView", true, false, false, false, false, true, true, false, Script::Tap,
                  "view.began tap:ended view.ended"},
        ArenaCase{"TapFailsOnMovement", true, false, false, false, true, true, true, false,
                  Script::Wobble, "view.began view.moved view.ended"},
        ArenaCase{"PanBeatsTap", true, true, false, false, true, true, true, false, Script::Drag,
                  "view.began view.cancelled pan:began pan:changed pan:ended"},
        ArenaCase{"LongPressBeatsTap", true, false, true, false, true, true, true, false,
                  Script::HoldTap, "view.began view.cancelled press:began press:ended"},
        ArenaCase{"TapBeatsLongPress", true, false, true, false, true, true, true, false,
                  Script::Tap, "view.began view.cancelled tap:ended"},
        ArenaCase{"DelegateRefusesBegin", true, false, false, false, true, false, true, false,
                  Script::Tap, "view.began view.ended"},
        ArenaCase{"DelegateRefusesTouch", true, false, false, false, true, true, false, false,
                  Script::Tap, "view.began view.ended"},
        ArenaCase{"PressThenPanTogether", false, true, true, false, true, true, true, true,
                  Script::HoldThenDrag,
                  "view.began view.cancelled press:began pan:began press:changed pan:ended "
                  "press:ended"},
        ArenaCase{"PressBlocksPan", false, true, true, false, true, true, true, false,
                  Script::HoldThenDrag,
                  "view.began view.cancelled press:began press:changed "
                  "press:ended"},
        ArenaCase{"ChildTapBeatsParentTap", true, false, false, true, true, true, true, false,
                  Script::Tap, "view.began view.cancelled tap:ended"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TouchDelivery, HitViewKeepsTheTouchAndUnhandledPhasesClimbTheChain) {
    events.clear();
    testkit::HeadlessApp app;
    auto parent = std::make_shared<GestureRecorder>(ui::Rect{0, 0, 600, 600}, "parent");
    auto child = std::make_shared<PassThrough>(ui::Rect{100, 100, 100, 100});
    // Lies over the whole child, so it covers the touched point. Being hidden it must not be hit,
    // and any entry from it would break the expected log.
    auto hidden = std::make_shared<GestureRecorder>(ui::Rect{0, 0, 100, 100}, "hidden");
    hidden->setHidden(true);
    child->addSubview(hidden);
    parent->addSubview(child);
    app.show(parent);
    // Ends far outside the child: still delivered to it, and from it upwards.
    app.drag({150, 150}, {500, 500}, 0.1, 2);
    std::string got;
    for (const std::string& e : events) got += (got.empty() ? "" : " ") + e;
    EXPECT_EQ(got, "parent.began parent.moved parent.ended");
}

TEST(TouchDelivery, TypedTextGoesToTheFirstResponder) {
    testkit::HeadlessApp app;
    class Field : public ui::View {
      public:
        using View::View;
        std::string text;
        // Needed for becomeFirstResponder() to succeed, since a plain View refuses, as the last
        // check shows.
        bool canBecomeFirstResponder() const override { return true; }
        void insertText(const std::string& t) override { text += t; }
    };
    auto a = std::make_shared<Field>(ui::Rect{0, 0, 10, 10});
    auto b = std::make_shared<Field>(ui::Rect{0, 20, 10, 10});
    app.show(a);
    app.show(b);
    // Nobody is first responder yet, so this text must reach neither field. The later comparison
    // of b with only the second text proves it.
    app.typeText("lost");
    ASSERT_TRUE(b->becomeFirstResponder());
    app.typeText("你好");
    EXPECT_TRUE(b->isFirstResponder());
    EXPECT_EQ(a->text, "");
    EXPECT_EQ(b->text, "你好");
    EXPECT_FALSE(std::make_shared<ui::View>()->becomeFirstResponder());
}

}  // namespace

namespace {

// A view that adds its subview while it is being made.
class MadeWithChild : public ui::View {
  public:
    // No shared_ptr owns the object while its constructor runs, so the parent link is made before
    // an owning pointer to the parent exists. The test then checks that superview() still finds
    // the parent.
    explicit MadeWithChild(const ui::Rect& frame) : ui::View(frame) {
        // Fills the parent from its origin, so a tap anywhere in the parent lands on the child.
        child = std::make_shared<ui::View>(ui::Rect{0, 0, frame.width(), frame.height()});
        addSubview(child);
    }
    std::shared_ptr<ui::View> child;
};

}  // namespace

TEST(TouchDelivery, RecognisersAboveASubviewAddedInAConstructorSeeItsTouches) {
    testkit::HeadlessApp app;
    auto parent = std::make_shared<MadeWithChild>(ui::Rect{0, 0, 200, 200});
    EXPECT_EQ(parent->child->superview(), parent);
    int taps = 0;
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // Counts every call of the target, so the final check also demands that one tap reports
    // exactly once.
    tap->addTarget([&taps](ui::GestureRecognizer&) { ++taps; });
    parent->addGestureRecognizer(tap);
    app.show(parent);
    app.tap({100, 100});
    EXPECT_EQ(taps, 1);
}
