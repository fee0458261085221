// The endless grid strip: tiling and reuse, recentring without a visible
// jump (also in the middle of a drag), the jumps the shorter way round, the
// snap at half a cell, marks and taps, and a strip that is not circular
// never asking for an index outside its cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/IAInfiniteGridView.h"
#include "platform/testkit/HeadlessApp.h"

namespace {

using ui::Point;
using ui::Rect;

// An anchor tile: a cell with a selected look of its own.
class AnchorTile : public ui::View, public IAInfiniteGridSelectableCell {
  public:
    // Holds the last state the grid set, so tests can read the mark without relying on alpha.
    bool selectedState = false;
    void setSelectedState(bool selected) override { selectedState = selected; }
};

// Serves as data source and delegate at once and records the calls, so that a test can compare
// what the grid asked for with what it reported.
class Cells : public IAInfiniteGridDataSource, public IAInfiniteGridDelegate {
  public:
    uint32_t count = 0;
    bool anchors = false;
    std::vector<int32_t> asked;
    // Counts cells created for want of a reusable one; if it stays the same while new indexes
    // appear, cells were reused.
    int made = 0;
    std::vector<int32_t> selected, shown;
    int scrolls = 0;
    // Runs on each scroll report, which lets a test watch the positions in the middle of an
    // animation.
    std::function<void(IAInfiniteGridView&)> onScroll;

    uint32_t numberOfInfiniteGrids(IAInfiniteGridView&) override { return count; }
    ui::ViewPtr infiniteGridView(IAInfiniteGridView& g, int32_t index) override {
        asked.push_back(index);
        // The reuse queue is tried first. A cell from it may have stood for another index, so its
        // colour is set again below in either case.
        ui::ViewPtr v = g.dequeueReusableGrid();
        if (!v) {
            ++made;
            v = anchors ? std::static_pointer_cast<ui::View>(std::make_shared<AnchorTile>())
                        : std::make_shared<ui::View>();
        }
        v->setBackgroundColor(gfx::Color::white(0.1 + 0.08 * (index % 10)));
        return v;
    }
    void didSelectGridAtIndex(IAInfiniteGridView&, int32_t index) override {
        selected.push_back(index);
    }
    void didShowGridAtIndex(IAInfiniteGridView&, int32_t index) override { shown.push_back(index); }
    void infiniteGridViewDidScroll(IAInfiniteGridView& g) override {
        ++scrolls;
        if (onScroll) onScroll(g);
    }
};

struct Strip {
    testkit::HeadlessApp app;
    std::shared_ptr<Cells> cells = std::make_shared<Cells>();
    std::shared_ptr<IAInfiniteGridView> grid;

    Strip(uint32_t count, Rect frame, ui::Size cell, bool circular = true) {
        cells->count = count;
        grid = std::make_shared<IAInfiniteGridView>(frame);
        grid->setGridSize(cell);
        grid->setCircular(circular);
        grid->setDataSource(cells);
        // The strip is fully set up before show() reloads it, so the first tiling already sees the
        // count and the cell size.
        grid->setGridDelegate(cells);
    }
    // Index 0 at offsetX (which must lie within a quarter of the content
    // of the middle, or the strip re-centres).
    void show(double offsetX) {
        app.show(grid);
        grid->reloadData();
        // A reload lays out from index 0 at the current left edge, so the offset is moved first
        // and the second reload then starts the tiling there.
        grid->setContentOffset({offsetX, 0});
        grid->reloadData();
    }
    // Index 0 wherever the strip re-centres to.
    void show() {
        app.show(grid);
        grid->reloadData();
    }
    std::vector<int> tags() const {
        std::vector<int> out;
        // Cells carry their index plus 1000 as tag, and the list runs from left to right.
        for (const auto& v : grid->visibleGrids()) out.push_back(v->tag() - 1000);
        return out;
    }
    // The cell under a point of the content (row of the cells).
    int indexAt(double x) const {
        // Cells stand at the bottom of the container, so their row starts at its height less the
        // cell height.
        const double y = grid->containerView()->bounds().height() - grid->gridSize().height;
        for (const auto& v : grid->visibleGrids())
            if (v->frame().contains({x, y})) return v->tag() - 1000;
        // Reached where no cell covers the point, as beyond the ends of a strip that is not
        // circular.
        return -1;
    }
    // Where each visible index stands in the window.
    std::map<int, double> windowX() const {
        // An index visible twice would keep just one of its places here, so this suits strips with
        // more cells than fit the window.
        std::map<int, double> out;
        for (const auto& v : grid->visibleGrids())
            out[v->tag() - 1000] = v->convertRectToView(v->bounds(), nullptr).x();
        return out;
    }
};

}  // namespace

TEST(IAInfiniteGridView, ReloadPlacesIndexZeroAtTheVisibleLeftEdge) {
    Strip s(7, {0, 0, 300, 100}, {100, 100});
    // The content is 700 wide and its middle offset (700 - 300) / 2 = 200. 250 is 50 away, within
    // the quarter of 175, so the strip stays put.
    s.show(250);
    EXPECT_EQ(s.tags(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(s.grid->visibleGrids().front()->frame(), Rect(250, 0, 100, 100));
    EXPECT_EQ(s.grid->contentSize(), (ui::Size{700, 100}));
    EXPECT_EQ(s.grid->containerView()->frame(), Rect(0, 0, 700, 100));
    EXPECT_EQ(s.grid->currentIndex(), 2);
    EXPECT_EQ(s.grid->visibleGrids()[1]->tag(), 1001);
    // After scrolling, a reload starts from 0 again at the left edge.
    s.grid->setContentOffset({330, 0});
    // Index 0 still covers 250 to 350, so it is the cell at 330, partly scrolled out; the reload
    // then moves its edge to 330.
    EXPECT_EQ(s.indexAt(330), 0);
    s.grid->reloadData();
    EXPECT_EQ(s.tags().front(), 0);
    EXPECT_EQ(s.grid->visibleGrids().front()->frame().x(), 330);
    EXPECT_TRUE(s.grid->gridReusableQueue().empty());
}

TEST(IAInfiniteGridView, ScrollingLeftWrapsRoundAndKeepsLeavingCellsForReuse) {
    Strip s(7, {0, 0, 300, 100}, {100, 100});
    s.show(250);
    // The window now covers 100 to 400. Index 6 is laid at 150 and 5 at 50, to the left of 0,
    // while 2 at 450 has left and waits for reuse.
    s.grid->setContentOffset({100, 0});
    EXPECT_EQ(s.tags(), (std::vector<int>{5, 6, 0, 1}));
    EXPECT_EQ(s.grid->gridReusableQueue().size(), 1u);
    const int made = s.cells->made;
    // The cell that left comes back for the next index asked for.
    s.grid->setContentOffset({40, 0});
    EXPECT_EQ(s.tags().front(), 4);
    EXPECT_EQ(s.cells->made, made);
    EXPECT_EQ(s.grid->viewWithIndexAndVisible(4), s.grid->visibleGrids().front());
    // An index that exists but is not on view gives null, just like one that does not exist.
    EXPECT_EQ(s.grid->viewWithIndexAndVisible(3), nullptr);
    EXPECT_EQ(s.grid->viewWithIndexAndVisible(-1), nullptr);
}

TEST(IAInfiniteGridView, StripThatIsNotCircularNeverAsksOutsideItsCells) {
    // Not circular, with room for more cells than it has on either side.
    Strip s(3, {0, 0, 300, 100}, {100, 100}, false);
    // Five cells of 60 would fit into 300, two more than the strip has, so tiling by width alone
    // would ask for indexes 3 and 4.
    s.grid->setGridSize({60, 100});
    s.show();
    // Goes beyond both ends and back, since either direction of tiling could run out of cells.
    for (double x : {-200.0, 150.0, 400.0, -90.0, 20.0}) s.grid->setContentOffset({x, 0});
    ASSERT_FALSE(s.cells->asked.empty());
    for (int32_t i : s.cells->asked) {
        EXPECT_GE(i, 0);
        EXPECT_LT(i, 3);
    }
    // The same strip made circular does wrap.
    Strip c(3, {0, 0, 300, 100}, {60, 100}, true);
    c.show();
    // Three cells of 60 cover 180 of the 300, so the indexes start over and 0 and 1 are on view
    // twice.
    EXPECT_EQ(c.tags(), (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST(IAInfiniteGridView, DataSourceWithoutAViewEndsTheTiling) {
    class Empty : public IAInfiniteGridDataSource {
        // No cell method is overridden, so the grid is promised five cells and receives none.
        // Tiling has to stop at the first one it does not get, or it would go on trying to fill
        // the width.
        uint32_t numberOfInfiniteGrids(IAInfiniteGridView&) override { return 5; }
    };
    auto ds = std::make_shared<Empty>();
    testkit::HeadlessApp app;
    auto grid = std::make_shared<IAInfiniteGridView>(Rect{0, 0, 300, 100});
    grid->setGridSize({100, 100});
    grid->setCircular(true);
    grid->setDataSource(ds);
    app.show(grid);
    grid->reloadData();
    grid->setContentOffset({120, 0});
    EXPECT_TRUE(grid->visibleGrids().empty());
    EXPECT_EQ(grid->totalGrids(), 5u);
}

TEST(IAInfiniteGridView, RecentringMovesCellsWithTheOffsetSoNothingJumps) {
    // 10 cells of 100: the middle offset is 350, re-centred beyond 250 away.
    Strip s(10, {20, 0, 300, 100}, {100, 100});
    s.show(350);
    // 550 is 200 from the middle and stays; 650 below is 300 away, beyond the limit of 250, and
    // goes back to 350.
    s.grid->setContentOffset({550, 0});
    EXPECT_EQ(s.grid->contentOffset().x, 550);
    const auto before = s.windowX();
    s.grid->setContentOffset({650, 0});
    EXPECT_EQ(s.grid->contentOffset().x, 350);
    EXPECT_EQ(s.grid->destinationPoint(), (Point{350, 0}));
    const auto after = s.windowX();
    int common = 0;
    for (const auto& [index, x] : after) {
        auto it = before.find(index);
        if (it == before.end()) continue;
        ++common;
        // The scroll from 550 to 650 is 100, so on the screen a cell may move by just that much to
        // the left, even though the offset itself jumped back by 300.
        EXPECT_EQ(x, it->second - 100) << "cell " << index;
    }
    // Makes sure that the loop compared something: indexes 2, 3, 4 are on view before and 3, 4, 5
    // after, which leaves two in common.
    EXPECT_GE(common, 2);
    // The cell at the window's left edge is the one the old offset had there.
    EXPECT_EQ(after.at(3), 20);
    EXPECT_EQ(s.indexAt(350), 3);
}

TEST(IAInfiniteGridView, RecentringInTheMiddleOfADragKeepsTheCellUnderTheFinger) {
    // 20 cells of 100 in 600: the middle is 700, re-centred beyond 500 away.
    Strip s(20, {0, 0, 600, 100}, {100, 100});
    s.show(700);
    double x = 590, previous = s.grid->contentOffset().x;
    s.app.touchDown({x, 50});
    // The touch is in window coordinates, so the offset is added to find the cell under it in the
    // content.
    const int under = s.indexAt(s.grid->contentOffset().x + x);
    ASSERT_GE(under, 0);
    bool recentred = false;
    // Eleven moves of 50 make 550, just enough to pass the limit of 500 on the way.
    for (int i = 0; i < 11; ++i) {
        s.app.advance(0.02);
        x -= 50;
        s.app.touchMove({x, 50});
        // Dragging to the left makes the offset grow, so a smaller value can only come from the
        // re-centring.
        if (s.grid->contentOffset().x < previous) recentred = true;
        previous = s.grid->contentOffset().x;
        EXPECT_EQ(s.indexAt(s.grid->contentOffset().x + x), under)
            << "step " << i << " offset " << s.grid->contentOffset().x;
    }
    EXPECT_TRUE(recentred);
    // Holding still before the release takes the speed out of the drag, so it does not end as a
    // flick.
    s.app.advance(0.2);
    s.app.touchMove({x, 50});
    s.app.touchUp({x, 50});
}

struct GridJumpCase {
    const char* name;
    uint32_t count;
    int32_t from, to;
    std::vector<int> path;  // the indices under the mark on the way
};

class GridJump : public ::testing::TestWithParam<GridJumpCase> {};

TEST_P(GridJump, GoesTheShorterWayRoundAndEndsOnTheIndex) {
    const GridJumpCase& c = GetParam();
    // The window is one cell wide, so the index under the mark is the one visible cell once the
    // strip is at rest.
    Strip s(c.count, {0, 0, 100, 100}, {100, 100});
    s.show();
    // Index 0 stands at the left edge after show(), so from whole cells bring the starting index
    // there. The strip may re-centre on the way without changing which index that is.
    s.grid->setContentOffset({s.grid->contentOffset().x + 100.0 * c.from, 0});
    ASSERT_EQ(s.indexAt(s.grid->contentOffset().x), c.from);
    std::vector<int> path{c.from};
    s.cells->onScroll = [&](IAInfiniteGridView& g) {
        const int i = s.indexAt(g.contentOffset().x);
        // Records an index when it changes, so the many scroll reports within one cell leave a
        // single entry.
        if (i >= 0 && i != path.back()) path.push_back(i);
    };
    // Placing the strip above caused scroll reports of its own, which must not count for the jump.
    s.cells->scrolls = 0;
    s.grid->jumpToIndex(c.to);
    EXPECT_EQ(s.grid->selectedIndex(), c.to);
    s.app.advance(0.4);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(s.indexAt(s.grid->contentOffset().x), c.to);
    // Whole cells: the index stands exactly under the mark.
    EXPECT_EQ(s.grid->viewWithIndexAndVisible(c.to)->frame().x(), s.grid->contentOffset().x);
    if (c.from == c.to) {
        EXPECT_EQ(s.cells->scrolls, 0);
    }
}

// From 1 to 6 of seven is 5 up or 2 down, so it goes down through 0. From 5 to 1 is 3 up or 4
// down, so it goes up through 6 and 0. In a tie, as between 0 and 3 of six, the direct way is
// taken and the strip does not go round the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridJump,
    ::testing::Values(GridJumpCase{"SevenFromOneToSixGoesTwoDownThroughZero", 7, 1, 6, {1, 0, 6}},
                      GridJumpCase{"SixFromZeroToThreeGoesThreeUp", 6, 0, 3, {0, 1, 2, 3}},
                      GridJumpCase{"SevenFromFiveToOneGoesThreeUp", 7, 5, 1, {5, 6, 0, 1}},
                      GridJumpCase{"SixFromThreeToZeroGoesThreeDown", 6, 3, 0, {3, 2, 1, 0}},
                      GridJumpCase{"ToTheCurrentIndexDoesNotMove", 7, 1, 1, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IAInfiniteGridView, JumpMeasuresFromTheMarkAndMarksTheSelectedCell) {
    // The gift-count strip: 63-wide cells, the mark at 126.
    Strip s(7, {0, 0, 330, 31.5}, {63, 31.5});
    s.grid->setPaging(true);
    s.grid->setSelectedShowX(126);
    s.grid->setIsShowSelected(true);
    s.show();
    const double start = s.grid->contentOffset().x;
    // The mark at 126 is two cell widths from the left edge, so index 2 lies under it at the
    // start, and the jump has to measure from 2 and not from the leftmost cell.
    ASSERT_EQ(s.indexAt(start + 126), 2);
    s.grid->jumpToIndex(0);
    // Here the destination is the place of the target cell: index 0 was laid at the left edge, so
    // it equals start, without the 126 of the mark.
    EXPECT_EQ(s.grid->destinationPoint().x, start);
    s.app.advance(0.4);
    EXPECT_EQ(s.indexAt(s.grid->contentOffset().x + 126), 0);
    EXPECT_EQ(s.grid->viewWithIndexAndVisible(0)->alpha(), 0.5);
    // Jumping to it again: no move, still selected and marked, the rest clear.
    s.cells->scrolls = 0;
    s.grid->jumpToIndex(0);
    EXPECT_EQ(s.cells->scrolls, 0);
    EXPECT_EQ(s.grid->selectedIndex(), 0);
    // The mark has to be set on index 0 and taken off the others again, even though the strip did
    // not move.
    for (const auto& v : s.grid->visibleGrids())
        EXPECT_EQ(v->alpha(), v->tag() == 1000 ? 0.5 : 1.0) << v->tag();
}

TEST(IAInfiniteGridView, IndexesOutsideTheCellsAreIgnored) {
    Strip s(5, {0, 0, 300, 100}, {100, 100});
    s.show();
    s.cells->scrolls = 0;
    // The valid range is 0 to 4, so these two lie just outside either end. The selection stays at
    // -1, which stands for none.
    s.grid->jumpToIndex(-1);
    s.grid->jumpToIndex(5);
    EXPECT_EQ(s.grid->selectedIndex(), -1);
    s.app.advance(0.4);
    EXPECT_EQ(s.cells->scrolls, 0);
}

TEST(IAInfiniteGridView, TapReportsTheCellAndMarksOnlyWhenAsked) {
    Strip s(7, {0, 0, 300, 100}, {100, 100});
    s.show();
    const int under = s.indexAt(s.grid->contentOffset().x + 150);
    s.app.tap({150, 50});
    EXPECT_EQ(s.cells->selected, (std::vector<int32_t>{under}));
    // The delegate hears of the tap, but without setIsShowSelected no cell changes its look.
    for (const auto& v : s.grid->visibleGrids()) EXPECT_EQ(v->alpha(), 1.0);
    s.grid->setIsShowSelected(true);
    s.app.tap({150, 50});
    EXPECT_EQ(s.grid->viewWithIndexAndVisible(under)->alpha(), 0.5);
}

TEST(IAInfiniteGridView, TouchOnNoCellReportsNothing) {
    // One cell, not circular: the rest of the strip is empty.
    Strip s(1, {0, 0, 300, 100}, {100, 100}, false);
    s.show();
    ASSERT_EQ(s.grid->visibleGrids().size(), 1u);
    // The right edge of the single cell in window coordinates; the tap 50 beyond it falls on bare
    // strip.
    const double right = s.grid->visibleGrids().front()->frame().maxX() - s.grid->contentOffset().x;
    s.app.tap({right + 50, 50});
    EXPECT_TRUE(s.cells->selected.empty());
}

TEST(IAInfiniteGridView, AnchorTilesShowTheirOwnSelectedLook) {
    Strip s(7, {0, 0, 300, 100}, {100, 100});
    // Has to be set before show(), as that is when the cells are made.
    s.cells->anchors = true;
    // Chosen before the first tiling, so the tile has to get its mark when it is laid out, without
    // a tap or a jump.
    s.grid->setSelectedIndex(1);
    s.show();
    auto tile = [&](int i) {
        return std::dynamic_pointer_cast<AnchorTile>(s.grid->viewWithIndexAndVisible(i));
    };
    const int first = s.tags().front();
    ASSERT_NE(tile(1), nullptr);
    EXPECT_TRUE(tile(1)->selectedState);
    EXPECT_FALSE(tile(first)->selectedState);
    // Without isShowSelected a touched anchor tile is still marked, and the
    // end of a tap clears the others.
    const int under = s.indexAt(s.grid->contentOffset().x + 250);
    s.app.tap({250, 50});
    EXPECT_TRUE(tile(under)->selectedState);
    // This covers tile 1, which was marked before the tap. Anchor tiles show the mark through
    // their own state, so their alpha stays at 1.
    for (const auto& v : s.grid->visibleGrids()) {
        if (v->tag() - 1000 == under) continue;
        EXPECT_FALSE(std::static_pointer_cast<AnchorTile>(v)->selectedState) << v->tag();
        EXPECT_EQ(v->alpha(), 1.0);
    }
}

TEST(IAInfiniteGridView, TapThatTurnsIntoADragLeavesNoCellMarked) {
    Strip s(9, {0, 0, 300, 100}, {100, 100});
    s.grid->setIsShowSelected(true);
    s.show();
    const int first = s.indexAt(s.grid->contentOffset().x);
    // Leaves a mark from before the touch, so the drag below has an old one to clear as well as
    // the new one.
    s.grid->jumpToIndex(first);
    ASSERT_EQ(s.grid->viewWithIndexAndVisible(first)->alpha(), 0.5);
    s.app.touchDown({150, 50});
    s.app.advance(0.2);  // the cell has the touch: marked
    const int touched = s.indexAt(s.grid->contentOffset().x + 150);
    EXPECT_EQ(s.grid->viewWithIndexAndVisible(touched)->alpha(), 0.5);
    s.app.touchMove({120, 50});
    // The second move brings the finger 60 from where it went down, so the touch counts as a drag
    // and is taken from the cell.
    s.app.touchMove({90, 50});
    for (const auto& v : s.grid->visibleGrids()) EXPECT_EQ(v->alpha(), 1.0) << v->tag();
    s.app.touchUp({90, 50});
    s.app.advance(2);
    // The drag ends over a cell, but that must not be reported as a tap, also not once the strip
    // has come to rest.
    EXPECT_TRUE(s.cells->selected.empty());
    for (const auto& v : s.grid->visibleGrids()) EXPECT_EQ(v->alpha(), 1.0) << v->tag();
}

TEST(IAInfiniteGridView, CellsKeptForReuseComeBackUnmarked) {
    Strip s(9, {0, 0, 300, 100}, {100, 100});
    s.grid->setIsShowSelected(true);
    s.show();
    s.app.tap({50, 50});
    const int marked = s.indexAt(s.grid->contentOffset().x);
    ASSERT_EQ(s.grid->viewWithIndexAndVisible(marked)->alpha(), 0.5);
    // Scroll it out (to the reuse queue), then bring in cells that reuse it.
    const int made = s.cells->made;
    // Two full windows bring six new cells. Of nine indexes the marked one is then out of view,
    // and its view may be back under another index.
    for (int i = 0; i < 2; ++i) s.grid->setContentOffset({s.grid->contentOffset().x + 300, 0});
    // Fewer than six new cells were made for the six that came in, so at least one of them is a
    // reused view and the check for leftover marks has something to find.
    EXPECT_LT(s.cells->made, made + 6);
    EXPECT_EQ(s.grid->viewWithIndexAndVisible(marked), nullptr);
    for (const auto& v : s.grid->visibleGrids()) EXPECT_EQ(v->alpha(), 1.0) << v->tag();
}

struct GridSnapCase {
    const char* name;
    double drag;  // points the content moves left, released without speed
    int step;     // cells on from the starting one
};

class GridSnap : public ::testing::TestWithParam<GridSnapCase> {};

TEST_P(GridSnap, ReleaseWithoutSpeedSnapsAtHalfACell) {
    const GridSnapCase& c = GetParam();
    Strip s(7, {0, 0, 100, 100}, {100, 100});
    s.grid->setPaging(true);
    s.show();
    const int start = s.indexAt(s.grid->contentOffset().x);
    s.app.touchDown({90, 50});
    const int steps = 6;
    // The drag is spread over six moves, so the grid sees a real drag and not a single leap.
    for (int i = 1; i <= steps; ++i) {
        s.app.advance(0.02);
        s.app.touchMove({90 - c.drag * i / steps, 50});
    }
    s.app.advance(0.2);
    s.app.touchMove({90 - c.drag, 50});  // held still: no speed at the release
    s.app.touchUp({90 - c.drag, 50});
    const int expected = (start + c.step) % 7;
    // The report comes with the release and names the cell the strip is heading for, before the
    // animation has run.
    EXPECT_EQ(s.cells->shown, (std::vector<int32_t>{expected}));
    EXPECT_EQ(s.grid->destinationPoint().x, s.grid->viewWithIndexAndVisible(expected)->frame().x());
    s.app.advance(0.4);
    EXPECT_EQ(s.indexAt(s.grid->contentOffset().x), expected);
    // The cells are 100 wide, so a remainder of 0 means that the strip rests on a cell boundary.
    EXPECT_EQ(std::fmod(s.grid->contentOffset().x, 100.0), 0.0);
}

// Past 50 of its 100 points hidden, the leftmost cell gives way to the next. At exactly 50 it
// stays, so the comparison is strict.
INSTANTIATE_TEST_SUITE_P(Cases, GridSnap,
                         ::testing::Values(GridSnapCase{"MoreThanHalfOutShowsTheNextCell", 60, 1},
                                           GridSnapCase{"LessThanHalfShowsTheLeftmostCell", 40, 0},
                                           GridSnapCase{"ExactlyHalfIsNotBeyondIt", 50, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IAInfiniteGridView, FlickWithoutDecelerationSnapsByTheDirection) {
    // Each direction gets a fresh strip, so the second flick does not depend on where the first
    // one ended.
    for (const double dx : {-40.0, 40.0}) {
        Strip s(7, {0, 0, 100, 100}, {100, 100});
        s.grid->setPaging(true);
        s.grid->setIsCanDecelerating(false);
        s.show();
        const int start = s.indexAt(s.grid->contentOffset().x);
        // Forty points are less than half a cell, so the rule for a release without speed would
        // return to the starting cell in both directions. Reaching a neighbour therefore shows
        // that the direction decided.
        s.app.drag({50, 50}, {50 + dx, 50}, 0.05, 4);
        // Leftwards the next cell, rightwards the one before.
        const int expected = dx < 0 ? (start + 1) % 7 : (start + 6) % 7;
        // For seven cells, + 6 modulo 7 is one step back without a negative value: from 0 it gives
        // 6.
        EXPECT_EQ(s.cells->shown, (std::vector<int32_t>{expected})) << dx;
        s.app.advance(0.4);
        EXPECT_EQ(s.indexAt(s.grid->contentOffset().x), expected) << dx;
        EXPECT_EQ(std::fmod(s.grid->contentOffset().x, 100.0), 0.0) << dx;
    }
}
