// The table view: only visible rows have cells and rows that scroll away are
// handed out again, sections with titles and variable heights give the
// positions, taps select and deselect, the cell styles lay out and draw,
// plain headers stay pinned, indicators come and go.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

using namespace ui;

namespace {

// A list of sections of rows; heights by row, titles by section; records the
// delegate calls it hears.
struct Model : TableViewDataSource, TableViewDelegate {
    // One entry for each section, holding its row count. By default there is one section of 20
    // rows.
    std::vector<int> rows{20};
    std::map<IndexPath, double> heights;  // others: the table's row height
    std::map<int, std::string> headers, footers;
    std::string reuseId = "Row";
    TableViewCellStyle style = TableViewCellStyle::Default;
    // Counts cells that had to be built because none could be reused.
    int made = 0;
    // Counts the height questions, which shows whether a change measured the new rows only or the
    // whole table.
    int heightAsks = 0;
    // Section 0's rows by what they show (when given): the cells' tags.
    std::vector<int> ids;
    std::vector<std::string> calls;
    std::optional<IndexPath> redirect;  // what willSelect answers instead
    // Checked before redirect, so it wins when both are set.
    bool refuse = false;

    int numberOfSectionsInTableView(TableView&) override { return int(rows.size()); }
    // There is no range check, so the table may ask only about sections it was told of.
    int numberOfRowsInSection(TableView&, int s) override { return rows[size_t(s)]; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t,
                                                         const IndexPath& p) override {
        // A kept cell is asked for first and a new one is built only when there is none, so the
        // text and tag below are set again on both paths.
        auto cell = t.dequeueReusableCellWithIdentifier(reuseId);
        if (!cell) {
            cell = std::make_shared<TableViewCell>(style, reuseId);
            ++made;
        }
        cell->textLabel()->setText("row " + std::to_string(p.section) + "." +
                                   std::to_string(p.row));
        // The tag says which row a cell stands for: row 2 of section 1 gets 1002. With ids the tag
        // follows the content, so a row keeps its tag when rows above it go away.
        cell->setTag(p.section == 0 && !ids.empty() ? ids[size_t(p.row)]
                                                    : 1000 * p.section + p.row);
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(TableView&, int s) override {
        auto it = headers.find(s);
        // No entry means no title, which is different from an empty title.
        return it == headers.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::string> titleForFooterInSection(TableView&, int s) override {
        auto it = footers.find(s);
        return it == footers.end() ? std::nullopt : std::optional(it->second);
    }
    double heightForRowAtIndexPath(TableView& t, const IndexPath& p) override {
        ++heightAsks;
        // The height depends on the id and not on the position: ids 3, 4 and 5 give 20, 30 and 40.
        // A row that moves keeps its height, so a table that mixes up old and new positions gets
        // wrong rectangles. The list of ids must be as long as section 0.
        if (p.section == 0 && !ids.empty()) return 20 + ids[size_t(p.row)] % 3 * 10;
        auto it = heights.find(p);
        return it == heights.end() ? t.rowHeight() : it->second;
    }
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
        // Logged before the answer is worked out, so a refused tap leaves its willSelect in the
        // list too.
        calls.push_back("willSelect " + name(p));
        if (refuse) return std::nullopt;
        return redirect ? redirect : std::optional(p);
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
        calls.push_back("didSelect " + name(p));
    }
    void didDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
        calls.push_back("didDeselect " + name(p));
    }
    void accessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath& p) override {
        calls.push_back("accessory " + name(p));
    }
    static std::string name(const IndexPath& p) {
        return std::to_string(p.section) + "." + std::to_string(p.row);
    }
};

// One model serves as data source and delegate. The reload comes last, once both are set, so the
// table can be questioned at once without being put in a window.
std::shared_ptr<TableView> makeTable(const std::shared_ptr<Model>& m, Rect frame = {0, 0, 300, 200},
                                     TableViewStyle style = TableViewStyle::Plain) {
    auto t = std::make_shared<TableView>(frame, style);
    t->setDataSource(m);
    t->setDelegate(m);
    t->reloadData();
    return t;
}

// Drops the section, so it tells rows apart only in tables with a single section.
std::vector<int> visibleRows(const TableView& t) {
    std::vector<int> out;
    for (const IndexPath& p : t.indexPathsForVisibleRows()) out.push_back(p.row);
    return out;
}

}  // namespace

// --- reuse ---

struct ReuseCase {
    const char* name;
    int rows;
    double offset;
    // Both ends are included.
    int firstRow, lastRow;
};

class TableReuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(TableReuse, OnlyRowsInTheBoundsHaveCells) {
    const ReuseCase& c = GetParam();
    auto m = std::make_shared<Model>();
    m->rows = {c.rows};
    auto t = makeTable(m);
    // Setting the offset is enough to bring the cells up to date; no layout is asked for and no
    // clock runs.
    t->setContentOffset({0, c.offset});
    std::vector<int> want;
    for (int r = c.firstRow; r <= c.lastRow; ++r) want.push_back(r);
    EXPECT_EQ(visibleRows(*t), want);
    // Cells that scrolled away must have left the view tree too. These tables have no headers, so
    // the subviews are the cells alone.
    EXPECT_EQ(t->subviews().size(), want.size());
    for (const auto& cell : t->visibleCells()) {
        auto p = t->indexPathForCell(cell.get());
        ASSERT_TRUE(p);
        EXPECT_EQ(cell->frame(), t->rectForRowAtIndexPath(*p));
        EXPECT_EQ(cell->tag(), p->row);  // the cell shows its own row
    }
}

// A row counts as visible when part of it lies inside the bounds. At the end, 880 - 200 = 680
// falls inside row 15 (660 to 704). At 220000 row 5000 starts exactly at the top edge, and the
// bottom edge at 220200 falls inside row 5004 (220176 to 220220).
INSTANTIATE_TEST_SUITE_P(
    Offsets, TableReuse,
    ::testing::Values(ReuseCase{"top", 20, 0, 0, 4},         // 200 / 44: rows 0..4
                      ReuseCase{"exactEdge", 20, 44, 1, 5},  // row 0 ends at the edge
                      ReuseCase{"partial", 20, 50, 1, 5},    // rows 1 (44..88) to 5 (220..264)
                      ReuseCase{"end", 20, 680, 15, 19},     // content 880
                      ReuseCase{"fewRows", 3, 0, 0, 2},      // all fit
                      ReuseCase{"manyRows", 10000, 220000, 5000, 5004}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableView, ScrollingThroughManyRowsReusesAHandfulOfCells) {
    auto m = std::make_shared<Model>();
    m->rows = {10000};
    auto t = makeTable(m);
    // Steps of 37 are smaller than a row of 44, so no row is jumped over. The last step is 439782,
    // whose bottom edge at 439982 lies in row 9999.
    for (double y = 0; y < 10000 * 44 - 200; y += 37) t->setContentOffset({0, y});
    // One cell more than fits, made once; every later row took a kept one.
    EXPECT_LE(m->made, 6);
    // Nearly all of the 10000 rows must be served by reuse, as at most six cells were made.
    EXPECT_GT(t->reuses(), 9000);
    EXPECT_LE(t->subviews().size(), 6u);
    EXPECT_EQ(visibleRows(*t).back(), 9999);
}

TEST(TableView, ReuseIdentifiersKeepKindsApart) {
    struct Two : Model {
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t,
                                                             const IndexPath& p) override {
            // Two kinds of cell alternate, so each scroll step tempts the table to hand out the
            // wrong kind.
            std::string id = p.row % 2 ? "Odd" : "Even";
            auto cell = t.dequeueReusableCellWithIdentifier(id);
            if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, id);
            cell->setTag(p.row);
            return cell;
        }
    };
    auto m = std::make_shared<Two>();
    m->rows = {100};
    auto t = makeTable(m);
    for (double y = 0; y <= 2000; y += 11) t->setContentOffset({0, y});
    // The tag is the row now shown and the identifier was fixed when the cell was made, so a cell
    // taken from the other kind would disagree with itself.
    for (const auto& cell : t->visibleCells())
        EXPECT_EQ(cell->reuseIdentifier(), cell->tag() % 2 ? "Odd" : "Even");
    // An identifier with no kept cells gives null, which tells the data source to build one.
    EXPECT_EQ(t->dequeueReusableCellWithIdentifier("None"), nullptr);
}

TEST(TableView, AReusedCellIsResetBeforeItIsHandedOut) {
    auto m = std::make_shared<Model>();
    m->rows = {50};
    auto t = makeTable(m);
    t->selectRowAtIndexPath(IndexPath{0, 0}, false, TableViewScrollPosition::None);
    // Kept so that the same object can be recognised after it has been reused.
    auto first = t->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(first);
    first->setHighlighted(true);
    EXPECT_TRUE(first->isSelected());
    // Offset 600 shows rows 13 to 18, six rows where there were five, so all the old cells are
    // needed again and the first must be among them.
    t->setContentOffset({0, 600});  // row 0 leaves, its cell comes back for another row
    bool found = false;
    for (const auto& cell : t->visibleCells())
        if (cell == first) {
            found = true;
            EXPECT_FALSE(cell->isSelected());
            EXPECT_FALSE(cell->isHighlighted());
        }
    // Guards the loop above: without it the test would pass even if the cell never came back.
    EXPECT_TRUE(found);
    t->setContentOffset({0, 0});
    // The table remembers the selection by index path. The cell was reset, yet row 0 is shown as
    // selected once it returns.
    EXPECT_TRUE(t->cellForRowAtIndexPath({0, 0})->isSelected());  // the selection stays
}

// --- sections and heights ---

struct GeometryCase {
    const char* name;
    TableViewStyle style;
    std::vector<int> rows;
    std::map<int, std::string> headers, footers;
    std::map<IndexPath, double> heights;
    // The full height, with titles and group margins as well as rows.
    double contentHeight;
    // The row whose rectangle is checked, and which must be found again from its middle point.
    IndexPath probe;
    Rect probeRect;
};

class TableGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(TableGeometry, RowsFollowTheirSectionsAndHeights) {
    const GeometryCase& c = GetParam();
    auto m = std::make_shared<Model>();
    m->rows = c.rows;
    m->headers = c.headers;
    m->footers = c.footers;
    m->heights = c.heights;
    auto t = makeTable(m, {0, 0, 300, 200}, c.style);
    EXPECT_EQ(t->numberOfSections(), int(c.rows.size()));
    EXPECT_DOUBLE_EQ(t->contentSize().height, c.contentHeight);
    EXPECT_EQ(t->rectForRowAtIndexPath(c.probe), c.probeRect);
    // Each row's middle finds the row again.
    Rect r = t->rectForRowAtIndexPath(c.probe);
    auto hit = t->indexPathForRowAtPoint({r.midX(), r.midY()});
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, c.probe);
    // Sections lie end to end.
    double y = 0;
    // The sections start at 0, touch each other and end at the content height, so a gap or an
    // overlap between them would fail here.
    for (int s = 0; s < t->numberOfSections(); ++s) {
        EXPECT_DOUBLE_EQ(t->rectForSection(s).y(), y);
        y = t->rectForSection(s).maxY();
    }
    EXPECT_DOUBLE_EQ(y, c.contentHeight);
}

// With titles, row 1.1 starts below a header, three rows, a second header and one row: 22 + 132 +
// 22 + 44 = 220. With the heights 44, 70 and 10 above it, row 3 starts at 124. Grouped, the second
// group starts after 10 + 88 + 10 and its own margin of 10, at 118, and rows are 300 - 2 * 10 =
// 280 wide. A group title takes 26 points below the top margin, so the first row starts at 36.
INSTANTIATE_TEST_SUITE_P(
    Layouts, TableGeometry,
    ::testing::Values(GeometryCase{"plainUntitled",
                                   TableViewStyle::Plain,
                                   {3, 2},
                                   {},
                                   {},
                                   {},
                                   5 * 44,
                                   {1, 0},
                                   {0, 132, 300, 44}},
                      // A titled section starts with its 22-point header.
                      GeometryCase{"plainTitles",
                                   TableViewStyle::Plain,
                                   {3, 2},
                                   {{0, "A"}, {1, "B"}},
                                   {{1, "end"}},
                                   {},
                                   5 * 44 + 3 * 22,
                                   {1, 1},
                                   {0, 22 + 132 + 22 + 44, 300, 44}},
                      GeometryCase{"variableHeights",
                                   TableViewStyle::Plain,
                                   {4},
                                   {},
                                   {},
                                   {{{0, 1}, 70}, {{0, 2}, 10}},
                                   44 + 70 + 10 + 44,
                                   {0, 3},
                                   {0, 124, 300, 44}},
                      // Grouped: 10 points above and below each group, rows inset by 10.
                      GeometryCase{"grouped",
                                   TableViewStyle::Grouped,
                                   {2, 1},
                                   {},
                                   {},
                                   {},
                                   3 * 44 + 4 * 10,
                                   {1, 0},
                                   {10, 10 + 88 + 10 + 10, 280, 44}},
                      GeometryCase{"groupedTitle",
                                   TableViewStyle::Grouped,
                                   {1},
                                   {{0, "Title"}},
                                   {},
                                   {},
                                   44 + 10 + 26 + 10,
                                   {0, 0},
                                   {10, 36, 280, 44}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableView, ZeroHeightHeadersFromTheDelegateLeaveNoGap) {
    // A height of zero is an answer and not a missing one: it replaces the margins of 10 that a
    // grouped table would otherwise add, so the four rows touch.
    struct Flat : Model {
        double heightForHeaderInSection(TableView&, int) override { return 0; }
        double heightForFooterInSection(TableView&, int) override { return 0; }
    };
    auto m = std::make_shared<Flat>();
    m->rows = {2, 2};
    auto t = makeTable(m, {0, 0, 320, 400}, TableViewStyle::Grouped);
    EXPECT_DOUBLE_EQ(t->contentSize().height, 4 * 44);
    EXPECT_EQ(t->rectForRowAtIndexPath({1, 0}).y(), 88);
}

TEST(TableView, ReloadingARowTakesItsNewHeightAndRebuildsOnlyIt) {
    auto m = std::make_shared<Model>();
    m->rows = {10};
    auto t = makeTable(m);
    // Kept to check that a row which was not reloaded holds on to the very same cell.
    auto other = t->cellForRowAtIndexPath({0, 0});
    int asked = t->cellRequests();
    // The model changes first, because the table asks for the new height during the reload.
    m->heights[{0, 1}] = 200;  // the row expands to the table's height
    t->reloadRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::None);
    EXPECT_EQ(t->cellForRowAtIndexPath({0, 0}), other);
    EXPECT_EQ(t->cellRequests(), asked + 1);  // row 1 only; rows 2-4 left the bounds
    EXPECT_EQ(t->rectForRowAtIndexPath({0, 2}).y(), 244);
    // Row 1 now covers 44 to 244 and reaches past the bottom edge at 200, so nothing below it
    // needs a cell.
    EXPECT_EQ(visibleRows(*t), (std::vector<int>{0, 1}));
    EXPECT_DOUBLE_EQ(t->contentSize().height, 9 * 44 + 200);
}

// --- rows added and removed ---

struct RowChange {
    const char* name;
    int rows;           // ids 0 .. rows - 1 before
    int dropped;        // the first ones removed
    int added;          // new ids at the end
    double offset;      // where the reader is
    bool followBottom;  // then scrolled to the end
};

class TableRowChange : public ::testing::TestWithParam<RowChange> {};

// Applies one change to a table and compares the result with a second table loaded afresh from the
// same model. The shortcut has to end in the same geometry while measuring only the new rows and
// keeping the cells of the rows that stay.
TEST_P(TableRowChange, AsksOnlyTheNewRowsAndPlacesEveryRowAsAReloadWould) {
    const RowChange& c = GetParam();
    auto m = std::make_shared<Model>();
    for (int i = 0; i < c.rows; ++i) m->ids.push_back(i);
    // The second section lies below the change, so its three rows must move with the height gained
    // or lost above them.
    m->rows = {c.rows, 3};
    auto t = makeTable(m);
    t->setContentOffset({0, c.offset});
    // The pointers are only compared and never followed, so it does not matter if a cell is gone
    // by then.
    std::map<int, const TableViewCell*> before;  // id -> its cell
    for (const auto& cell : t->visibleCells()) before[cell->tag()] = cell.get();

    // The model has to be in its final state before updateRows, since the table asks it for the
    // new rows.
    m->ids.erase(m->ids.begin(), m->ids.begin() + c.dropped);
    for (int i = 0; i < c.added; ++i) m->ids.push_back(c.rows + i);
    m->rows[0] = int(m->ids.size());
    std::vector<IndexPath> gone, added;
    // Removed rows are named by their position before the change, added ones by their position
    // after it. With 30 rows, 4 dropped and 6 added, these are 0 to 3 and 26 to 31 out of 32.
    for (int i = 0; i < c.dropped; ++i) gone.push_back({0, i});
    for (int i = 0; i < c.added; ++i) added.push_back({0, int(m->ids.size()) - c.added + i});
    // Reset here so that the check below counts the update alone. The fresh table made later asks
    // for heights too, so the check must stay ahead of it.
    m->heightAsks = 0;
    t->updateRows(gone, added);
    EXPECT_EQ(m->heightAsks, c.added);
    // The content may be shorter than the bounds, in which case the bottom is offset 0.
    if (c.followBottom)
        t->setContentOffset({0, std::max(0.0, t->contentSize().height - t->bounds().height())});

    // Everything where a table loaded afresh has it.
    auto fresh = makeTable(m);
    // Both tables must look at the same stretch before their visible rows can be compared.
    fresh->setContentOffset(t->contentOffset());
    EXPECT_EQ(t->contentSize(), fresh->contentSize());
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(t->numberOfRowsInSection(s), fresh->numberOfRowsInSection(s));
        for (int r = 0; r < t->numberOfRowsInSection(s); ++r)
            EXPECT_EQ(t->rectForRowAtIndexPath({s, r}), fresh->rectForRowAtIndexPath({s, r}));
    }
    EXPECT_EQ(t->indexPathsForVisibleRows(), fresh->indexPathsForVisibleRows());
    // Each cell shows its own row; rows still there keep the cell they had.
    for (const auto& cell : t->visibleCells()) {
        auto p = t->indexPathForCell(cell.get());
        ASSERT_TRUE(p);
        EXPECT_EQ(cell->frame(), t->rectForRowAtIndexPath(*p));
        // Section 1 has no ids, as its tags come from the row position.
        if (p->section != 0) continue;
        EXPECT_EQ(cell->tag(), m->ids[size_t(p->row)]);
        // Only ids that had a cell before the change are found here. If such a row is still
        // visible, it must not have been given another cell.
        auto was = before.find(cell->tag());
        if (was != before.end()) {
            EXPECT_EQ(was->second, cell.get());
        }
    }
}

// The cases add at the end, drop at the start, do both at once, and go from and to an empty
// section. An offset of 10000 is far beyond the content, about 1000 points high; those cases then
// scroll to the real end after the update.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableRowChange,
    ::testing::Values(RowChange{"OneLineAtTheEnd", 30, 0, 1, 0, false},
                      RowChange{"OneLineReadAtTheBottom", 30, 0, 1, 10000, true},
                      RowChange{"TheOldestDroppedAsOneComes", 30, 1, 1, 10000, true},
                      RowChange{"SeveralInAndOut", 30, 4, 6, 300, false},
                      RowChange{"IntoAnEmptyTable", 0, 0, 5, 0, false},
                      RowChange{"AllGone", 12, 12, 0, 100, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableView, RowCountsThatDoNotAddUpReloadTheTable) {
    auto m = std::make_shared<Model>();
    m->ids = {0, 1, 2, 3};
    m->rows = {4};
    auto t = makeTable(m);
    m->ids = {0, 1, 2, 3, 4, 5};
    m->rows = {6};
    m->heightAsks = 0;
    // The model grew by two rows but only one is reported. 4 + 1 is not 6, so the table cannot
    // trust the change and measures all six rows again.
    t->insertRowsAtIndexPaths({{0, 4}}, TableViewRowAnimation::None);  // one of two
    EXPECT_EQ(m->heightAsks, 6);
    EXPECT_EQ(t->numberOfRowsInSection(0), 6);
    EXPECT_EQ(t->rectForRowAtIndexPath({0, 5}).maxY(), t->contentSize().height);
}

TEST(TableView, AskedBeforeItsFirstLayoutItLoadsOnDemand) {
    auto m = std::make_shared<Model>();
    m->rows = {7};
    // No delegate, no reload and no window: the first question has to load the data, and rows take
    // the default height of 44.
    TableView t(Rect{0, 0, 100, 100});
    t.setDataSource(m);
    EXPECT_EQ(t.numberOfRowsInSection(0), 7);
    // A section or row that does not exist gives zero or an empty rectangle instead of failing.
    EXPECT_EQ(t.numberOfRowsInSection(1), 0);
    EXPECT_EQ(t.contentSize().height, 7 * 44);
    EXPECT_EQ(t.rectForRowAtIndexPath({0, 9}), Rect{});
    // Seven rows end at 308, so a point at 400 hits none.
    EXPECT_FALSE(t.indexPathForRowAtPoint({50, 400}));
}

// --- selection ---

struct TapCase {
    // One tap on row 1: how the delegate answers, the calls expected and the row that ends up
    // selected.
    const char* name;
    bool refuse;
    std::optional<IndexPath> redirect;
    std::vector<std::string> calls;
    std::optional<IndexPath> selected;
};

class TableTap : public ::testing::TestWithParam<TapCase> {};

TEST_P(TableTap, SelectsAtTouchUp) {
    const TapCase& c = GetParam();
    testkit::HeadlessApp app;
    auto m = std::make_shared<Model>();
    m->refuse = c.refuse;
    m->redirect = c.redirect;
    auto t = makeTable(m);
    app.show(t);
    // Row 1 covers 44 to 88, so 66 is its middle.
    app.tap({100, 66});  // row 1
    EXPECT_EQ(m->calls, c.calls);
    EXPECT_EQ(t->indexPathForSelectedRow(), c.selected);
    for (const auto& cell : t->visibleCells()) {
        EXPECT_FALSE(cell->isHighlighted());
        // When no selection is expected, the first half is false and no cell may look selected.
        EXPECT_EQ(cell->isSelected(), c.selected && t->indexPathForCell(cell.get()) == c.selected);
    }
}

// A refusal ends the tap after willSelect. A redirect sends didSelect for the row in the answer,
// 3, and that row is selected instead of the one touched.
INSTANTIATE_TEST_SUITE_P(
    Delegates, TableTap,
    ::testing::Values(
        TapCase{"plain", false, std::nullopt, {"willSelect 0.1", "didSelect 0.1"}, IndexPath{0, 1}},
        TapCase{"refused", true, std::nullopt, {"willSelect 0.1"}, std::nullopt},
        TapCase{"redirected",
                false,
                IndexPath{0, 3},
                {"willSelect 0.1", "didSelect 0.3"},
                IndexPath{0, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableView, ATapOnAnotherRowDeselectsTheFirst) {
    testkit::HeadlessApp app;
    auto m = std::make_shared<Model>();
    auto t = makeTable(m);
    app.show(t);
    app.tap({100, 20});
    // 110 lies in row 2, which covers 88 to 132.
    app.tap({100, 110});
    // The delegate is asked about the new row while the old one is still selected, so a refusal
    // could leave the old selection in place. The old row is given up before didSelect.
    EXPECT_EQ(m->calls,
              (std::vector<std::string>{"willSelect 0.0", "didSelect 0.0", "willSelect 0.2",
                                        "didDeselect 0.0", "didSelect 0.2"}));
    EXPECT_FALSE(t->cellForRowAtIndexPath({0, 0})->isSelected());
    t->deselectRowAtIndexPath({0, 2}, true);
    EXPECT_FALSE(t->indexPathForSelectedRow());
    EXPECT_FALSE(t->cellForRowAtIndexPath({0, 2})->isSelected());
}

TEST(TableView, TheRowIsHighlightedWhileHeldAndADragCancelsIt) {
    testkit::HeadlessApp app;
    auto m = std::make_shared<Model>();
    // The content must be taller than the table, or the drag would have nothing to scroll.
    m->rows = {40};
    auto t = makeTable(m);
    app.show(t);
    app.touchDown({100, 66});
    app.advance(0.2);  // past the scroll view's content delay
    EXPECT_TRUE(t->cellForRowAtIndexPath({0, 1})->isHighlighted());
    // The finger moves up 60 points in five steps, from 66 to 6, after the cell already has the
    // touch. The table takes it over as a scroll.
    for (int i = 1; i <= 5; ++i) {
        app.advance(0.02);
        app.touchMove({100, 66.0 - 12 * i});
    }
    app.touchUp({100, 6});
    // Not even willSelect is sent, since the choice is made when the finger lifts and by then the
    // touch belongs to the scroll.
    EXPECT_TRUE(m->calls.empty());
    EXPECT_FALSE(t->indexPathForSelectedRow());
    for (const auto& cell : t->visibleCells()) EXPECT_FALSE(cell->isHighlighted());
}

TEST(TableView, SelectionOffOrAReloadLeavesNothingSelected) {
    testkit::HeadlessApp app;
    auto m = std::make_shared<Model>();
    auto t = makeTable(m);
    app.show(t);
    t->selectRowAtIndexPath(IndexPath{0, 2}, false, TableViewScrollPosition::None);
    // A reload drops the selection, because the old index path may stand for a different row in
    // the new data.
    t->reloadData();
    EXPECT_FALSE(t->indexPathForSelectedRow());
    t->setAllowsSelection(false);
    app.tap({100, 20});
    EXPECT_TRUE(m->calls.empty());
    // The list has 20 rows, so row 99 does not exist and nothing becomes selected.
    t->selectRowAtIndexPath(IndexPath{0, 99}, false, TableViewScrollPosition::None);
    EXPECT_FALSE(t->indexPathForSelectedRow());
}

TEST(TableView, SelectingARowCanScrollItIntoView) {
    auto m = std::make_shared<Model>();
    auto t = makeTable(m);
    t->selectRowAtIndexPath(IndexPath{0, 15}, false, TableViewScrollPosition::Top);
    // Row 15 starts at 660. The largest offset is 880 - 200 = 680, so the row can go right to the
    // top.
    EXPECT_EQ(t->contentOffset().y, 15 * 44);
    ASSERT_TRUE(t->cellForRowAtIndexPath({0, 15}));
    EXPECT_TRUE(t->cellForRowAtIndexPath({0, 15})->isSelected());
}

TEST(TableView, TheDetailButtonReportsItsRow) {
    struct Detail : Model {
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t,
                                                             const IndexPath& p) override {
            // Uses the base method for reuse, text and tag, and sets the accessory on each
            // request, so reused cells have it too.
            auto cell = Model::cellForRowAtIndexPath(t, p);
            cell->setAccessoryType(TableViewCellAccessoryType::DetailDisclosureButton);
            return cell;
        }
    };
    testkit::HeadlessApp app;
    auto m = std::make_shared<Detail>();
    auto t = makeTable(m);
    app.show(t);
    app.render();
    // The button sits 10 points in from the right edge and 14 more reach its middle, so x is 276.
    // The y is the middle of row 1.
    app.tap({300 - 10 - 14, 44 + 22});  // the button of row 1
    // The button keeps the tap for itself: the row reports no willSelect and is not selected.
    EXPECT_EQ(m->calls, (std::vector<std::string>{"accessory 0.1"}));
}

// --- cell styles ---

struct StyleCase {
    const char* name;
    TableViewCellStyle style;
    TableViewCellAccessoryType accessory;
    bool image;
    bool hasDetail;
    // What is left for the labels once the accessory has taken its part of the 320 points.
    double contentWidth;
    double textX;
    // False for the subtitle style, where title and detail are centred as a pair and neither
    // alone.
    bool textCentredVertically;
};

class CellStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(CellStyles, LayOutTheirLabels) {
    const StyleCase& c = GetParam();
    TableViewCell cell(c.style, "S");
    cell.setFrame({0, 0, 320, 60});
    cell.textLabel()->setText("Title");
    // The default style has no detail label and gives null, so the text is set only where there is
    // one.
    if (auto d = cell.detailTextLabel()) d->setText("Detail");
    EXPECT_EQ(cell.detailTextLabel() != nullptr, c.hasDetail);
    if (c.image) cell.imageView()->setImage(gfx::Image::create(30, 30));
    cell.setAccessoryType(c.accessory);
    // Frames are worked out in layout, so it must run after the last change and before they are
    // read.
    cell.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(cell.contentView()->frame().width(), c.contentWidth);
    Rect text = cell.textLabel()->frame();
    EXPECT_DOUBLE_EQ(text.x(), c.textX);
    EXPECT_LE(text.maxX(), c.contentWidth);
    if (c.textCentredVertically) {
        EXPECT_DOUBLE_EQ(text.midY(), 30);
    } else {  // title over detail, the pair centred
        Rect detail = cell.detailTextLabel()->frame();
        EXPECT_DOUBLE_EQ(detail.y(), text.maxY());
        // The middle of the stacked pair is checked with a small tolerance, as the label heights
        // come from the font and may not be round.
        EXPECT_NEAR((text.minY() + detail.maxY()) / 2, 30, 1e-9);
    }
    if (c.hasDetail && c.textCentredVertically) {  // value styles: side by side
        EXPECT_GE(cell.detailTextLabel()->frame().x(), text.maxX());
        EXPECT_LE(cell.detailTextLabel()->frame().maxX(), c.contentWidth);
    }
}

// Text starts at 10, or at 50 after a 30-point image with 10 on each side. The accessories narrow
// the content by different amounts: 20 for the disclosure mark (300), 24 for the checkmark (296)
// and 39 for the detail button (281).
INSTANTIATE_TEST_SUITE_P(
    Styles, CellStyles,
    ::testing::Values(StyleCase{"default", TableViewCellStyle::Default,
                                TableViewCellAccessoryType::None, false, false, 320, 10, true},
                      StyleCase{"defaultImage", TableViewCellStyle::Default,
                                TableViewCellAccessoryType::None, true, false, 320, 50, true},
                      StyleCase{"disclosure", TableViewCellStyle::Default,
                                TableViewCellAccessoryType::DisclosureIndicator, false, false, 300,
                                10, true},
                      StyleCase{"subtitle", TableViewCellStyle::Subtitle,
                                TableViewCellAccessoryType::None, false, true, 320, 10, false},
                      StyleCase{"subtitleImageCheck", TableViewCellStyle::Subtitle,
                                TableViewCellAccessoryType::Checkmark, true, true, 296, 50, false},
                      StyleCase{"value1", TableViewCellStyle::Value1,
                                TableViewCellAccessoryType::None, false, true, 320, 10, true},
                      StyleCase{"value2Detail", TableViewCellStyle::Value2,
                                TableViewCellAccessoryType::DetailDisclosureButton, false, true,
                                281, 10, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellStyles, ACustomAccessoryViewNarrowsTheContent) {
    TableViewCell cell(TableViewCellStyle::Subtitle, "S");
    cell.setFrame({0, 0, 320, 40});
    cell.setAccessoryView(std::make_shared<View>(Rect{0, 0, 94, 27}));
    cell.layoutIfNeeded();
    // The view keeps its size, stands 10 points from the right edge, 320 - 10 - 94 = 216, and is
    // centred in the row, (40 - 27) / 2 = 6.5.
    EXPECT_EQ(cell.accessoryView()->frame(), (Rect{216, 6.5, 94, 27}));
    EXPECT_DOUBLE_EQ(cell.contentView()->frame().width(), 216);
}

struct SelectionLook {
    const char* name;
    TableViewCellSelectionStyle style;
    bool highlight;
    Color band;  // the middle of the row, left of the text
};

class CellSelectionLook : public ::testing::TestWithParam<SelectionLook> {};

TEST_P(CellSelectionLook, DrawsTheBandAndWhitensTheLabels) {
    const SelectionLook& c = GetParam();
    testkit::HeadlessApp app;
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "S");
    cell->setFrame({0, 0, 320, 44});
    cell->setBackgroundColor(Color::whiteColor());
    cell->textLabel()->setText("Row");
    cell->setSelectionStyle(c.style);
    cell->setHighlighted(c.highlight);
    app.show(cell);
    // Text starts at 10, so at x 4 there is nothing but the background or the band.
    Color p = app.pixel(4, 22);
    EXPECT_NEAR(p.r, c.band.r, 0.08) << c.name;
    EXPECT_NEAR(p.g, c.band.g, 0.08);
    EXPECT_NEAR(p.b, c.band.b, 0.08);
    // The labels turn white only together with a band. With the None style a highlighted cell
    // keeps its look.
    bool white = c.highlight && c.style != TableViewCellSelectionStyle::None;
    EXPECT_EQ(cell->textLabel()->isHighlighted(), white);
}

// The idle case shows that a style alone draws nothing until the cell is highlighted.
INSTANTIATE_TEST_SUITE_P(
    Looks, CellSelectionLook,
    ::testing::Values(
        SelectionLook{"idle", TableViewCellSelectionStyle::Blue, false, Color::whiteColor()},
        SelectionLook{"blue", TableViewCellSelectionStyle::Blue, true, Color{0.01, 0.46, 0.93, 1}},
        SelectionLook{"gray", TableViewCellSelectionStyle::Gray, true, Color::white(0.64)},
        SelectionLook{"none", TableViewCellSelectionStyle::None, true, Color::whiteColor()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableView, SeparatorsAndMarksAreDrawn) {
    testkit::HeadlessApp app;
    struct Marked : Model {
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t,
                                                             const IndexPath& p) override {
            auto cell = Model::cellForRowAtIndexPath(t, p);
            cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
            return cell;
        }
    };
    auto m = std::make_shared<Marked>();
    auto t = makeTable(m);
    t->setSeparatorColor(Color::redColor());
    app.show(t);
    Color line = app.pixel(150, 43);  // the bottom line of row 0
    // White has as much red as the line does, so it is the low green that shows the line was
    // drawn.
    EXPECT_GT(line.r, 0.9);
    EXPECT_LT(line.g, 0.1);
    // The chevron at the right edge is darker than the white row.
    bool dark = false;
    // Searches the 20 points the accessory takes instead of one exact pixel, so small changes in
    // the shape of the chevron do not matter.
    for (int x = 280; x < 300; ++x) dark = dark || app.pixel(x, 22).r < 0.7;
    EXPECT_TRUE(dark);
    t->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    // The same pixel is white again, which also shows that changing the style redraws the rows.
    EXPECT_GT(app.pixel(150, 43).g, 0.9);
}

// --- headers, footers, indicators ---

TEST(TableView, APlainHeaderStaysPinnedUntilTheNextPushesIt) {
    auto m = std::make_shared<Model>();
    m->rows = {10, 10};
    m->headers = {{0, "First"}, {1, "Second"}};
    auto t = makeTable(m);
    ASSERT_TRUE(t->headerViewForSection(0));
    EXPECT_EQ(t->headerViewForSection(0)->frame().y(), 0);
    t->setContentOffset({0, 100});
    // Frames are in content coordinates, so a header pinned to the top edge has the offset itself
    // as its y.
    EXPECT_EQ(t->headerViewForSection(0)->frame().y(), 100);  // pinned to the top
    // Section 0 ends at 22 + 440 = 462: its header is pushed up by section 1's.
    t->setContentOffset({0, 450});
    // Pinned at 450 it would reach 472, past the end of its section at 462, so it is held at 440.
    EXPECT_EQ(t->headerViewForSection(0)->frame().y(), 462 - 22);
    ASSERT_TRUE(t->headerViewForSection(1));
    EXPECT_EQ(t->headerViewForSection(1)->frame().y(), 462);
    t->setContentOffset({0, 600});
    // Section 0 has left the bounds completely, so its header view is gone and the second header
    // takes the pinned place.
    EXPECT_FALSE(t->headerViewForSection(0));
    EXPECT_EQ(t->headerViewForSection(1)->frame().y(), 600);
    // Headers stay over the rows that pass under them.
    EXPECT_EQ(t->subviews().back(), t->headerViewForSection(1));
}

TEST(TableView, DelegateViewsAndTableHeaderAndFooter) {
    struct Views : Model {
        // A view from the delegate takes the place of a title header. The tag shows that it is
        // this view which the table put in.
        ViewPtr viewForHeaderInSection(TableView&, int s) override {
            auto v = std::make_shared<View>();
            v->setTag(500 + s);
            return v;
        }
        double heightForHeaderInSection(TableView&, int) override { return 30; }
    };
    auto m = std::make_shared<Views>();
    m->rows = {2};
    auto t = makeTable(m);
    // Only the height of 50 matters. The footer's frame below shows how the table sets the width
    // to its own 300, whatever the view had.
    t->setTableHeaderView(std::make_shared<View>(Rect{0, 0, 1, 50}));
    auto footer = std::make_shared<View>(Rect{0, 0, 320, 40});
    t->setTableFooterView(footer);
    t->reloadData();
    EXPECT_EQ(t->headerViewForSection(0)->tag(), 500);
    EXPECT_EQ(t->headerViewForSection(0)->frame(), (Rect{0, 50, 300, 30}));
    EXPECT_EQ(t->rectForRowAtIndexPath({0, 0}).y(), 80);
    // The footer follows the last row: 50 for the table header, 30 for the section header and 88
    // for two rows make 168.
    EXPECT_EQ(footer->frame(), (Rect{0, 80 + 88, 300, 40}));
    EXPECT_DOUBLE_EQ(t->contentSize().height, 50 + 30 + 88 + 40);
    t->setTableFooterView(nullptr);  // the spinner footer goes away
    // The height shrinks at once, without a reload.
    EXPECT_DOUBLE_EQ(t->contentSize().height, 50 + 30 + 88);
    EXPECT_EQ(footer->superview(), nullptr);
}

TEST(ScrollIndicators, ShowWhileScrollingAndGoHalfASecondLater) {
    testkit::HeadlessApp app;
    auto m = std::make_shared<Model>();
    m->rows = {100};  // 4400 points of content in 200
    auto t = makeTable(m);
    app.show(t);
    EXPECT_FALSE(t->scrollIndicatorsShown());
    t->setContentOffset({0, 2100});
    EXPECT_TRUE(t->scrollIndicatorsShown());
    Rect bar = t->verticalIndicatorRect();
    // The bar is 3 points wide and stands 2 in from the right edge.
    EXPECT_EQ(bar.x(), 300 - 2 - 3);
    // The track is 200 less 2 at each end. The visible share would give 196 * 200 / 4400, about
    // 8.9 points, so the minimum of 20 applies.
    EXPECT_NEAR(bar.height(), 196 * 200 / 4400.0 < 20 ? 20 : 196 * 200 / 4400.0, 1e-9);
    // The rectangle is in content coordinates, so the offset is taken off to get the place on
    // screen. 2100 is half of the largest offset 4200, which puts the bar in the middle.
    EXPECT_NEAR(bar.midY() - 2100, 100, 2);  // about the middle of the bounds
    EXPECT_LT(app.pixel(296, int(bar.midY() - 2100)).r, 0.7);
    // A little more than the half second, so the indicator has had time to go.
    app.advance(0.6);
    EXPECT_FALSE(t->scrollIndicatorsShown());
    EXPECT_GT(app.pixel(296, int(bar.midY() - 2100)).r, 0.9);
    t->setShowsVerticalScrollIndicator(false);
    EXPECT_TRUE(t->verticalIndicatorRect().isEmpty());
}

// --- drawing ---

TEST(Backing, AViewThatDrawsNothingKeepsNoPicture) {
    // Says that it draws, but paints only when told to, which separates being asked to draw from
    // having drawn something.
    struct Builder : View {
        using View::View;
        bool paint = false;
        bool drawsContent() const override { return true; }
        void drawRect(gfx::Context& ctx, const Rect&) override {
            if (paint) ctx.fillRect({0, 0, 10, 10});
            // Builds subviews only (as widgets that lay out in drawRect do).
            if (subviews().empty()) addSubview(std::make_shared<View>(Rect{0, 0, 5, 5}));
        }
    };
    testkit::HeadlessApp app;
    // The two frames do not overlap, and they differ in paint, so the backing can be put down to
    // that.
    auto idle = std::make_shared<Builder>(Rect{0, 0, 1024, 352});
    auto drawn = std::make_shared<Builder>(Rect{0, 400, 100, 100});
    drawn->paint = true;
    app.show(idle);
    app.show(drawn);
    app.render();
    // Adding a subview while drawing must not cause another display, or the view would be drawn
    // again for nothing.
    EXPECT_EQ(idle->displayCount(), 1);
    EXPECT_FALSE(idle->hasBacking());
    // Shows that drawRect did run, so the missing picture is due to nothing being painted.
    EXPECT_EQ(idle->subviews().size(), 1u);
    EXPECT_TRUE(drawn->hasBacking());
}
