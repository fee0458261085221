// A scrolling list of rows in sections, in the manner of UIKit's table view.
//
// The data source gives the sections, the rows and a cell per row; the
// delegate gives heights, header and footer views, and hears about display and
// selection. Only the rows that meet the bounds have cells: rows that scroll
// away go back to a pool by their reuse identifier, from which the data source
// takes them again (dequeueReusableCellWithIdentifier). Row positions are kept
// as running sums, so finding the visible rows is a binary search and the
// cost of a scrolled frame follows the number of visible rows, not the
// number of rows. reloadData asks for every height again and drops the
// selection; reloadRowsAtIndexPaths builds just those rows' cells again;
// insertRowsAtIndexPaths and deleteRowsAtIndexPaths ask only for the new
// rows' heights.
//
// Plain tables keep the header of the section at the top pinned while its
// rows pass under it; grouped tables inset the rows and round each group.
// A tap highlights the row at touch-down (after the scroll view's content
// delay) and selects it at touch-up; a drag cancels it. scrollToRowAtIndexPath
// sets the offset at once and records whether it was asked to animate.
//
// Thread: the main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath&) const = default;
    auto operator<=>(const IndexPath&) const = default;
};

// UIKit's ordinals.
enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewRowAnimation { Fade = 0, Right, Left, Top, Bottom, None, Middle };

class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& table) { return 1; }
    virtual int numberOfRowsInSection(TableView& table, int section) { return 0; }
    // Null: the row has no cell (it keeps its height, nothing is drawn).
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                                 const IndexPath& path) {
        return nullptr;
    }
    virtual std::optional<std::string> titleForHeaderInSection(TableView& table, int section) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(TableView& table, int section) {
        return std::nullopt;
    }
};

class TableViewDelegate : public ScrollViewDelegate {
  public:
    // A height below 0 asks for the table's own choice.
    static constexpr double kAutomaticDimension = -1;

    virtual double heightForRowAtIndexPath(TableView& table, const IndexPath& path);
    virtual double heightForHeaderInSection(TableView& table, int section) {
        return kAutomaticDimension;
    }
    virtual double heightForFooterInSection(TableView& table, int section) {
        return kAutomaticDimension;
    }
    virtual ViewPtr viewForHeaderInSection(TableView& table, int section) { return nullptr; }
    virtual ViewPtr viewForFooterInSection(TableView& table, int section) { return nullptr; }
    virtual void willDisplayCell(TableView& table, TableViewCell& cell, const IndexPath& path) {}
    virtual void didEndDisplayingCell(TableView& table, TableViewCell& cell,
                                      const IndexPath& path) {}
    virtual bool shouldHighlightRowAtIndexPath(TableView& table, const IndexPath& path) {
        return true;
    }
    // The row to select instead, or none to select nothing.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& table,
                                                              const IndexPath& path) {
        return path;
    }
    virtual void didSelectRowAtIndexPath(TableView& table, const IndexPath& path) {}
    virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView& table,
                                                                const IndexPath& path) {
        return path;
    }
    virtual void didDeselectRowAtIndexPath(TableView& table, const IndexPath& path) {}
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView& table, const IndexPath& path) {
    }
};

class TableView : public ScrollView {
  public:
    static constexpr double kDefaultRowHeight = 44;
    static constexpr double kPlainHeaderHeight = 22;
    static constexpr double kGroupedSpacing = 10;
    // A grouped title's line over the spacing.
    static constexpr double kGroupedTitleHeight = 26;
    // Grouped rows are inset by this much from each side (more on wide tables).
    static constexpr double kGroupedMargin = 10;
    static constexpr double kGroupedWideMargin = 45;
    static constexpr double kGroupedWideWidth = 400;

    TableView();
    explicit TableView(const Rect& frame, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;
    const char* className() const override { return "TableView"; }

    TableViewStyle style() const { return style_; }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> ds);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(const std::shared_ptr<TableViewDelegate>& d);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h);
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double h);
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double h);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    const Color& separatorColor() const { return separatorColor_; }
    void setSeparatorColor(const Color& c);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }

    // Above the first and below the last section; they scroll with the rows.
    const ViewPtr& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(ViewPtr v);
    const ViewPtr& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(ViewPtr v);
    // Behind the rows, filling the bounds; null for none.
    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr v);

    // Data.
    void reloadData();
    // reloadData once, at the next layout pass or when the data is next
    // asked for, however often this is called before: a list whose data
    // changes many times a frame is reloaded once a frame.
    void setNeedsReloadData();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                TableViewRowAnimation animation);
    // Rows that the data source has added or removed since the table last
    // asked: only the new rows' heights are asked, the rows already there
    // keep theirs and their cells (moved to their new places), and only
    // rows that come into the bounds get cells. Deleted paths are the old
    // rows', inserted ones the new rows'. Counts that do not add up to the
    // data source's reload the whole table.
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                TableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths,
                                TableViewRowAnimation animation);
    // Both at once (deletions first), as one change.
    void updateRows(std::vector<IndexPath> deleted, std::vector<IndexPath> inserted);
    int numberOfSections();
    int numberOfRowsInSection(int section);
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& id);

    // Geometry, in content coordinates.
    Size contentSize();
    Rect rectForSection(int section);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    Rect rectForRowAtIndexPath(const IndexPath& path);
    Rect rectForRow(const IndexPath& path) { return rectForRowAtIndexPath(path); }
    std::optional<IndexPath> indexPathForRowAtPoint(Point p);
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect& r);

    // The cells on screen.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& path) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // The header or footer view shown for a section, if on screen.
    ViewPtr headerViewForSection(int section) const;
    ViewPtr footerViewForSection(int section) const;

    // Selection.
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const std::optional<IndexPath>& path, bool animated,
                              TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& path, bool animated);

    // Scrolling.
    using ScrollView::setContentOffset;
    void setContentOffset(Point p, bool animated);
    bool lastScrollAnimated() const { return lastScrollAnimated_; }
    int scrollCount() const { return scrollCount_; }
    void scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position,
                                bool animated);

    // How often cells were asked for and handed out again (tests, benchmarks).
    int cellRequests() const { return cellRequests_; }
    int reuses() const { return reuses_; }

    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    void describe(std::string& out) const override;

    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;

  private:
    struct Section {
        double top = 0;
        double header = 0;
        double footer = 0;
        std::vector<double> rowTops;  // rows + 1 running positions
        std::optional<std::string> headerTitle, footerTitle;
        double rowsTop() const { return rowTops.front(); }
        double rowsEnd() const { return rowTops.back(); }
        double end() const { return rowsEnd() + footer; }
        int rows() const { return int(rowTops.size()) - 1; }
    };
    void ensureData();
    void computeGeometry();
    bool validPath(const IndexPath& p);
    double rowX() const;
    double rowWidth() const;
    // Builds the cells, headers and footers the bounds meet and pools the rest.
    void tile();
    void enqueue(const IndexPath& path, const std::shared_ptr<TableViewCell>& cell);
    void placeCell(const IndexPath& path, TableViewCell& cell);
    ViewPtr makeSupplementary(int section, bool header);
    void placeSupplementaries();
    size_t cellInsertIndex() const;
    void finishTouch(bool select);
    void accessoryTapped(TableViewCell& cell);

    TableViewStyle style_ = TableViewStyle::Plain;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    double rowHeight_ = kDefaultRowHeight;
    double sectionHeaderHeight_;
    double sectionFooterHeight_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    Color separatorColor_{0.88, 0.88, 0.88, 1};
    bool allowsSelection_ = true;
    ViewPtr tableHeaderView_, tableFooterView_, backgroundView_;

    bool needsData_ = true;
    bool needsReload_ = false;
    bool tiling_ = false;
    std::vector<Section> sections_;
    double contentHeight_ = 0;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::map<int, ViewPtr> headers_, footers_;
    std::vector<ViewPtr> titleViewPool_;  // the table's own title bars, for reuse

    std::optional<IndexPath> selected_;
    std::optional<IndexPath> pressed_;
    bool lastScrollAnimated_ = false;
    int scrollCount_ = 0;
    int cellRequests_ = 0;
    int reuses_ = 0;
};

}  // namespace ui
