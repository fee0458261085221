#include "platform/ui/TableView.h"

#include <algorithm>

#include "platform/foundation/Log.h"

namespace ui {

void TableViewCell::setHighlighted(bool on) {
    highlighted_ = on;
    markDirty();
}

void TableViewCell::setSelected(bool on) {
    selected_ = on;
    markDirty();
}

void TableViewCell::describe(std::string& out) const {
    if (highlighted_) out += " highlighted";
    if (selected_) out += " selected";
}

int TableView::numberOfRowsInSection(int section) {
    auto ds = dataSource_.lock();
    if (!ds || section < 0 || section >= ds->numberOfSectionsInTableView(*this)) return 0;
    return std::max(0, ds->numberOfRowsInSection(*this, section));
}

Size TableView::contentSize() {
    auto ds = dataSource_.lock();
    int rows = 0;
    if (ds)
        for (int s = 0; s < ds->numberOfSectionsInTableView(*this); ++s)
            rows += numberOfRowsInSection(s);
    const Size size{bounds().width(), rows * rowHeight_};
    if (ScrollView::contentSize() != size) setContentSize(size);
    return size;
}

void TableView::reloadData() {
    for (const auto& [path, cell] : cells_) cell->removeFromSuperview();
    cells_.clear();
    contentSize();
    auto ds = dataSource_.lock();
    if (!ds) return;
    for (int s = 0; s < ds->numberOfSectionsInTableView(*this); ++s)
        for (int r = 0; r < numberOfRowsInSection(s); ++r) {
            const IndexPath path{s, r};
            auto cell = ds->cellForRowAtIndexPath(*this, path);
            if (!cell) continue;
            cell->setFrame(rectForRow(path));
            addSubview(cell);
            cells_.emplace_back(path, cell);
        }
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& path) const {
    for (const auto& [p, cell] : cells_)
        if (p == path) return cell;
    return nullptr;
}

void TableView::setContentOffset(Point p, bool animated) {
    contentSize();
    ScrollView::setContentOffset(p);
    lastScrollAnimated_ = animated;
    ++scrollCount_;
}

Rect TableView::rectForRow(const IndexPath& path) {
    int before = 0;
    for (int s = 0; s < path.section; ++s) before += numberOfRowsInSection(s);
    return {0, (before + path.row) * rowHeight_, bounds().width(), rowHeight_};
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position,
                                       bool animated) {
    if (path.row < 0 || path.row >= numberOfRowsInSection(path.section)) {
        RC_LOGE("TableView::scrollToRowAtIndexPath row %d of section %d does not exist", path.row,
                path.section);
        return;
    }
    Rect r = rectForRow(path);
    double h = bounds().height(), y = contentOffset().y;
    switch (position) {
        case TableViewScrollPosition::Top:
            y = r.minY();
            break;
        case TableViewScrollPosition::Middle:
            y = r.midY() - h / 2;
            break;
        case TableViewScrollPosition::Bottom:
            y = r.maxY() - h;
            break;
        case TableViewScrollPosition::None:
            if (r.minY() < y) y = r.minY();
            if (r.maxY() > y + h) y = r.maxY() - h;
            break;
    }
    double maxY = std::max(0.0, contentSize().height - h);
    setContentOffset({contentOffset().x, std::clamp(y, 0.0, maxY)}, animated);
}

}  // namespace ui
