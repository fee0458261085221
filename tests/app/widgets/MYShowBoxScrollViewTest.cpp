/*
 * Exercises a scroll view that splits a numbered set of boxes into pages and asks a delegate for
 * each box. The first draw starts a load that makes one page at once and adds the others by timer,
 * 0.3 s apart, so the tests advance the clock and then render to let new pages ask for their
 * boxes. Boxes records the indices it is asked for, told of a tap on, or told to update, and Grid
 * ties it to the app.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/widgets/MYShowBoxScrollView.h"
#include "platform/testkit/HeadlessApp.h"

namespace {

class Boxes : public MYShowBoxScrollViewDelegate {
  public:
    // Global indices in call order: page times boxes per page, plus the place in the page.
    std::vector<int32_t> asked, selected, updated;
    ui::ViewPtr styleBoxViewCellWithIndex(int32_t index) override {
        asked.push_back(index);
        auto v = std::make_shared<ui::View>();
        v->setBackgroundColor(gfx::Color::white(0.5));
        return v;
    }
    void selectedItemIndex(int32_t index) override { selected.push_back(index); }
    void updateBoxView(const ui::ViewPtr&, int32_t index) override { updated.push_back(index); }
};

// The constructor makes the grid but leaves it out of the app, so a test can change settings
// before show() draws it and starts the load.
struct Grid {
    testkit::HeadlessApp app;
    std::shared_ptr<Boxes> boxes = std::make_shared<Boxes>();
    std::shared_ptr<MYShowBoxScrollView> grid;
    Grid(int32_t total, int32_t rows, int32_t cols, ui::Size cell, ui::Rect frame) {
        grid = std::make_shared<MYShowBoxScrollView>(frame, total, rows, cols, cell, boxes);
    }
    // The face picker: 3 x 12 boxes of 85 x 114 in 1024 x 352.
    static Grid faces(int32_t total) { return Grid(total, 3, 12, {85, 114}, {0, 200, 1024, 352}); }
    void show() {
        app.show(grid);
        app.render();
    }
    // Pages carry the tag 1000 + n, counted from zero; the result is null when that page is not
    // built.
    std::shared_ptr<MYStyleBoxView> page(int n) {
        return std::dynamic_pointer_cast<MYStyleBoxView>(grid->scrollView()->viewWithTag(1000 + n));
    }
    // Ten steps of 0.3 s suffice for the largest grid here, ten pages, as the first page is there
    // after show(). The render lets the new pages ask for boxes.
    void buildAll() {
        for (int i = 0; i < 10; ++i) app.advance(0.3);
        app.render();
    }
};

// Pages are the total divided by rows times cols, rounded up. 40 boxes at 36 a page make two
// pages; the last holds 4, which fill one row, so its height is 114 rather than 342. An indicator
// is expected only for more than one page side by side.
struct LoadCase {
    const char* name;
    int32_t total, rows, cols;
    bool vertical;
    int32_t pages;
    int32_t lastPageBoxes, lastPageHeight;
    bool indicator;
};

class GridLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(GridLoad, BuildsThePagesAndTheIndicator) {
    const LoadCase& c = GetParam();
    Grid g(c.total, c.rows, c.cols, {85, 114}, {0, 200, 1024, 352});
    g.grid->setIsVerticalScroll(c.vertical);
    g.show();
    g.buildAll();
    EXPECT_EQ(g.grid->pageCount(), c.pages);
    // currentPage() counts the pages built so far, not the one in view, so it equals pageCount()
    // once loading ends.
    EXPECT_EQ(g.grid->currentPage(), c.pages);
    EXPECT_EQ(g.grid->pageControl() != nullptr, c.indicator);
    if (c.pages == 0) return;
    auto last = g.page(c.pages - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->totalCount(), c.lastPageBoxes);
    EXPECT_EQ(last->frame().height(), c.lastPageHeight);
    EXPECT_EQ(last->verticalCount(), c.rows);
    if (c.vertical) {
        EXPECT_EQ(g.grid->scrollView()->contentSize().width, 0);
        EXPECT_EQ(last->frame().y(), 114 * c.rows * (c.pages - 1));
    } else {
        // Pages step by the scroll width, 1024, not by the 1020 points that 12 boxes of 85 fill.
        EXPECT_EQ(last->frame().x(), 1024 * (c.pages - 1));
        EXPECT_EQ(g.grid->scrollView()->contentSize(), (ui::Size{1024.0 * c.pages, 0}));
    }
}

// With no columns a page would hold zero boxes; the expected result is no pages, not a division by
// zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridLoad,
    ::testing::Values(LoadCase{"FortyFacesMakeTwoPages", 40, 3, 12, false, 2, 4, 114, true},
                      LoadCase{"OneFullPageHasNoIndicator", 36, 3, 12, false, 1, 36, 342, false},
                      LoadCase{"ThirtySevenStartARow", 37, 3, 12, false, 2, 1, 114, true},
                      LoadCase{"LastPageOfTwoRows", 60, 3, 12, false, 2, 24, 228, true},
                      LoadCase{"StackedPagesHaveNoIndicator", 40, 3, 12, true, 2, 4, 114, false},
                      LoadCase{"EmptyGrid", 0, 3, 12, false, 0, 0, 0, false},
                      LoadCase{"NoColumnsNoPages", 10, 3, 0, false, 0, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MYShowBoxScrollView, NothingLoadsBeforeTheFirstDraw) {
    Grid g = Grid::faces(40);
    EXPECT_EQ(g.grid->pageCount(), 0);
    g.show();
    EXPECT_EQ(g.grid->pageCount(), 2);
}

TEST(MYShowBoxScrollView, PagesAreBuiltOnePerThirdOfASecond) {
    Grid g(100, 2, 5, {150, 75}, {12, 45, 750, 150});
    g.show();
    ASSERT_EQ(g.grid->pageCount(), 10);
    EXPECT_EQ(g.grid->currentPage(), 1);
    EXPECT_EQ(g.boxes->asked.size(), 10u);
    g.app.advance(0.29);
    EXPECT_EQ(g.grid->currentPage(), 1);
    g.app.advance(0.01);
    EXPECT_EQ(g.grid->currentPage(), 2);
    g.app.render();
    EXPECT_EQ(g.boxes->asked.size(), 20u);
    EXPECT_EQ(g.boxes->asked.back(), 19);
    g.app.advance(0.3 * 8);
    EXPECT_EQ(g.grid->currentPage(), 10);
    g.app.advance(0.3);
    EXPECT_EQ(g.grid->currentPage(), 10);
    EXPECT_EQ(g.app.loop().pendingTimers(), 0u);
    // Box frames in a page, and each page asks for its boxes once.
    g.app.render();
    // The second render shows that drawing again asks for nothing: 10 pages of 10 boxes stay at
    // 100 requests.
    g.app.render();
    EXPECT_EQ(g.boxes->asked.size(), 100u);
    auto third = g.page(2);
    // Box 7 with five columns is row 1, column 2: x is 2 * 150 and y is 1 * 75.
    EXPECT_EQ(third->viewWithTag(7)->frame(), (ui::Rect{300, 75, 150, 75}));
}

TEST(MYShowBoxScrollView, EmptyLoadRunsTheSpinnerAndKeepsAnEarlierIndicator) {
    Grid g = Grid::faces(40);
    g.grid->setShouldShowActivetyView(true);
    g.show();
    EXPECT_FALSE(g.grid->activetyView()->isAnimating());
    auto indicator = g.grid->pageControl();
    ASSERT_NE(indicator, nullptr);
    g.grid->setTotalCount(0);
    g.grid->reloadData();
    EXPECT_TRUE(g.grid->activetyView()->isAnimating());
    EXPECT_FALSE(g.grid->activetyView()->isHidden());
    EXPECT_EQ(g.grid->pageControl(), indicator);
    EXPECT_EQ(indicator->superview(), g.grid);
    EXPECT_EQ(g.page(0), nullptr);
    g.grid->setShouldShowActivetyView(false);
    g.grid->startActivity();
    EXPECT_FALSE(g.grid->activetyView()->isAnimating());
}

TEST(MYShowBoxScrollView, IndicatorSitsUnderTheRowsAndFollowsTheOffset) {
    Grid g(100, 2, 5, {150, 75}, {12, 45, 750, 150});
    g.grid->setYDistance(4);
    g.show();
    auto pc = g.grid->pageControl();
    ASSERT_NE(pc, nullptr);
    // In the grid's own coordinates, so its origin (12, 45) plays no part: y is 2 * 75 for the
    // rows plus the distance of 4.
    EXPECT_EQ(pc->frame(), (ui::Rect{(750 - 150) / 2.0, 154, 150, 15}));
    EXPECT_EQ(pc->numberOfPages(), 10);
    g.buildAll();
    // 2950 / 750 is 3.93, and the page is rounded down to 3.
    g.grid->scrollView()->setContentOffset({750 * 3 + 700, 0});
    EXPECT_EQ(pc->currentPage(), 3);
}

TEST(MYShowBoxScrollView, NarrowPagesStillStartAtMultiplesOfTheScrollWidth) {
    Grid g(30, 2, 5, {100, 75}, {0, 0, 750, 150});
    g.show();
    g.buildAll();
    EXPECT_EQ(g.page(1)->frame(), (ui::Rect{750, 0, 500, 150}));
    EXPECT_EQ(g.page(2)->frame().x(), 1500);
}

TEST(MYShowBoxScrollView, TapInTheThirdPageReportsItsGlobalIndex) {
    Grid g(100, 2, 5, {150, 75}, {0, 0, 750, 150});
    g.show();
    g.buildAll();
    g.grid->scrollView()->setContentOffset({1500, 0});
    g.app.render();
    // Box 5 of the page: row 1, column 0.
    g.app.tap({75, 75 + 37});
    EXPECT_EQ(g.boxes->selected, (std::vector<int32_t>{25}));
}

TEST(MYShowBoxScrollView, SwipeMovesOnePageAndTheIndicatorFollows) {
    Grid g = Grid::faces(40);
    g.show();
    g.buildAll();
    // 300 points is under half a page of 1024, yet the quick drag lands on the next page and
    // counts as no tap.
    g.app.drag({800, 300}, {500, 300}, 0.1, 5);
    g.app.advance(0.5);
    EXPECT_EQ(g.grid->scrollView()->contentOffset().x, 1024);
    EXPECT_EQ(g.grid->pageControl()->currentPage(), 1);
    EXPECT_TRUE(g.boxes->selected.empty());
}

TEST(MYShowBoxScrollView, WithoutTapButtonsTapsReportNothing) {
    Grid g(10, 2, 5, {150, 75}, {0, 0, 750, 150});
    g.grid->setShouldAddTapButton(false);
    g.show();
    g.app.tap({75, 37});
    EXPECT_TRUE(g.boxes->selected.empty());
    EXPECT_EQ(g.page(0)->subviews().size(), 10u);
}

// The index is global, and the other two fields say where it lies: with ten boxes a page, 10 is
// box 0 of page 1, tag 1001.
struct RefreshCase {
    int32_t index;
    int pageTag;  // 0: no page is refreshed
    int32_t boxInPage;
};

class GridRefresh : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(GridRefresh, FindsThePageOfTheBox) {
    const RefreshCase& c = GetParam();
    Grid g(30, 2, 5, {150, 75}, {0, 0, 750, 150});
    g.show();
    // One step brings the built pages to two of three, so only indices 0 to 19 have a box to
    // refresh.
    g.app.advance(0.3);
    g.app.render();
    g.grid->reloadDataWithIndex(c.index);
    if (c.pageTag == 0) {
        EXPECT_TRUE(g.boxes->updated.empty());
        return;
    }
    EXPECT_EQ(g.boxes->updated, (std::vector<int32_t>{c.index}));
    EXPECT_NE(g.page(c.pageTag - 1000)->viewWithTag(c.boxInPage), nullptr);
    EXPECT_EQ(c.index - (c.pageTag - 1000) * 10, c.boxInPage);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridRefresh,
                         ::testing::Values(RefreshCase{9, 1000, 9}, RefreshCase{10, 1001, 0},
                                           RefreshCase{0, 1000, 0},
                                           RefreshCase{25, 0, 0},  // page 2 is not built yet
                                           RefreshCase{-3, 0, 0}, RefreshCase{500, 0, 0}));

TEST(MYShowBoxScrollView, UpdateDataRefreshesEveryBuiltBox) {
    Grid g(20, 2, 5, {150, 75}, {0, 0, 750, 150});
    g.show();
    g.grid->updateData();
    EXPECT_EQ(g.boxes->updated.size(), 10u);
}

TEST(MYShowBoxScrollView, ATapOnTheIndicatorMovesItButNotTheGrid) {
    Grid g = Grid::faces(40);
    g.show();
    auto pc = g.grid->pageControl();
    ui::Rect f = pc->frame();
    g.app.tap(g.grid->convertPointToView({f.maxX() - 2, f.midY()}, nullptr));
    EXPECT_EQ(pc->currentPage(), 1);
    EXPECT_EQ(g.grid->scrollView()->contentOffset().x, 0);
    // The scroll recomputes the indicator from the offset: 10 / 1024 rounds down to 0, which
    // undoes the tap.
    g.grid->scrollView()->setContentOffset({10, 0});
    EXPECT_EQ(pc->currentPage(), 0);
}

TEST(MYShowBoxScrollView, AReloadDuringALoadKeepsTheEarlierSteps) {
    Grid g(100, 2, 5, {150, 75}, {0, 0, 750, 150});
    g.show();
    g.app.advance(0.15);
    g.grid->reloadData();
    EXPECT_EQ(g.grid->currentPage(), 1);
    // Both chains add pages: one at 0.3 s, one at 0.45 s.
    g.app.advance(0.15);
    EXPECT_EQ(g.grid->currentPage(), 2);
    g.app.advance(0.15);
    EXPECT_EQ(g.grid->currentPage(), 3);
}

// The grid is loaded directly and never shown, so the end of the block drops the test's only
// reference while a step is still due.
TEST(MYShowBoxScrollView, AGridThatIsGoneStopsLoading) {
    testkit::HeadlessApp app;
    auto boxes = std::make_shared<Boxes>();
    {
        auto grid = std::make_shared<MYShowBoxScrollView>(ui::Rect{0, 0, 750, 150}, 100, 2, 5,
                                                          ui::Size{150, 75}, boxes);
        grid->reloadData();
    }
    app.advance(1);
    EXPECT_EQ(app.loop().pendingTimers(), 0u);
}

}  // namespace
