// The small table view the shared widgets need today, on the scroll view:
// rows of every section one after another at a fixed row height, the content
// size they make, the cells the data source gives (placed by reloadData, no
// reuse), and scrolling a row into a position (the offset is set at once;
// "animated" is recorded). Cells carry the highlighted and selected state
// widgets follow. Dragging scrolls as any scroll view does.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/ScrollView.h"

namespace ui {

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath&) const = default;
};

enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };

class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& table) { return 1; }
    virtual int numberOfRowsInSection(TableView& table, int section) { return 0; }
    // Null: the row has no cell.
    virtual std::shared_ptr<class TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                                       const IndexPath& path) {
        return nullptr;
    }
};

class TableViewCell : public View {
  public:
    using View::View;
    const char* className() const override { return "TableViewCell"; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    void describe(std::string& out) const override;

  private:
    bool highlighted_ = false;
    bool selected_ = false;
};

class TableView : public ScrollView {
  public:
    using ScrollView::ScrollView;
    const char* className() const override { return "TableView"; }

    void setDataSource(std::weak_ptr<TableViewDataSource> ds) { dataSource_ = std::move(ds); }
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    int numberOfRowsInSection(int section);

    // Rows of every section one after another; the scroll view's content
    // size follows.
    Size contentSize();
    // Asks the data source for every row's cell and places it.
    void reloadData();
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& path) const;
    using ScrollView::setContentOffset;
    void setContentOffset(Point p, bool animated);
    bool lastScrollAnimated() const { return lastScrollAnimated_; }
    int scrollCount() const { return scrollCount_; }

    Rect rectForRow(const IndexPath& path);
    void scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position,
                                bool animated);

  private:
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::vector<std::pair<IndexPath, std::shared_ptr<TableViewCell>>> cells_;
    double rowHeight_ = 44;
    bool lastScrollAnimated_ = false;
    int scrollCount_ = 0;
};

}  // namespace ui
