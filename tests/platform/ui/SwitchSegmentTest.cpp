// The switch and the segmented control: which touches change the value and
// send ValueChanged, and what setters do (nothing is sent).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Animation.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"

namespace {

using ui::Point;
using ui::Rect;

// Touch paths are played on a switch and on a segmented control, and the tests compare the value
// left behind and the number of ValueChanged actions sent. Each control has a table of cases whose
// test sets the state first, attaches a counting action, then plays the touches. The remaining
// tests cover the setters, the sliding knob and the geometry of the segments. The knob has two
// positions to tell apart: its frame jumps to the end at once, while the presentation frame moves
// with the clock.
struct SwitchCase {
    const char* name;
    bool on;
    bool enabled;
    std::vector<Point> path;  // touch down, moves, up (in the switch)
    bool after;
    int changes;
};

class SwitchTable : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTable, TouchesToggleOrDecideBySide) {
    const SwitchCase& c = GetParam();
    testkit::HeadlessApp app;
    auto sw = std::make_shared<ui::Switch>(Rect{100, 100, 94, 27});
    sw->setOn(c.on);
    sw->setEnabled(c.enabled);
    int changes = 0;
    // Attached after the setters have run, so the count comes from the touches alone.
    sw->addAction([&](ui::Control&, const ui::Event*) { ++changes; }, ui::ControlEventValueChanged);
    app.show(sw);
    // Paths are written relative to the switch, whose corner is at 100, 100.
    auto at = [&](Point p) { return Point{100 + p.x, 100 + p.y}; };
    app.touchDown(at(c.path.front()));
    // Plays the points between the first and the last as moves, so a path of two points is a plain
    // tap. A path needs at least one point.
    for (size_t i = 1; i + 1 < c.path.size(); ++i) app.touchMove(at(c.path[i]));
    app.touchUp(at(c.path.back()));
    app.advance(ui::Switch::kSlideSeconds);
    EXPECT_EQ(sw->isOn(), c.after);
    EXPECT_EQ(changes, c.changes);
    // The knob rests on the side of the value.
    const Rect knob = sw->knob()->frame();
    if (c.after) {
        EXPECT_EQ(knob.maxX(), ui::Switch::kWidth - ui::Switch::kKnobInset);
    } else
        EXPECT_EQ(knob.minX(), ui::Switch::kKnobInset);
}

// A tap flips the value wherever it lands. A drag goes by the side it is released on: up at 45 is
// on, up at 12 is off, and off was the old value, so nothing is sent. A release at 400 is far
// outside and leaves the value alone although it lies towards the on side.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchTable,
    ::testing::Values(
        SwitchCase{"tapTurnsOn", false, true, {{25, 15}, {25, 15}}, true, 1},
        SwitchCase{"tapTurnsOff", true, true, {{25, 15}, {25, 15}}, false, 1},
        SwitchCase{"dragToTheOnSide", false, true, {{10, 15}, {30, 15}, {45, 15}}, true, 1},
        // Dragged over and back: the side it is released on holds.
        SwitchCase{
            "dragOverAndBack", false, true, {{10, 15}, {45, 15}, {20, 15}, {12, 15}}, false, 0},
        SwitchCase{"releasedFarOutside", false, true, {{25, 15}, {400, 15}}, false, 0},
        SwitchCase{"disabledIgnoresTouches", false, false, {{25, 15}, {25, 15}}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Switch, KeepsItsOwnSizeAndSlidesOnTheClock) {
    testkit::HeadlessApp app;
    auto sw = std::make_shared<ui::Switch>(Rect{10, 10, 94, 27});
    // The size asked for, 94 by 27, gives way to the switch's own, and only the origin is kept.
    EXPECT_EQ(sw->frame(), (Rect{10, 10, ui::Switch::kWidth, ui::Switch::kHeight}));
    app.show(sw);
    int changes = 0;
    sw->addAction([&](ui::Control&, const ui::Event*) { ++changes; }, ui::ControlEventValueChanged);
    // The log is shared, so records of earlier animations must go before the search below.
    ui::AnimationLog::shared().clear();
    sw->setOn(true, true);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 0);  // a setter sends nothing
    bool slid = false;
    // The duration is compared exactly, so the slide has to use the constant itself.
    for (const auto& r : ui::AnimationLog::shared().records())
        slid |= r.key == "position" && r.duration == ui::Switch::kSlideSeconds;
    EXPECT_TRUE(slid);
    // Half way the knob is shown between the two sides; the model is at the end.
    app.advance(ui::Switch::kSlideSeconds / 2);
    const Rect shown = sw->knob()->presentationFrame();
    EXPECT_GT(shown.minX(), ui::Switch::kKnobInset + 1);
    EXPECT_LT(shown.maxX(), ui::Switch::kWidth - ui::Switch::kKnobInset - 1);
    EXPECT_EQ(sw->knob()->frame().maxX(), ui::Switch::kWidth - ui::Switch::kKnobInset);
    app.advance(ui::Switch::kSlideSeconds / 2);
    // Once the slide is over, what is shown and the model agree again.
    EXPECT_EQ(sw->knob()->presentationFrame(), sw->knob()->frame());
}

// One press and release on three equal segments over 300 points: 0 to 100, 100 to 200 and 200 to
// 300. An index of -1 stands for no selection.
struct SegmentCase {
    const char* name;
    int selected;
    bool momentary;
    int disabled;  // a disabled segment, or -1
    double downX, upX;
    int after;
    int changes;
};

class SegmentTable : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentTable, ReleaseOnASegmentChoosesIt) {
    const SegmentCase& c = GetParam();
    testkit::HeadlessApp app;
    auto s = std::make_shared<ui::SegmentedControl>(
        std::vector<std::string>{"麦序(3)", "管理(2)", "全部(12)"});
    s->setFrame({0, 100, 300, 30});
    s->setSelectedSegmentIndex(c.selected);
    s->setMomentary(c.momentary);
    if (c.disabled >= 0) s->setEnabled(false, c.disabled);
    std::vector<int> sent;
    s->addAction(
        [&](ui::Control& ctl, const ui::Event*) {
            // Reads the index while the action runs. The cast holds because the action is attached
            // to this control alone.
            sent.push_back(static_cast<ui::SegmentedControl&>(ctl).selectedSegmentIndex());
        },
        ui::ControlEventValueChanged);
    app.show(s);
    // The control spans 100 to 130 in y, so 115 is its middle.
    app.touchDown({c.downX, 115});
    app.touchMove({c.upX, 115});
    app.touchUp({c.upX, 115});
    EXPECT_EQ(s->selectedSegmentIndex(), c.after);
    EXPECT_EQ(int(sent.size()), c.changes);
}

// The segment under the release counts, not the one first touched: down at 150 and up at 250
// chooses 2. Choosing the selected segment again sends nothing, and neither does a release at 550,
// past the right edge at 300, or one on a disabled segment. A momentary control does send, but
// keeps no selection.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentTable,
    ::testing::Values(SegmentCase{"another", 1, false, -1, 250, 250, 2, 1},
                      SegmentCase{"theSelectedAgain", 1, false, -1, 150, 150, 1, 0},
                      SegmentCase{"fromNone", -1, false, -1, 50, 50, 0, 1},
                      // The finger may slide to another segment before it lifts.
                      SegmentCase{"slidToAnother", 0, false, -1, 150, 250, 2, 1},
                      SegmentCase{"slidOffTheControl", 0, false, -1, 150, 150 + 400, 0, 0},
                      SegmentCase{"disabledSegment", 0, false, 2, 250, 250, 0, 0},
                      SegmentCase{"momentaryShowsNoSelection", -1, true, -1, 150, 150, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SegmentedControl, SegmentsAndWidths) {
    ui::SegmentedControl s({"男", "女"});
    s.setFrame({0, 0, 100, 30});
    EXPECT_EQ(s.numberOfSegments(), 2);
    EXPECT_EQ(s.selectedSegmentIndex(), ui::SegmentedControl::kNoSegment);
    // Two segments share 100 points evenly, so the second starts at 50.
    EXPECT_EQ(s.segmentRect(1), (Rect{50, 0, 50, 30}));
    s.insertSegmentWithTitle("保密", 0);
    s.setSelectedSegmentIndex(1);  // 男
    // Removing a segment before the selected one moves the index from 1 to 0, so the selection
    // stays with its title.
    s.removeSegmentAtIndex(0);
    EXPECT_EQ(s.selectedSegmentIndex(), 0);  // still 男
    EXPECT_EQ(s.titleForSegmentAtIndex(0), std::string("男"));
    s.setWidth(70, 0);
    // The first segment has a fixed width of 70, and the other takes the 30 points left.
    EXPECT_EQ(s.segmentRect(1), (Rect{70, 0, 30, 30}));
    s.setSelectedSegmentIndex(5);  // out of range: none
    EXPECT_EQ(s.selectedSegmentIndex(), ui::SegmentedControl::kNoSegment);
    EXPECT_EQ(s.titleForSegmentAtIndex(9), std::nullopt);
}

}  // namespace
