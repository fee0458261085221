/*
 * Turns the answers of a data source and a delegate into a list of vertical positions, and keeps
 * cells as subviews just for the rows that cut the bounds. Setters mark the geometry or the whole
 * content as stale and ask for a layout; the next layout or geometry question measures again, and
 * tile() then recycles, requests and places cells. Scrolling changes the bounds and so tiles too.
 * Row edits shift the known positions and renumber cells and selection, falling back to a full
 * reload when the counts disagree. The tiling_ flag keeps callbacks made during a tile from
 * replacing the positions being walked.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"

namespace ui {

// A delegate that does not override this gives the same heights as a table without a delegate.
double TableViewDelegate::heightForRowAtIndexPath(TableView& table, const IndexPath&) {
    return table.rowHeight();
}

namespace {

// The table's own header and footer for a section title.
class TitleBar : public View {
  public:
    TitleBar(bool grouped, bool footer) : grouped_(grouped), footer_(footer) {
        label_ = std::make_shared<Label>();
        label_->setBackgroundColor(std::nullopt);
        if (grouped) {
            label_->setFont(footer ? Font::systemFont(15) : Font::boldSystemFont(17));
            label_->setTextColor(Color{0.30, 0.34, 0.42, 1});
            if (footer) label_->setTextAlignment(TextAlignment::Center);
        } else {
            label_->setFont(Font::boldSystemFont(18));
            label_->setTextColor(Color::whiteColor());
        }
        setUserInteractionEnabled(false);
    }
    const char* className() const override { return "TableViewHeaderFooterView"; }
    void setTitle(const std::string& t) {
        // The label goes in with the first title. A bar that comes back from the pool already has
        // it and just gets new text.
        if (label_->superview().get() != this) addSubview(label_);
        label_->setText(t);
    }
    // In a bar 40 high with a label 22 high, a grouped header's label starts at 40 - 22 - 4 = 14,
    // a grouped footer's at 4 and a plain one's at 9.
    void layoutSubviews() override {
        Rect b = bounds();
        double inset = grouped_ ? 20 : 12;
        double h = std::min(b.height(), label_->font().lineHeight() + 2);
        // A grouped title sits on the rows below it; a footer under the rows.
        double y = grouped_ && !footer_ ? b.height() - h - 4 : grouped_ ? 4 : (b.height() - h) / 2;
        label_->setFrame({inset, y, std::max(0.0, b.width() - 2 * inset), h});
    }

  protected:
    // Grouped titles paint nothing here, so the table's background shows behind them. Plain bars
    // get a gradient and a darker line one point high along the bottom.
    void drawContent(gfx::Context& ctx) override {
        if (grouped_) return;
        Rect b = bounds();
        ctx.save();
        ctx.beginPath();
        ctx.addRect(b);
        ctx.clip();
        ctx.drawLinearGradient(
            {{0, Color{0.56, 0.62, 0.67, 0.95}}, {1, Color{0.72, 0.76, 0.78, 0.95}}}, {0, b.minY()},
            {0, b.maxY()});
        ctx.setFillColor(Color{0.45, 0.51, 0.56, 1});
        ctx.fillRect({b.x(), b.maxY() - 1, b.width(), 1});
        ctx.restore();
    }

  private:
    bool grouped_, footer_;
    std::shared_ptr<Label> label_;
};

}  // namespace

TableView::TableView() : TableView(Rect{}) {}

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Grouped ? kGroupedSpacing : kPlainHeaderHeight),
      sectionFooterHeight_(style == TableViewStyle::Grouped ? kGroupedSpacing
                                                            : kPlainHeaderHeight) {
    setAlwaysBounceVertical(true);
    if (style == TableViewStyle::Grouped) {
        setBackgroundColor(Color{0.84, 0.85, 0.87, 1});
        separatorColor_ = Color{0.67, 0.67, 0.67, 1};
    } else {
        setBackgroundColor(Color::whiteColor());
    }
}

TableView::~TableView() = default;

// Nothing is asked of the source here. The mark makes the next layout or geometry question do the
// measuring, so several setters in a row cost one pass.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> ds) {
    dataSource_ = std::move(ds);
    needsData_ = true;
    setNeedsLayout();
}

void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& d) {
    // The delegate is kept twice: here for the row and section questions, and in the base class
    // for scrolling. Heights can come from it, hence the new measuring.
    tableDelegate_ = d;
    ScrollView::setDelegate(d);
    needsData_ = true;
    setNeedsLayout();
}

void TableView::setRowHeight(double h) {
    // A negative height would make the row positions run backwards, and the binary searches over
    // them need ascending values.
    rowHeight_ = std::max(0.0, h);
    needsData_ = true;
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double h) {
    sectionHeaderHeight_ = std::max(0.0, h);
    needsData_ = true;
    setNeedsLayout();
}

void TableView::setSectionFooterHeight(double h) {
    sectionFooterHeight_ = std::max(0.0, h);
    needsData_ = true;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
    separatorStyle_ = s;
    for (auto& [path, cell] : visible_) placeCell(path, *cell);
}

void TableView::setSeparatorColor(const Color& c) {
    separatorColor_ = c;
    for (auto& [path, cell] : visible_) placeCell(path, *cell);
}

void TableView::setTableHeaderView(ViewPtr v) {
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(v);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    // The first section starts below this view, so another height moves all rows.
    needsData_ = true;
    setNeedsLayout();
}

void TableView::setTableFooterView(ViewPtr v) {
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(v);
    if (tableFooterView_) addSubview(tableFooterView_);
    needsData_ = true;
    setNeedsLayout();
}

void TableView::setBackgroundView(ViewPtr v) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) {
        backgroundView_->setUserInteractionEnabled(false);
        // At index 0 the view lies behind everything; cellInsertIndex() then puts the cells just
        // above it.
        insertSubview(backgroundView_, 0);
        backgroundView_->setFrame(bounds());
    }
}

// --- data and geometry ---

void TableView::ensureData() {
    // During a tile the positions in hand are used even if they are marked stale. Measuring now
    // would replace sections_ while tile() and its helpers hold iterators and references into it.
    if (tiling_) return;
    // The reload is tested first because it includes the measuring.
    if (needsReload_)
        reloadData();
    else if (needsData_)
        computeGeometry();
}

// Walks down the table with a running y and stores where each section and row starts. With no
// table header view, a header of 20 and two rows of 44 give top 0 and rowTops {20, 64, 108};
// without a footer the next section then starts at 108. Each row's height is asked for, but no
// cell is made.
void TableView::computeGeometry() {
    // Cleared before the callbacks run, so a data source that asks the table something does not
    // find the mark and start measuring again. A setter called from a callback sets it anew, and
    // that mark survives.
    needsData_ = false;
    auto ds = dataSource_.lock();
    auto d = tableDelegate_.lock();
    sections_.clear();
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    int count = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    sections_.resize(size_t(count));
    bool grouped = style_ == TableViewStyle::Grouped;
    for (int s = 0; s < count; ++s) {
        Section& sec = sections_[size_t(s)];
        sec.top = y;
        sec.headerTitle = ds->titleForHeaderInSection(*this, s);
        sec.footerTitle = ds->titleForFooterInSection(*this, s);
        double hh =
            d ? d->heightForHeaderInSection(*this, s) : TableViewDelegate::kAutomaticDimension;
        // A negative answer stands for automatic. Grouped sections then get their spacing, and
        // more room if there is a title text; plain ones get a bar if there is a title or a view,
        // otherwise nothing. An explicit 0 is kept and shows no header.
        if (hh < 0) {
            // The view asked for here just tells whether there is one. The view to be shown is
            // asked for again in makeSupplementary(), so a delegate must expect more than one call
            // per section.
            bool has = sec.headerTitle || (d && d->viewForHeaderInSection(*this, s));
            hh = grouped ? sectionHeaderHeight_ + (sec.headerTitle ? kGroupedTitleHeight : 0)
                 : has   ? sectionHeaderHeight_
                         : 0;
        }
        sec.header = hh;
        int rows = std::max(0, ds->numberOfRowsInSection(*this, s));
        // One entry more than there are rows: the last is where the rows end and the footer
        // begins. Row i is thus rowTops[i + 1] - rowTops[i] high, and a section without rows still
        // has a valid end.
        sec.rowTops.resize(size_t(rows) + 1);
        double r = y + hh;
        for (int i = 0; i < rows; ++i) {
            sec.rowTops[size_t(i)] = r;
            double h = d ? d->heightForRowAtIndexPath(*this, {s, i}) : rowHeight_;
            r += std::max(0.0, h);
        }
        sec.rowTops[size_t(rows)] = r;
        double fh =
            d ? d->heightForFooterInSection(*this, s) : TableViewDelegate::kAutomaticDimension;
        if (fh < 0) {
            bool has = sec.footerTitle || (d && d->viewForFooterInSection(*this, s));
            fh = grouped ? sectionFooterHeight_ + (sec.footerTitle ? kGroupedTitleHeight : 0)
                 : has   ? sectionFooterHeight_
                         : 0;
        }
        sec.footer = fh;
        y = r + fh;
    }
    if (tableFooterView_) {
        Rect f = tableFooterView_->frame();
        tableFooterView_->setFrame({0, y, bounds().width(), f.height()});
        y += f.height();
    }
    if (tableHeaderView_) {
        Rect f = tableHeaderView_->frame();
        tableHeaderView_->setFrame({0, 0, bounds().width(), f.height()});
    }
    contentHeight_ = y;
    const Size size{bounds().width(), contentHeight_};
    // Left alone when equal, because a new content size can move the offset and so tile through
    // setBounds().
    if (ScrollView::contentSize() != size) setContentSize(size);
}

int TableView::numberOfSections() {
    ensureData();
    return int(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureData();
    // Answering 0 for a section that does not exist is what lets validPath() refuse such paths
    // without a check of its own.
    if (section < 0 || section >= int(sections_.size())) return 0;
    return sections_[size_t(section)].rows();
}

bool TableView::validPath(const IndexPath& p) {
    return p.row >= 0 && p.row < numberOfRowsInSection(p.section);
}

Size TableView::contentSize() {
    ensureData();
    // The width follows the bounds, which may have changed since the last measuring; the height is
    // the measured one.
    if (ScrollView::contentSize().width != bounds().width())
        setContentSize({bounds().width(), contentHeight_});
    return ScrollView::contentSize();
}

// Plain rows run from edge to edge. Grouped rows are inset by a margin that depends on the table's
// width, and rowWidth() takes it off both sides.
double TableView::rowX() const {
    if (style_ != TableViewStyle::Grouped) return 0;
    return bounds().width() > kGroupedWideWidth ? kGroupedWideMargin : kGroupedMargin;
}

double TableView::rowWidth() const {
    return std::max(0.0, bounds().width() - 2 * rowX());
}

Rect TableView::rectForSection(int section) {
    ensureData();
    if (section < 0 || section >= int(sections_.size())) return {};
    const Section& s = sections_[size_t(section)];
    return {0, s.top, bounds().width(), s.end() - s.top};
}

Rect TableView::rectForHeaderInSection(int section) {
    ensureData();
    if (section < 0 || section >= int(sections_.size())) return {};
    const Section& s = sections_[size_t(section)];
    return {0, s.top, bounds().width(), s.header};
}

Rect TableView::rectForFooterInSection(int section) {
    ensureData();
    if (section < 0 || section >= int(sections_.size())) return {};
    const Section& s = sections_[size_t(section)];
    return {0, s.rowsEnd(), bounds().width(), s.footer};
}

// With rowTops {20, 64, 108}, row 1 is at y 64 and 44 high. A path that does not exist gives an
// empty rectangle.
Rect TableView::rectForRowAtIndexPath(const IndexPath& path) {
    if (!validPath(path)) return {};
    const Section& s = sections_[size_t(path.section)];
    double y0 = s.rowTops[size_t(path.row)], y1 = s.rowTops[size_t(path.row) + 1];
    return {rowX(), y0, rowWidth(), y1 - y0};
}

// Two binary searches find the first section and the first row, so the cost depends on the rows
// found and hardly on the table's size. The paths come out in ascending order, which tile() relies
// on for its own search. A row that merely touches the upper or lower edge is left out.
std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& r) {
    ensureData();
    std::vector<IndexPath> out;
    double y0 = r.minY(), y1 = r.maxY();
    if (r.height() <= 0) return out;
    // The first section that ends below y0.
    auto first = std::partition_point(sections_.begin(), sections_.end(),
                                      [&](const Section& s) { return s.end() <= y0; });
    for (auto it = first; it != sections_.end() && it->top < y1; ++it) {
        const std::vector<double>& tops = it->rowTops;
        int rows = it->rows();
        // The first row whose bottom lies below y0.
        auto row = std::upper_bound(tops.begin() + 1, tops.end(), y0);
        // The search ran over row bottoms, hence the - 1. With rowTops {20, 64, 108} and a
        // rectangle from 70 to 100, it stops at 108, index 2, which gives row 1; row 2 does not
        // exist and ends the loop. In a section without rows it stops at the end, and i = 0 fails
        // at once.
        for (int i = int(row - tops.begin()) - 1; i < rows && tops[size_t(i)] < y1; ++i)
            out.push_back({int(it - sections_.begin()), i});
    }
    return out;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureData();
    if (p.x < 0 || p.x >= bounds().width()) return std::nullopt;
    // A sliver at the point reuses the search above, and the test below settles the edges: a row
    // owns its top but not its bottom, so a point at 64 between two rows belongs to the lower one.
    // The x in grouped margins counts as part of the row.
    for (const IndexPath& path : indexPathsForRowsInRect({0, p.y, 1, 1e-6})) {
        Rect r = rectForRowAtIndexPath(path);
        if (p.y >= r.minY() && p.y < r.maxY()) return path;
    }
    return std::nullopt;
}

// --- cells ---

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& id) {
    auto it = pool_.find(id);
    // Null tells the data source that it has to make a cell itself.
    if (it == pool_.end() || it->second.empty()) return nullptr;
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    // Done on the way out of the pool, so the data source fills a cell that has already been
    // reset.
    cell->prepareForReuse();
    ++reuses_;
    return cell;
}

// A row that is not on screen has no cell here, so callers must expect null.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& path) const {
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    for (const auto& [path, c] : visible_)
        if (c.get() == cell) return path;
    return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (const auto& [path, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (const auto& [path, c] : visible_) out.push_back(path);
    return out;
}

ViewPtr TableView::headerViewForSection(int section) const {
    auto it = headers_.find(section);
    return it == headers_.end() ? nullptr : it->second;
}

ViewPtr TableView::footerViewForSection(int section) const {
    auto it = footers_.find(section);
    return it == footers_.end() ? nullptr : it->second;
}

// The cell leaves the view tree before the delegate hears of it. One without a reuse identifier is
// not pooled, and the table lets go of it.
void TableView::enqueue(const IndexPath& path, const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    if (auto d = tableDelegate_.lock()) d->didEndDisplayingCell(*this, *cell, path);
    if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

// New cells go in at the bottom, above the background view if it is there, so they do not cover
// headers or other subviews.
size_t TableView::cellInsertIndex() const {
    return backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0;
}

void TableView::placeCell(const IndexPath& path, TableViewCell& cell) {
    cell.setFrame(rectForRowAtIndexPath(path));
    cell.setSeparator(separatorStyle_, separatorColor_);
    if (style_ == TableViewStyle::Grouped) {
        int rows = numberOfRowsInSection(path.section);
        using P = TableViewCell::GroupPosition;
        // Three rows give Top, Middle, Bottom. The single row is tested first, as row 0 would
        // otherwise count as Top. This is worked out at each placing, since an insertion or
        // deletion can change which row is first or last.
        cell.setGroupPosition(rows == 1              ? P::Single
                              : path.row == 0        ? P::Top
                              : path.row == rows - 1 ? P::Bottom
                                                     : P::Middle);
    }
}

// Brings the subviews in line with the bounds: finds the rows wanted, pools the cells that left,
// moves those that stay, requests the missing ones and finally places headers and footers.
void TableView::tile() {
    ensureData();
    // Set after ensureData(), which does nothing once the flag is on.
    tiling_ = true;
    Rect b = bounds();
    std::vector<IndexPath> want = indexPathsForRowsInRect(b);
    std::map<IndexPath, std::shared_ptr<TableViewCell>> keep;
    // Rows that left the bounds go back to the pool first, so the new rows
    // can take them.
    for (auto& [path, cell] : visible_) {
        if (std::binary_search(want.begin(), want.end(), path))
            keep.emplace(path, cell);
        else
            enqueue(path, cell);
    }
    visible_ = std::move(keep);
    auto ds = dataSource_.lock();
    for (const IndexPath& path : want) {
        auto it = visible_.find(path);
        if (it != visible_.end()) {
            placeCell(path, *it->second);
            continue;
        }
        // Without a data source no new cells can come, but the cells already placed stay and the
        // headers are still handled below.
        if (!ds) break;
        ++cellRequests_;
        std::shared_ptr<TableViewCell> cell = ds->cellForRowAtIndexPath(*this, path);
        // A row whose cell is null stays blank and is asked for again at the next tile.
        if (!cell) continue;
        // The cell may outlive the table in someone else's hands, so its callback holds the table
        // weakly. It carries no path either, because row edits renumber cells.
        std::weak_ptr<View> weak = weak_from_this();
        cell->onAccessoryButtonTapped = [weak](TableViewCell& c) {
            if (auto t = weak.lock()) static_cast<TableView*>(t.get())->accessoryTapped(c);
        };
        placeCell(path, *cell);
        // Set in both directions, because a recycled cell may still show the selection of its
        // former row.
        cell->setSelected(selected_ && *selected_ == path, false);
        insertSubview(cell, cellInsertIndex());
        visible_.emplace(path, cell);
        // Told last, when frame, separator and selection are set, so what the delegate changes on
        // the cell is not overwritten in this pass.
        if (auto d = tableDelegate_.lock()) d->willDisplayCell(*this, *cell, path);
    }
    placeSupplementaries();
    // Moved along with the bounds, so it stands still while the rows scroll over it.
    if (backgroundView_) backgroundView_->setFrame(b);
    tiling_ = false;
    // A data source that reloaded while it was asked gets its reload now.
    if (needsData_) setNeedsLayout();
}

// A view from the delegate wins over the title text; with neither there is nothing to show. The
// title was stored by computeGeometry(), so the data source is not asked again.
ViewPtr TableView::makeSupplementary(int section, bool header) {
    auto d = tableDelegate_.lock();
    ViewPtr v = d ? (header ? d->viewForHeaderInSection(*this, section)
                            : d->viewForFooterInSection(*this, section))
                  : nullptr;
    if (v) return v;
    const Section& s = sections_[size_t(section)];
    const std::optional<std::string>& title = header ? s.headerTitle : s.footerTitle;
    if (!title) return nullptr;
    bool grouped = style_ == TableViewStyle::Grouped;
    // Plain bars are all alike and come back from the pool; grouped headers
    // and footers differ in their font.
    std::shared_ptr<TitleBar> bar;
    if (!grouped && !titleViewPool_.empty()) {
        // The cast holds because placeSupplementaries() puts nothing but title bars into this
        // pool.
        bar = std::static_pointer_cast<TitleBar>(titleViewPool_.back());
        titleViewPool_.pop_back();
    } else {
        bar = std::make_shared<TitleBar>(grouped, !header);
    }
    bar->setTitle(*title);
    return bar;
}

// Builds new maps of the headers and footers in sight, taking over views from the old maps where
// the section is still shown. Whatever is left in the old maps afterwards has gone out of sight
// and is removed.
void TableView::placeSupplementaries() {
    Rect b = bounds();
    bool plain = style_ == TableViewStyle::Plain;
    std::map<int, ViewPtr> headers, footers;
    auto first = std::partition_point(sections_.begin(), sections_.end(),
                                      [&](const Section& s) { return s.end() <= b.minY(); });
    for (auto it = first; it != sections_.end() && it->top < b.maxY(); ++it) {
        int s = int(it - sections_.begin());
        auto place = [&](bool header, double height, std::map<int, ViewPtr>& now,
                         std::map<int, ViewPtr>& old) {
            if (height <= 0) return;
            double y = header ? it->top : it->rowsEnd();
            // For a section from 100 to 500 with a header of 20, bounds starting at 300 put the
            // header at 300. When they start at 490 it is held at 480, so the section's end pushes
            // it out instead of letting it cover the next one.
            if (plain && header)  // pinned at the top while the section passes
                y = std::max(it->top, std::min(b.minY(), it->end() - height));
            // With rows from 120 to 480 and a footer of 20, bounds ending at 300 put the footer at
            // 280. Bounds ending at 600 leave it at its own place, 480, and bounds ending at 130
            // hold it at 120, the top of the first row.
            if (plain && !header)  // pinned at the bottom while rows are left above it
                y = std::min(it->rowsEnd(), std::max(b.maxY() - height, it->top + it->header));
            if (y >= b.maxY() || y + height <= b.minY()) return;
            ViewPtr v;
            auto found = old.find(s);
            if (found != old.end()) {
                v = found->second;
                old.erase(found);
            } else {
                v = makeSupplementary(s, header);
                // A height without a view or title is legitimate: the space stays empty.
                if (!v) return;
                addSubview(v);
            }
            v->setFrame({0, y, b.width(), height});
            now.emplace(s, v);
        };
        place(true, it->header, headers, headers_);
        place(false, it->footer, footers, footers_);
    }
    for (auto* old : {&headers_, &footers_})
        for (auto& [s, v] : *old) {
            v->removeFromSuperview();
            // Views supplied by the delegate are dropped, not pooled, as they may look different
            // for each section.
            if (plain && dynamic_cast<TitleBar*>(v.get())) titleViewPool_.push_back(v);
        }
    headers_ = std::move(headers);
    footers_ = std::move(footers);
    // Pinned headers stay above the rows that pass under them.
    for (auto& [s, v] : headers_) bringSubviewToFront(v.get());
    for (auto& [s, v] : footers_) bringSubviewToFront(v.get());
}

// Puts the reload off to the next layout or geometry question, so repeated calls end in one
// reload.
void TableView::setNeedsReloadData() {
    needsReload_ = true;
    setNeedsLayout();
}

void TableView::reloadData() {
    // A data source may call this while tile() is asking it for a cell. The mark is picked up at
    // the end of that tile, which asks for a new layout.
    if (tiling_) {
        needsData_ = true;
        return;
    }
    // Has to be cleared before tile(), whose ensureData() would otherwise start the reload over
    // and over.
    needsReload_ = false;
    // The old cells reach the pool before tile() asks for new ones, so they can be used again at
    // once.
    for (auto& [path, cell] : visible_) enqueue(path, cell);
    visible_.clear();
    for (auto* list : {&headers_, &footers_})
        for (auto& [s, v] : *list) v->removeFromSuperview();
    headers_.clear();
    footers_.clear();
    // The old paths may name different rows in the new data.
    selected_.reset();
    pressed_.reset();
    computeGeometry();
    tile();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    if (tiling_) {
        needsData_ = true;
        return;
    }
    if (needsReload_) return reloadData();
    // Heights may change with the rows: all positions are taken again.
    computeGeometry();
    // Just the cells of the named rows are given up, and tile() requests them again. Other cells
    // stay and are moved to their new places. A named row that is out of sight needs nothing, as
    // its cell is requested when it scrolls in.
    for (const IndexPath& p : paths) {
        auto it = visible_.find(p);
        if (it == visible_.end()) continue;
        auto cell = it->second;
        visible_.erase(it);
        enqueue(p, cell);
    }
    tile();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    updateRows({}, paths);
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    updateRows(paths, {});
}

// Deleted paths count in the numbering before the change, inserted ones in the numbering after it.
// The data source must already hold the new rows when this runs. Any mismatch leads to a full
// reload, which also drops the selection.
void TableView::updateRows(std::vector<IndexPath> deleted, std::vector<IndexPath> inserted) {
    if (tiling_ || needsData_) {
        // Nothing measured yet, or measured while being asked: all again.
        reloadData();
        return;
    }
    auto ds = dataSource_.lock();
    auto d = tableDelegate_.lock();
    // Sorting allows the range searches and single walks below. Removing duplicates matters for
    // the counts: a path given twice is one row.
    std::sort(deleted.begin(), deleted.end());
    deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
    std::sort(inserted.begin(), inserted.end());
    inserted.erase(std::unique(inserted.begin(), inserted.end()), inserted.end());
    const int count = int(sections_.size());
    if (!ds || ds->numberOfSectionsInTableView(*this) != count) {
        reloadData();
        return;
    }
    for (const IndexPath& p : deleted)
        if (!validPath(p)) {
            reloadData();
            return;
        }
    // Each changed section's new row heights, and where its old rows went.
    struct Change {
        std::vector<double> heights;
        std::vector<int> moved;  // old row -> new row, -1 deleted
    };
    std::map<int, Change> changes;
    for (int s = 0; s < count; ++s) {
        // The comparison looks at the section alone, so the range covers all of this section's
        // paths and the row 0 in the key plays no part.
        auto del = std::equal_range(
            deleted.begin(), deleted.end(), IndexPath{s, 0},
            [](const IndexPath& a, const IndexPath& b) { return a.section < b.section; });
        auto ins = std::equal_range(
            inserted.begin(), inserted.end(), IndexPath{s, 0},
            [](const IndexPath& a, const IndexPath& b) { return a.section < b.section; });
        if (del.first == del.second && ins.first == ins.second) continue;
        const Section& sec = sections_[size_t(s)];
        const int old = sec.rows();
        // Five rows less two deleted plus one inserted must give four in the data source, with the
        // inserted row between 0 and 3. As the paths are sorted, testing the first and the last is
        // enough.
        const int now = old - int(del.second - del.first) + int(ins.second - ins.first);
        if (ds->numberOfRowsInSection(*this, s) != now ||
            (ins.first != ins.second && std::prev(ins.second)->row >= now) ||
            (ins.first != ins.second && ins.first->row < 0)) {
            reloadData();
            return;
        }
        Change& c = changes[s];
        // With four rows, row 1 deleted and row 2 inserted, kept is {0, 2, 3}. New rows 0, 1 and 3
        // come from old 0, 2 and 3, new row 2 is fresh, and moved ends as {0, -1, 1, 3}.
        c.moved.assign(size_t(old), -1);
        std::vector<int> kept;  // the old rows that stay, in order
        auto gone = del.first;
        for (int r = 0; r < old; ++r) {
            if (gone != del.second && gone->row == r) {
                ++gone;
                continue;
            }
            kept.push_back(r);
        }
        auto added = ins.first;
        size_t next = 0;
        for (int r = 0; r < now; ++r) {
            if (added != ins.second && added->row == r) {
                ++added;
                c.heights.push_back(-1);  // asked below, once the rows are placed
                continue;
            }
            // Stays within kept because the count check above leaves exactly as many unclaimed new
            // rows as there are kept ones.
            const int from = kept[next++];
            c.moved[size_t(from)] = r;
            c.heights.push_back(sec.rowTops[size_t(from) + 1] - sec.rowTops[size_t(from)]);
        }
    }
    // The new rows' heights, then every position from the first change down.
    double shift = 0;
    // A 44 high row inserted in section 0 makes shift 44, and the sections below move down by that
    // without any question to the delegate. In a changed section the kept rows bring their known
    // heights, and just the fresh ones are asked for.
    for (int s = 0; s < count; ++s) {
        Section& sec = sections_[size_t(s)];
        auto it = changes.find(s);
        if (it == changes.end()) {
            if (shift != 0) {
                sec.top += shift;
                for (double& t : sec.rowTops) t += shift;
            }
            continue;
        }
        Change& c = it->second;
        // Includes the shift from the sections above, so the difference taken at the end is this
        // section's own growth.
        const double oldEnd = sec.end() + shift;
        sec.top += shift;
        double r = sec.top + sec.header;
        sec.rowTops.assign(c.heights.size() + 1, 0);
        for (size_t i = 0; i < c.heights.size(); ++i) {
            sec.rowTops[i] = r;
            double h = c.heights[i];
            if (h < 0) h = d ? d->heightForRowAtIndexPath(*this, {s, int(i)}) : rowHeight_;
            r += std::max(0.0, h);
        }
        sec.rowTops[c.heights.size()] = r;
        shift += sec.end() - oldEnd;
    }
    // The cells shown keep their rows; those of deleted rows go to the pool.
    // Before the content size changes: a shrinking content moves the offset,
    // which tiles the rows again in their new numbering.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible;
    for (auto& [path, cell] : visible_) {
        auto it = changes.find(path.section);
        const int row = it == changes.end() ? path.row : it->second.moved[size_t(path.row)];
        if (row < 0)
            enqueue(path, cell);
        else
            visible.emplace(IndexPath{path.section, row}, cell);
    }
    visible_ = std::move(visible);
    // The selection follows its row to the new number and ends if the row was deleted.
    if (selected_) {
        auto it = changes.find(selected_->section);
        if (it != changes.end()) {
            const int row = it->second.moved[size_t(selected_->row)];
            if (row < 0)
                selected_.reset();
            else
                selected_->row = row;
        }
    }
    if (shift != 0) {
        if (tableFooterView_) {
            Rect f = tableFooterView_->frame();
            tableFooterView_->setFrame({0, f.minY() + shift, bounds().width(), f.height()});
        }
        contentHeight_ += shift;
        setContentSize({bounds().width(), contentHeight_});
    }
    pressed_.reset();
    tile();
}

void TableView::setBounds(const Rect& b) {
    ScrollView::setBounds(b);
    // Scrolling arrives here as a change of bounds. A callback that moves the bounds during a tile
    // must not start a second one inside it.
    if (!tiling_) tile();
}

void TableView::layoutSubviews() {
    // reloadData() measures and tiles by itself, so nothing is left to do after it.
    if (needsReload_ && !tiling_) return reloadData();
    if (needsData_) computeGeometry();
    tile();
}

// --- selection ---

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& path, bool animated,
                                     TableViewScrollPosition position) {
    // The old selection goes first, so no path, or one that does not exist, simply clears it. The
    // delegate's select and deselect calls are not made here; they belong to touches.
    if (selected_) {
        if (auto c = cellForRowAtIndexPath(*selected_)) c->setSelected(false, animated);
        selected_.reset();
    }
    if (!path || !validPath(*path)) return;
    selected_ = *path;
    if (auto c = cellForRowAtIndexPath(*path)) c->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(*path, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path, bool animated) {
    if (auto c = cellForRowAtIndexPath(path)) {
        c->setSelected(false, animated);
        c->setHighlighted(false, animated);
    }
    if (selected_ && *selected_ == path) selected_.reset();
}

void TableView::touchesBegan(const TouchSet& touches, const Event*) {
    pressed_.reset();
    if (!allowsSelection_ || touches.empty() || isDragging()) return;
    auto path = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (!path) return;
    auto d = tableDelegate_.lock();
    // With pressed_ left empty, a refused row is neither highlighted now nor selected on release.
    if (d && !d->shouldHighlightRowAtIndexPath(*this, *path)) return;
    pressed_ = path;
    if (auto c = cellForRowAtIndexPath(*path)) c->setHighlighted(true, false);
}

// The highlight stays on the pressed row while the finger moves; the place of release decides in
// touchesEnded().
void TableView::touchesMoved(const TouchSet&, const Event*) {}

void TableView::touchesEnded(const TouchSet& touches, const Event*) {
    bool inside = false;
    if (pressed_ && !touches.empty()) {
        auto at = indexPathForRowAtPoint(touches.front()->locationInView(this));
        inside = at && *at == *pressed_;
    }
    finishTouch(inside);
}

void TableView::touchesCancelled(const TouchSet&, const Event*) {
    finishTouch(false);
}

void TableView::finishTouch(bool select) {
    if (!pressed_) return;
    IndexPath path = *pressed_;
    // Cleared before the delegate is called, so a callback finds the touch already finished.
    pressed_.reset();
    if (auto c = cellForRowAtIndexPath(path)) c->setHighlighted(false, false);
    if (!select || !validPath(path)) return;
    auto d = tableDelegate_.lock();
    // The delegate may name another row or refuse with no value. Both paths are checked for
    // existence, as callbacks can change the table.
    std::optional<IndexPath> target = d ? d->willSelectRowAtIndexPath(*this, path) : path;
    if (!target || !validPath(*target)) return;
    // Tapping the row that is already selected skips the deselecting, but didSelectRowAtIndexPath
    // is still called.
    if (selected_ && *selected_ != *target) {
        std::optional<IndexPath> old =
            d ? d->willDeselectRowAtIndexPath(*this, *selected_) : selected_;
        // A copy, because deselectRowAtIndexPath() resets selected_ before the delegate is told
        // which row it was.
        IndexPath was = *selected_;
        if (old) {
            deselectRowAtIndexPath(was, false);
            if (d) d->didDeselectRowAtIndexPath(*this, was);
        }
    }
    selected_ = *target;
    if (auto c = cellForRowAtIndexPath(*target)) c->setSelected(true, false);
    if (d) d->didSelectRowAtIndexPath(*this, *target);
}

void TableView::accessoryTapped(TableViewCell& cell) {
    // Looked up at the moment of the tap, since the cell's row may have been renumbered after it
    // was made.
    auto path = indexPathForCell(&cell);
    if (!path) return;
    if (auto d = tableDelegate_.lock()) d->accessoryButtonTappedForRowWithIndexPath(*this, *path);
}

// --- scrolling ---

void TableView::setContentOffset(Point p, bool animated) {
    // Called for its effect: it brings the measured size up to date before the base class gets the
    // offset.
    contentSize();
    ScrollView::setContentOffset(p);
    // The offset is set the same way with or without animation; the wish is just recorded.
    lastScrollAnimated_ = animated;
    ++scrollCount_;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path, TableViewScrollPosition position,
                                       bool animated) {
    if (!validPath(path)) {
        RC_LOGE("TableView::scrollToRowAtIndexPath row %d of section %d does not exist", path.row,
                path.section);
        return;
    }
    Rect r = rectForRowAtIndexPath(path);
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
            // Moves no further than needed: in a view 400 high at offset 100, a row from 480 to
            // 524 gives 524 - 400 = 124, and one from 120 to 164 leaves the offset alone.
            if (r.minY() < y) y = r.minY();
            if (r.maxY() > y + h) y = r.maxY() - h;
            break;
    }
    // Content 600 high in a view of 400 allows offsets up to 200. Shorter content would give a
    // negative limit, and std::clamp needs its upper bound not to lie below the lower.
    double maxY = std::max(0.0, contentSize().height - h);
    setContentOffset({contentOffset().x, std::clamp(y, 0.0, maxY)}, animated);
}

// Measures nothing, so on a stale table the counts are those of the last pass.
void TableView::describe(std::string& out) const {
    ScrollView::describe(out);
    char buf[96];
    std::snprintf(buf, sizeof buf, " sections=%zu visible=%zu%s", sections_.size(), visible_.size(),
                  style_ == TableViewStyle::Grouped ? " grouped" : "");
    out += buf;
    if (selected_)
        out += " selected=" + std::to_string(selected_->section) + "." +
               std::to_string(selected_->row);
}

}  // namespace ui
