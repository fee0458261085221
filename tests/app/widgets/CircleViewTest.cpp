/*
 * Drives the ring of cells in DRNCircleView through a headless application and checks where its
 * cells rest, how they move and what its delegate hears. A data source supplies the cells and a
 * recording delegate keeps the calls; the fixture joins both to a ring, reloads it and reads
 * centres and scales back by cell index. Tests then tap, drag or start animations and compare the
 * result with the resting places, or with the animation log, which is cleared just before the
 * action under test. The angle and step functions are static and are checked without a ring. The
 * last part follows arc animations over time, where flags on the ring and static counters decide
 * when it comes to rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/widgets/DRNCircleView.h"
#include "platform/foundation/Log.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Tolerance for values worked out in floating point; resting centres and scales are compared
// exactly.
constexpr double kNear = 1e-9;

// Cells of the room's tile size around the room's centre.
class RingSource : public DRNCircleViewDataSource {
  public:
    int count = 3;
    // Clearing giveCount or giveCells makes that method answer nullopt, as a source lacking the
    // method would. nullCell differs: the method answers, but with a null pointer.
    bool giveCount = true, giveCells = true, nullCell = false;
    // Left empty, the ring falls back to its own side scale, 0.4 in the cases below.
    std::optional<double> sideScale;
    std::vector<std::shared_ptr<DRNCircleViewCell>> made;
    std::optional<int> numberOfCellInCircleView(DRNCircleView&) override {
        return giveCount ? std::optional(count) : std::nullopt;
    }
    std::optional<ui::Point> centerOfCircleView(DRNCircleView&) override {
        // The x is 510, not 512, the middle of the 1024 wide ring, so expected positions count
        // from 510: the side cells rest 375 away, at 135 and 885.
        return ui::Point{510, 220};
    }
    std::optional<std::shared_ptr<DRNCircleViewCell>> circleView(DRNCircleView&,
                                                                 int index) override {
        if (!giveCells) return std::nullopt;
        // Index 0 still gets a real cell, so this case shows that one null cell leaves the whole
        // ring empty, not just a gap.
        if (nullCell && index == 1) return std::shared_ptr<DRNCircleViewCell>();
        auto cell = std::make_shared<DRNCircleViewCell>(ui::Rect{0, 0, 500, 410});
        cell->setBackgroundColor(gfx::Color::grayColor());
        made.push_back(cell);
        return cell;
    }
    std::optional<double> scaleOfCircleViewCell(DRNCircleView&) override { return sideScale; }
};

// Keeps the calls as text in the order they came, so a test can compare the whole sequence and
// notice an extra call.
class RecordingDelegate : public DRNCircleViewDelegate {
  public:
    std::vector<std::string> calls;
    void touchEndCircleViewCell(DRNCircleViewCell&, int index) override {
        calls.push_back("touchEnd " + std::to_string(index));
    }
    void dragBeginCircleViewCell(DRNCircleViewCell&, int index) override {
        calls.push_back("dragBegin " + std::to_string(index));
    }
    void dragEndCircleViewCell(DRNCircleViewCell&, int index) override {
        calls.push_back("dragEnd " + std::to_string(index));
    }
};

class CircleTest : public ::testing::Test {
  protected:
    // Shows a ring of the given count with source and delegate set before the reload. A negative
    // selection keeps the one the ring starts with; otherwise the index is set first and the cells
    // are then placed for it.
    void build(int count, int selected = -1) {
        source->count = count;
        ring = std::make_shared<DRNCircleView>(ui::Rect{0, 0, 1024, 440});
        ring->setCircle_view_data_source(source);
        ring->setCircle_view_delegate(delegate);
        app.show(ring);
        ring->reloadData();
        if (selected >= 0) {
            ring->setSelectedIndex(selected);
            ring->updateCellPointWithSelectedIndex();
        }
        app.render();
    }
    double x(int i) { return ring->circleViewWithIndex(i)->center().x; }
    // The transform's a entry equals the scale as long as the cell is not rotated.
    double shownScale(int i) { return ring->circleViewWithIndex(i)->transform().a; }
    // In index order, which need not be the order of the subviews, since a selected cell moves to
    // the front.
    std::vector<double> xs() {
        std::vector<double> out;
        for (size_t i = 0; i < ring->circle_cell_array().size(); ++i) out.push_back(x(int(i)));
        return out;
    }
    std::vector<double> scales() {
        std::vector<double> out;
        for (size_t i = 0; i < ring->circle_cell_array().size(); ++i)
            out.push_back(shownScale(int(i)));
        return out;
    }

    testkit::HeadlessApp app;
    std::shared_ptr<RingSource> source = std::make_shared<RingSource>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<DRNCircleView> ring;
};

// ---- resting places

struct PlaceCase {
    const char* name;
    int count;
    int selected;  // -1: as created (1)
    std::optional<double> sideScale;
    // Expected centres and scales are listed by cell index, not from left to right.
    std::vector<double> xs;
    std::vector<double> scales;
};

class CirclePlaces : public CircleTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(CirclePlaces, PutTheSelectedCellInTheMiddleAndItsNeighboursBeside) {
    const PlaceCase& c = GetParam();
    // Set before build(), because the reload there places the cells and needs the scale.
    source->sideScale = c.sideScale;
    build(c.count, c.selected);
    EXPECT_EQ(xs(), c.xs);
    EXPECT_EQ(scales(), c.scales);
    for (size_t i = 0; i < c.xs.size(); ++i) {
        auto cell = ring->circleViewWithIndex(int(i));
        EXPECT_EQ(cell->tag(), 1000 + int(i));
        EXPECT_EQ(cell->center().y, 220);
        // The frame is the cell's box after scaling, so a side cell 500 wide shows as 200 at scale
        // 0.4.
        EXPECT_EQ(cell->frame().width(), 500 * c.scales[i]);
    }
}

// With three cells the next index rests on the right and the previous one on the left, wrapping
// round: with 0 selected, cell 1 is at 510 + 375 = 885 and cell 2 at 510 - 375 = 135. A selection
// outside the ring, or a ring of four, leaves the cells stacked in the middle at full scale.
INSTANTIATE_TEST_SUITE_P(
    Cases, CirclePlaces,
    ::testing::Values(PlaceCase{"ThreeSelected1", 3, -1, {}, {135, 510, 885}, {0.4, 1, 0.4}},
                      PlaceCase{"ThreeSelected0", 3, 0, {}, {510, 885, 135}, {1, 0.4, 0.4}},
                      PlaceCase{"ThreeSelected2", 3, 2, {}, {885, 135, 510}, {0.4, 0.4, 1}},
                      PlaceCase{"ThreeSelectedOutside", 3, 5, {}, {510, 510, 510}, {1, 1, 1}},
                      PlaceCase{"ThreeOwnSideScale", 3, -1, 0.5, {135, 510, 885}, {0.5, 1, 0.5}},
                      // The unselected one of two rests to the right.
                      PlaceCase{"TwoSelected1", 2, -1, {}, {885, 510}, {0.4, 1}},
                      PlaceCase{"TwoSelected0", 2, 0, {}, {510, 885}, {1, 0.4}},
                      PlaceCase{"One", 1, -1, {}, {510}, {1}},
                      PlaceCase{"Four", 4, -1, {}, {510, 510, 510, 510}, {1, 1, 1, 1}},
                      PlaceCase{"FourSelected3", 4, 3, {}, {510, 510, 510, 510}, {1, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- taps

TEST_F(CircleTest, ATapOnASideCellSelectsItAndTheCellsGlideInAThirdOfASecond) {
    build(3);
    // Drops what build() may have logged, so the records below belong to the tap.
    ui::AnimationLog::shared().clear();
    app.tap({885, 220});
    EXPECT_EQ(ring->selectedIndex(), 2);
    EXPECT_EQ(xs(), (std::vector<double>{885, 135, 510}));
    EXPECT_EQ(scales(), (std::vector<double>{0.4, 0.4, 1}));
    // The last subview is drawn on top, so the newly selected cell covers its neighbours.
    EXPECT_EQ(ring->subviews().back(), ring->circleViewWithIndex(2));
    int glides = 0;
    for (const ui::AnimationRecord& r : ui::AnimationLog::shared().records()) {
        // Animations of other properties, such as the scale, are passed over. The three glides are
        // 135 to 885, 510 to 135 and 885 to 510.
        if (r.key != "position") continue;
        ++glides;
        EXPECT_DOUBLE_EQ(r.duration, 0.3);
        EXPECT_FALSE(r.autoreverses);
    }
    EXPECT_EQ(glides, 3);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"touchEnd 2"}));
}

TEST_F(CircleTest, ATapOnTheSelectedCellMovesNothingAndStillTellsTheDelegate) {
    build(3);
    ui::AnimationLog::shared().clear();
    app.tap({510, 220});
    EXPECT_EQ(ring->selectedIndex(), 1);
    EXPECT_TRUE(ui::AnimationLog::shared().records().empty());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"touchEnd 1"}));
}

TEST_F(CircleTest, WithTwoCellsATapOnTheRightOneSendsTheOtherRight) {
    // Cell 1 is selected at first, so the cell on the right is cell 0, and the tap swaps the two.
    build(2);
    app.tap({885, 220});
    EXPECT_EQ(ring->selectedIndex(), 0);
    EXPECT_EQ(xs(), (std::vector<double>{510, 885}));
}

TEST_F(CircleTest, WithFourCellsATapSelectsTheFrontCellInPlace) {
    build(4);
    // The four cells lie on top of one another at 510, and the hit goes to the front one, which is
    // the last, cell 3.
    app.tap({510, 220});
    EXPECT_EQ(ring->selectedIndex(), 3);
    EXPECT_EQ(xs(), (std::vector<double>{510, 510, 510, 510}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"touchEnd 3"}));
}

TEST_F(CircleTest, ATouchOnAButtonInACellGoesToTheButtonAlone) {
    build(3);
    int pressed = 0;
    // The button fills the cell's top left 100 points. At scale 0.4 the 500 x 410 cell shows as
    // 200 x 164 around (885, 220), so its corner is at (785, 138) and the button's middle, 50
    // points in, lies 50 x 0.4 = 20 from that corner.
    auto button = std::make_shared<ui::Button>(ui::Rect{0, 0, 100, 100});
    button->addAction([&](ui::Control&, const ui::Event*) { ++pressed; },
                      ui::ControlEventTouchUpInside);
    ring->circleViewWithIndex(2)->addSubview(button);
    // The button's middle in the side cell, scaled by 0.4 about its centre.
    app.tap({785 + 20, 138 + 20});
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(ring->selectedIndex(), 1);
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(CircleTest, TouchesWaitWhileAnArcAnimationRuns) {
    build(3);
    // Set by hand with no arc running, which shows that the flag alone holds touches back.
    ring->is_single_tap_animation = true;
    app.tap({885, 220});
    EXPECT_EQ(ring->selectedIndex(), 1);
    EXPECT_TRUE(delegate->calls.empty());
}

// ---- drags

TEST_F(CircleTest, DraggingLeftBy200PointsShrinksTheMiddleCellBy200Over750) {
    build(3);
    app.touchDown({600, 220});
    app.touchMove({588, 220});  // the pan begins here
    // The 12 points before this only start the pan. The drag counts from 588, so this move shifts
    // the cells by 388 - 588 = -200.
    app.touchMove({388, 220});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"dragBegin 1"}));
    EXPECT_TRUE(ring->is_draging);
    EXPECT_EQ(xs(), (std::vector<double>{-65, 310, 685}));
    // While dragged, a cell's scale is 1 minus its distance from 510 over 750. Cell 0 at -65 is
    // 575 away, cell 1 at 310 is 200 away and cell 2 at 685 is 175 away.
    EXPECT_NEAR(shownScale(1), 1 - 200.0 / 750, kNear);
    EXPECT_NEAR(shownScale(0), 1 - 575.0 / 750, kNear);
    EXPECT_NEAR(shownScale(2), 1 - 175.0 / 750, kNear);
    // Half a turn about the centre: every angle moved by pi.
    EXPECT_NEAR(ring->circleViewWithIndex(0)->current_radian, kPi, 1e-6);
    // Cell 1 rests at a third of a turn, so half a turn more puts it at 5 pi / 3. The tolerance is
    // wider than kNear here.
    EXPECT_NEAR(ring->circleViewWithIndex(1)->current_radian, 2 * kPi / 3 + kPi, 1e-6);
    // Released here, the cell nearest the middle (cell 2, 175 away) is chosen.
    app.touchUp({388, 220});
    EXPECT_EQ(ring->selectedIndex(), 2);
    EXPECT_EQ(xs(), (std::vector<double>{885, 135, 510}));
    EXPECT_EQ(scales(), (std::vector<double>{0.4, 0.4, 1}));
    // The end of the drag names the cell it began on, although cell 2 is the selected one by now.
    EXPECT_EQ(delegate->calls.back(), "dragEnd 1");
}

TEST_F(CircleTest, OnceTheSelectedCellIs375PointsAwayTheRingSnaps) {
    build(3);
    app.touchDown({600, 220});
    app.touchMove({588, 220});
    app.touchMove({388, 220});
    // 175 points more: the middle cell reaches 135, 375 from the middle,
    // while the third cell is still to move; the ring snaps instead.
    app.touchMove({213, 220});
    EXPECT_EQ(ring->selectedIndex(), 2);
    EXPECT_EQ(xs(), (std::vector<double>{885, 135, 510}));
    EXPECT_EQ(scales(), (std::vector<double>{0.4, 0.4, 1}));
    // The ring has already snapped, so lifting the finger must not choose a cell again or move
    // anything.
    app.touchUp({213, 220});
    EXPECT_EQ(ring->selectedIndex(), 2);
    EXPECT_EQ(scales(), (std::vector<double>{0.4, 0.4, 1}));
}

TEST_F(CircleTest, SnappingPrefersTheLowerIndexOnEqualDistances) {
    build(3);
    ring->circleViewWithIndex(0)->setCenter({410, 220});
    ring->circleViewWithIndex(1)->setCenter({900, 220});
    ring->circleViewWithIndex(2)->setCenter({610, 220});
    // The distances from 510 are 100, 390 and 100, so cells 0 and 2 tie and the lower index wins.
    ring->reviseCirclePoint();
    EXPECT_EQ(ring->selectedIndex(), 0);
}

TEST_F(CircleTest, SnappingOneCellSelectsIt) {
    build(1);
    ring->reviseCirclePoint();
    EXPECT_EQ(ring->selectedIndex(), 0);
    EXPECT_EQ(xs(), (std::vector<double>{510}));
}

// ---- showing

TEST_F(CircleTest, WindingBringsEachCellOutOfTheMiddleAfterTheOneBefore) {
    // Built here instead of with build(), since the style has to be set before the reload that
    // plays the opening animation.
    source->count = 3;
    ring = std::make_shared<DRNCircleView>(ui::Rect{0, 0, 1024, 440});
    ring->setCircle_view_data_source(source);
    ring->show_circle_style = DRNCircleView::kShowWinding;
    app.show(ring);
    ui::AnimationLog::shared().clear();
    ring->reloadData();
    // Collected in the order of the log. The delay is the cell's index times 0.04 s, so cell 0
    // starts at 0 and cell 2 at 0.08.
    std::vector<double> delays;
    for (const ui::AnimationRecord& r : ui::AnimationLog::shared().records()) {
        ASSERT_EQ(r.key, "position");
        EXPECT_DOUBLE_EQ(r.duration, 0.25);
        EXPECT_EQ(r.from, (std::vector<double>{510, 220}));
        delays.push_back(r.delay);
    }
    // The middle cell rests where it starts: only the side cells move, the
    // third one 2 x 0.04 s after the first.
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_DOUBLE_EQ(delays[0], 0);
    EXPECT_DOUBLE_EQ(delays[1], 0.08);
    // The cells' own centres are at their resting places as soon as the reload returns; the
    // animation changes just what is shown on the way.
    EXPECT_EQ(xs(), (std::vector<double>{135, 510, 885}));
}

TEST_F(CircleTest, DiffuseMovesEveryCellOutInOneQuarterSecond) {
    source->count = 3;
    ring = std::make_shared<DRNCircleView>(ui::Rect{0, 0, 1024, 440});
    ring->setCircle_view_data_source(source);
    ring->show_circle_style = 2;
    app.show(ring);
    ui::AnimationLog::shared().clear();
    ring->reloadData();
    // Cell 1 already rests in the middle where the movement starts, so it adds no record.
    ASSERT_EQ(ui::AnimationLog::shared().records().size(), 2u);  // the side cells
    for (const ui::AnimationRecord& r : ui::AnimationLog::shared().records()) {
        EXPECT_DOUBLE_EQ(r.duration, 0.25);
        EXPECT_DOUBLE_EQ(r.delay, 0);
    }
}

// ---- a data source that falls short

struct SourceCase {
    const char* name;
    // noSource leaves the data source unset, in which case the other flags have no effect.
    bool noSource, giveCount, giveCells, nullCell;
    int count;
    // Text looked for in the captured log; an empty string asks that the log stay empty.
    const char* logged;  // "" when nothing is logged
};

class CircleSourceShort : public CircleTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(CircleSourceShort, LeavesTheRingEmptyAndSaysWhyOncePerReload) {
    const SourceCase& c = GetParam();
    source->giveCount = c.giveCount;
    source->giveCells = c.giveCells;
    source->nullCell = c.nullCell;
    platform::LogCapture log;
    source->count = c.count;
    ring = std::make_shared<DRNCircleView>(ui::Rect{0, 0, 1024, 440});
    if (!c.noSource) ring->setCircle_view_data_source(source);
    app.show(ring);
    ring->reloadData();
    // The second reload shows that the message is given again for each reload, which is why two
    // are expected below.
    ring->reloadData();
    EXPECT_TRUE(ring->circle_cell_array().empty());
    EXPECT_TRUE(ring->subviews().empty());
    if (*c.logged) {
        EXPECT_EQ(log.count(c.logged), 2u);
    } else
        EXPECT_TRUE(log.lines().empty());
}

// A missing source is reported with the same message as a missing count method. A count of 0 is a
// valid answer and logs nothing, while a null cell is named by its index and the count.
INSTANTIATE_TEST_SUITE_P(Cases, CircleSourceShort,
                         ::testing::Values(SourceCase{"NoCellMethod", false, true, false, false, 3,
                                                      "必须实现(cricleView:cellAtIndex:)的方法"},
                                           SourceCase{"NoCountMethod", false, false, true, false, 3,
                                                      "必须实现(numberOfCellInCricleView:)的方法"},
                                           SourceCase{"NoDataSource", true, true, true, false, 3,
                                                      "必须实现(numberOfCellInCricleView:)的方法"},
                                           SourceCase{"NoCells", false, true, true, false, 0, ""},
                                           SourceCase{"ANullCell", false, true, true, true, 3,
                                                      "gave no cell at index 1 of 3"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CircleTest, AReloadReplacesEveryCell) {
    build(3);
    // Holding the old cell keeps it alive after the reload, so that its superview can still be
    // asked for.
    auto first = ring->circleViewWithIndex(0);
    source->count = 2;
    ring->reloadData();
    EXPECT_EQ(ring->circle_cell_array().size(), 2u);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(ring->subviews().size(), 2u);
}

// ---- the circle's arithmetic

TEST(CircleArithmetic, AnglesScalesAndStepsOnTheRing) {
    // The result lies within one positive turn: atan2 of (-1, 0) is -pi / 2, and a full turn added
    // makes it 1.5 pi.
    EXPECT_NEAR(DRNCircleView::drnAtan2f(-1, 0), 1.5 * kPi, kNear);
    EXPECT_NEAR(DRNCircleView::drnAtan2f(1, 0), 0.5 * kPi, kNear);
    EXPECT_NEAR(DRNCircleView::getRadinaByRadian(-1), 2 * kPi - 1, kNear);
    // One turn is not enough here: -7 + 2 pi is still about -0.72, so a second is added.
    EXPECT_NEAR(DRNCircleView::getRadinaByRadian(-7), 4 * kPi - 7, kNear);
    EXPECT_NEAR(DRNCircleView::getRadinaByRadian(7), 7 - 2 * kPi, kNear);
    // Exactly one full turn stays as it is and is not folded to 0.
    EXPECT_NEAR(DRNCircleView::getRadinaByRadian(2 * kPi), 2 * kPi, kNear);
    EXPECT_NEAR(DRNCircleView::getAnimationRadianByRadian(0), 2.5 * kPi, kNear);
    EXPECT_NEAR(DRNCircleView::getAnimationRadianByRadian(3 * kPi), 0.5 * kPi, kNear);
    // A quarter turn lands to the right of the centre at 100 + 50 = 150, so this angle is measured
    // from the vertical, unlike the path angles that alongArc takes.
    ui::Point p = DRNCircleView::getPointByRadian(kPi / 2, {100, 100}, 50);
    EXPECT_NEAR(p.x, 150, kNear);
    EXPECT_NEAR(p.y, 100, kNear);
    // Halfway between front and back the scale is the mean of 1 and 0.4, that is 0.7, and it is
    // the same on both sides. With a side scale of 1 the angle makes no difference.
    EXPECT_NEAR(DRNCircleView::getScaleByRadina(kPi / 2, 0.4, 0), 0.7, kNear);
    EXPECT_NEAR(DRNCircleView::getScaleByRadina(1.5 * kPi, 0.4, 0), 0.7, kNear);
    EXPECT_EQ(DRNCircleView::getScaleByRadina(2, 1, 0), 1);
}

struct StepCase {
    int from, to, count;
    // True when the short way runs towards higher indices, wrapping from the last cell to 0.
    bool direction;
    int steps;
};

class CircleSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(CircleSteps, GoTheShortWayRound) {
    const StepCase& c = GetParam();
    EXPECT_EQ(DRNCircleView::oldIndex(c.from, c.to, c.count), c.direction);
    EXPECT_EQ(DRNCircleView::getNumberOldIndex(c.from, c.to, c.count), c.steps);
}

// From 0 to 2 of 3 is two steps up or one step down, so the answer is down by 1. With four cells,
// 0 and 2 are two steps apart either way, and the tie goes up.
INSTANTIATE_TEST_SUITE_P(Cases, CircleSteps,
                         ::testing::Values(StepCase{0, 1, 3, true, 1}, StepCase{0, 2, 3, false, 1},
                                           StepCase{2, 0, 3, true, 1}, StepCase{1, 0, 3, false, 1},
                                           StepCase{0, 2, 4, true, 2}, StepCase{3, 0, 4, true, 1},
                                           StepCase{2, 0, 4, true, 2}, StepCase{1, 0, 4, false, 1}),
                         [](const auto& info) {
                             return "From" + std::to_string(info.param.from) + "To" +
                                    std::to_string(info.param.to) + "Of" +
                                    std::to_string(info.param.count);
                         });

// ---- the arc

// Where the arc's path puts a cell at a distance s along it, worked out from
// its pieces: the straight line from where the cell stands to the arc's
// start, then the arc around the centre (510, 220) of radius 100 from angle
// a0 by sweep (angles as the path takes them: x = cx + r cos a).
ui::Point alongArc(ui::Point from, double a0, double sweep, double s) {
    const ui::Point c{510, 220};
    const double r = 100;
    const ui::Point start{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    const double line = std::hypot(start.x - from.x, start.y - from.y);
    if (s <= line)
        return {from.x + (start.x - from.x) * s / line, from.y + (start.y - from.y) * s / line};
    // Distance over radius gives the angle covered: 50 points past the start of the arc are 50 /
    // 100 = 0.5 radians, taken in the direction of the sweep.
    const double a = a0 + (sweep < 0 ? -1 : 1) * (s - line) / r;
    return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

struct ArcCase {
    const char* name;
    bool clockwise;  // the call's flag
    double sweep;    // the arc's sweep from cell 0's angle to cell 1's
};

class Arc : public CircleTest, public ::testing::WithParamInterface<ArcCase> {};

// Cell 0 (at 135, scale 0.4) goes round to cell 1's angle and scale: along
// the path at an even pace by its length (the key frames paced, in their
// own default 0.25 s), its scale evenly from 0.4 to 1, the end held until
// the group's 0.3 s are over; then the completion puts every cell at its
// resting place (the ring turned by current_index, here 0).
TEST_P(Arc, ACellFollowsTheArcAndTheCompletionPutsTheRingBack) {
    build(3);
    const ArcCase c = GetParam();
    // Read before the animation starts, because it is the point where the path's straight piece
    // begins.
    ui::Point from = ring->circleViewWithIndex(0)->center();
    ASSERT_EQ(from.x, 135);
    const double a0 = 2.5 * kPi;  // cell 0's angle (0) as the arc takes it
    EXPECT_NEAR(ring->circleViewWithIndex(0)->animation_radian, a0, kNear);
    // For these two cells the arc's angle is 5 pi / 2 minus the ring's angle: cell 1 at 2 pi / 3
    // gives 11 pi / 6.
    EXPECT_NEAR(ring->circleViewWithIndex(1)->animation_radian, 11 * kPi / 6, kNear);
    // At 5 pi / 2 the arc starts straight below the centre, at (510, 320), so the line from (135,
    // 220) is hypot(375, 100), about 388.1 long.
    const double line = std::hypot(510 - 135.0, 320 - 220.0);
    // A third of a turn and two thirds add about 209.4 and 418.9, which makes paths of about 597.5
    // and 807.0 points.
    const double total = line + 100 * std::abs(c.sweep);
    // Set before the call, since this flag and not an argument marks the arc as a tap's, so that
    // it is counted among the tap animations and the flag is cleared at the end.
    ring->is_single_tap_animation = true;
    ring->animateWithDuration(0.3, 0, 0, 1, ring->circle_cell_array(), c.clockwise);
    auto cell = ring->circleViewWithIndex(0);
    ASSERT_TRUE(cell->animationForKey("anim_group_0"));
    // The counter is static, shared by all rings, so it has to be back at 0 when the test ends.
    EXPECT_EQ(DRNCircleView::runningTapAnimations(), 1);
    // At once the cell's present angle and scale are its target's.
    EXPECT_NEAR(cell->current_animation_radian, 11 * kPi / 6, kNear);
    EXPECT_NEAR(cell->current_radian, 2 * kPi / 3, kNear);
    EXPECT_DOUBLE_EQ(cell->current_scale, 1);
    double now = 0;
    for (const double t : {0.0, 0.05, 0.1, 0.125, 0.15, 0.2, 0.24, 0.25, 0.28}) {
        app.advance(t - now);
        now = t;
        // The movement is over at 0.25 s while the group lasts 0.3 s, so k stops at 1 and the 0.28
        // sample checks that the end is held. At 0.125 s k is 0.5: the scale is 0.7 and the
        // shorter path is about 298.7 points in, still on its straight piece.
        const double k = std::min(1.0, t / 0.25);
        const ui::Point want = alongArc(from, a0, c.sweep, k * total);
        // The presentation frame is what is on screen during the animation; the cell's own centre
        // does not show the path.
        const ui::Rect shown = cell->presentationFrame();
        EXPECT_NEAR(shown.midX(), want.x, 0.5) << t;
        EXPECT_NEAR(shown.midY(), want.y, 0.5) << t;
        EXPECT_NEAR(shown.width() / 500, 0.4 + 0.6 * k, 1e-3) << t;
        EXPECT_TRUE(ring->is_single_tap_animation) << t;
    }
    // This takes the clock from 0.28 to 0.31 s, just past the end of the group.
    app.advance(0.03);
    // The group has stopped: no animation is left, every cell rests.
    EXPECT_FALSE(cell->animationForKey("anim_group_0"));
    EXPECT_FALSE(ring->is_single_tap_animation);
    EXPECT_EQ(DRNCircleView::runningTapAnimations(), 0);
    EXPECT_EQ(xs(), (std::vector<double>{135, 510, 885}));
    EXPECT_EQ(scales(), (std::vector<double>{0.4, 1, 0.4}));
    EXPECT_EQ(cell->presentationFrame().midX(), 135);
}

// Going from 5 pi / 2 down to 11 pi / 6 is a sweep of -2 pi / 3. Going up instead ends one full
// turn higher at 23 pi / 6, a sweep of 4 pi / 3, and reaches the same point.
INSTANTIATE_TEST_SUITE_P(CircleView, Arc,
                         ::testing::Values(
                             // Not clockwise: the path's angles go down, by 2/3 of a turn.
                             ArcCase{"TheShortWayBack", false, -2 * kPi / 3},
                             // Clockwise: they go up, the long way round.
                             ArcCase{"TheLongWayRound", true, 4 * kPi / 3}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ArcEndCase {
    const char* name;
    bool drag;  // the drag flag set (else the tap flag)
    int currentIndex;
    std::vector<double> restingXs;  // where the cells go when the last arc ends
};

class ArcEnd : public CircleTest, public ::testing::WithParamInterface<ArcEndCase> {};

// Two arcs at once: the first one's end changes nothing, the last one's puts
// cell i at the resting place of cell (current_index + i) mod 3 and clears
// the flag that counted them (and, for a drag, is_draging); touches are
// taken again.
TEST_P(ArcEnd, TheLastArcToStopTurnsTheRing) {
    build(3);
    const ArcEndCase c = GetParam();
    // Has to be set before the last arc ends, since the completion turns the ring by it.
    ring->current_index = c.currentIndex;
    (c.drag ? ring->is_drag_animation : ring->is_single_tap_animation) = true;
    ring->is_draging = c.drag;
    // This arc runs from 0 to 0.2 s. The next one, delayed by 0.1 s, ends at 0.3 s, so the check
    // at 0.21 s falls between the two ends.
    ring->animateWithDuration(0.2, 0, 0, 1, ring->circle_cell_array(), false);
    ring->animateWithDuration(0.2, 0.1, 2, 0, ring->circle_cell_array(), false);
    EXPECT_EQ(
        c.drag ? DRNCircleView::runningDragAnimations() : DRNCircleView::runningTapAnimations(), 2);
    app.advance(0.21);
    // One has ended, one runs on: the ring waits for it.
    EXPECT_EQ(
        c.drag ? DRNCircleView::runningDragAnimations() : DRNCircleView::runningTapAnimations(), 1);
    EXPECT_TRUE(c.drag ? ring->is_drag_animation : ring->is_single_tap_animation);
    // Cell 0's own arc is over, yet its animation stays attached until the last arc stops, and so
    // the cell does not jump back early.
    EXPECT_TRUE(ring->circleViewWithIndex(0)->animationForKey("anim_group_0"));
    app.advance(0.1);
    EXPECT_FALSE(ring->is_drag_animation);
    EXPECT_FALSE(ring->is_single_tap_animation);
    EXPECT_FALSE(ring->is_draging);
    EXPECT_EQ(xs(), c.restingXs);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ring->circleViewWithIndex(i)->animationKeys().empty()) << i;
        EXPECT_EQ(ring->circleViewWithIndex(i)->presentationFrame().midX(), c.restingXs[size_t(i)]);
    }
    // Touches are taken again: a tap on cell 2 selects it.
    ring->cellTouchEnd(*ring->circleViewWithIndex(2));
    EXPECT_EQ(ring->selectedIndex(), 2);
}

// With current_index 1, cell 0 takes the place of cell 1 at 510, cell 1 that of cell 2 at 885, and
// cell 2 that of cell (1 + 2) mod 3 = 0 at 135.
INSTANTIATE_TEST_SUITE_P(CircleView, ArcEnd,
                         ::testing::Values(ArcEndCase{"TapInPlace", false, 0, {135, 510, 885}},
                                           ArcEndCase{"TapTurnedByOne", false, 1, {510, 885, 135}},
                                           ArcEndCase{"DragTurnedByTwo", true, 2, {885, 135, 510}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
