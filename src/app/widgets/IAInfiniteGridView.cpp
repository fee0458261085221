/*
 * Tiles a scroll view with equal cells fetched from a data source as they come into view. Each
 * layout pass first re-centres the offset if it has drifted too far, then adds cells at both ends
 * of the strip and retires those that have left it. visibleGrids_ holds the strip in order from
 * left to right, and a cell's tag is the one record of its index, so neighbours, taps, jumps and
 * snaps all work from tags and frames. The scroll callbacks add paging on top by choosing a cell
 * edge and scrolling to it. After a change of data or cell size, reloadData has to run to rebuild
 * the content size and the strip.
 */
#include "app/widgets/IAInfiniteGridView.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Log.h"

IAInfiniteGridView::IAInfiniteGridView() : IAInfiniteGridView(ui::Rect{}) {}

IAInfiniteGridView::IAInfiniteGridView(const ui::Rect& frame) : ui::ScrollView(frame) {
    initialization();
}

void IAInfiniteGridView::initialization() {
    visibleGrids_.clear();
    gridReusableQueue_.clear();
    containerView_ = std::make_shared<ui::View>();
    containerView_->setBackgroundColor(std::nullopt);
    circular_ = false;
    currentIndex_ = 0;
    selfDelegate_ = std::make_shared<ScrollDelegateForwarder>(*this);
    setDelegate(selfDelegate_);
    destinationPoint_ = contentOffset();
    isShowSelected_ = false;
    // No cell has the index -1, so nothing starts out selected.
    selectedIndex_ = -1;
    totalGrids_ = 0;
    selectedShowX_ = 0;
    isCanDecelerating_ = true;
    addSubview(containerView_);
    setShowsHorizontalScrollIndicator(false);
}

// Starts again from index 0: the content is sized as count times cell width (50 cells of 80 give
// 4000), and both the strip and the reuse queue are emptied so that no old view comes back.
// selectedIndex_ is kept. With no data source the count is 0 and the layout pass tiles nothing.
void IAInfiniteGridView::reloadData() {
    auto ds = dataSource();
    totalGrids_ = ds ? ds->numberOfInfiniteGrids(*this) : 0;
    setContentSize({double(totalGrids_) * gridSize_.width, gridSize_.height});
    currentIndex_ = 0;
    containerView_->setFrame({0, 0, contentSize().width, contentSize().height});
    for (const ui::ViewPtr& grid : visibleGrids_) grid->removeFromSuperview();
    visibleGrids_.clear();
    gridReusableQueue_.clear();
    layoutSubviews();
}

// --- layout ---

void IAInfiniteGridView::layoutSubviews() {
    // Re-centring moves the offset, which runs a layout pass of its own.
    if (inLayout_) return;
    // Every path from here must reach the line that clears the flag; a return in between would
    // stop all later layout passes.
    inLayout_ = true;
    ui::ScrollView::layoutSubviews();
    recenterIfNecessary();
    if (totalGrids_ > 0) {
        // The container sits at the content's origin: the bounds are its
        // coordinates too.
        const ui::Rect visible = bounds();
        // The bounds are read after the re-centring because their origin follows the content
        // offset; an earlier reading would tile the stretch just left.
        tileGridsFromMinX(visible.minX(), visible.maxX());
    }
    inLayout_ = false;
}

// Moves offset and cells by the same amount, so the picture stays still. With content 1000 wide
// and bounds 200 wide, the centre is 400 and the allowed drift 250: an offset of 700 is 300 away,
// so the cells shift by -300 and the offset becomes 400.
void IAInfiniteGridView::recenterIfNecessary() {
    const ui::Point offset = contentOffset();
    const double contentWidth = contentSize().width;
    const double centerX = (contentWidth - bounds().width()) * 0.5;
    if (std::abs(offset.x - centerX) <= contentWidth * kRecenterShare) return;
    const double shift = centerX - offset.x;
    // The cells move first, so that whoever hears of the scroll sees them
    // where they stand on screen.
    for (const ui::ViewPtr& grid : visibleGrids_) {
        ui::Rect f = grid->frame();
        grid->setFrame(f.offset(shift, 0));
    }
    destinationPoint_ = {centerX, offset.y};
    recenterContentOffset(destinationPoint_);
}

// Fills first and trims afterwards, so the strip stays one unbroken run whose end cells give the
// next index. With cells 100 wide, a right edge at 300 and maxX at 450, two cells are added and
// the edge ends at 500. A width of zero or less is refused because the edges would never advance
// and the loops would not end.
void IAInfiniteGridView::tileGridsFromMinX(double minX, double maxX) {
    if (totalGrids_ == 0 || gridSize_.width <= 0) return;
    // An empty strip is seeded with one cell at minX. If that fails, the return keeps front() and
    // back() from being called on an empty vector.
    if (visibleGrids_.empty() && !placeNewGridOnRight(minX)) return;
    double right = visibleGrids_.back()->frame().maxX();
    while (right < maxX) {
        auto edge = placeNewGridOnRight(right);
        if (!edge) break;
        right = *edge;
    }
    double left = visibleGrids_.front()->frame().minX();
    while (left > minX) {
        auto edge = placeNewLabelOnLeft(left);
        if (!edge) break;
        left = *edge;
    }
    // A cell that just touches the visible edge stays. reuse takes a reference to the vector's own
    // element, so it must run before the element is removed.
    while (!visibleGrids_.empty() && visibleGrids_.back()->frame().minX() > maxX) {
        reuse(visibleGrids_.back());
        visibleGrids_.pop_back();
    }
    while (!visibleGrids_.empty() && visibleGrids_.front()->frame().maxX() < minX) {
        reuse(visibleGrids_.front());
        visibleGrids_.erase(visibleGrids_.begin());
    }
}

// The next index comes from the tag of the last cell, or from currentIndex_ when the strip is
// empty. In a circular strip of 10, index 9 is followed by 0. The sums are done in 64 bits so that
// the unsigned count and a signed index compare correctly.
std::optional<double> IAInfiniteGridView::placeNewGridOnRight(double rightEdge) {
    int64_t index = currentIndex_;
    if (!visibleGrids_.empty()) {
        index = int64_t(indexOf(*visibleGrids_.back())) + 1;
        if (circular_ && index >= int64_t(totalGrids_)) index = 0;
    }
    // A strip that is not circular ends at its last cell.
    if (index < 0 || index >= int64_t(totalGrids_)) return std::nullopt;
    ui::ViewPtr grid = insertGridWithIndex(int32_t(index));
    if (!grid) return std::nullopt;
    // Set only once a view was obtained, so currentIndex_ names the cell placed last, at either
    // end.
    currentIndex_ = int32_t(index);
    visibleGrids_.push_back(grid);
    // Cells stand on the bottom edge of the container; jumps and snaps compute the same y to find
    // them.
    const double y = containerView_->bounds().height() - gridSize_.height;
    grid->setFrame({rightEdge, y, gridSize_.width, gridSize_.height});
    return rightEdge + gridSize_.width;
}

// Needs a strip that is not empty, as it reads the front cell. In a circular strip of 10, the cell
// to the left of index 0 is 9.
std::optional<double> IAInfiniteGridView::placeNewLabelOnLeft(double leftEdge) {
    int64_t index = int64_t(indexOf(*visibleGrids_.front())) - 1;
    if (circular_ && index < 0) index = int64_t(totalGrids_) - 1;
    // ... and at its first.
    if (index < 0 || index >= int64_t(totalGrids_)) return std::nullopt;
    ui::ViewPtr grid = insertGridWithIndex(int32_t(index));
    if (!grid) return std::nullopt;
    currentIndex_ = int32_t(index);
    visibleGrids_.insert(visibleGrids_.begin(), grid);
    const double y = containerView_->bounds().height() - gridSize_.height;
    grid->setFrame({leftEdge - gridSize_.width, y, gridSize_.width, gridSize_.height});
    return leftEdge - gridSize_.width;
}

// Asks the data source for the view and prepares it; the caller gives it its frame and its place
// in visibleGrids_.
ui::ViewPtr IAInfiniteGridView::insertGridWithIndex(int32_t index) {
    auto ds = dataSource();
    if (!ds) return nullptr;
    ui::ViewPtr grid = ds->infiniteGridView(*this, index);
    if (!grid) {
        RC_LOGW("IAInfiniteGridView: the data source gave no view for index %d", index);
        return nullptr;
    }
    // Set both ways, so a cell that scrolls back in shows its mark again if its index is still the
    // selected one.
    if (auto* selectable = dynamic_cast<IAInfiniteGridSelectableCell*>(grid.get()))
        selectable->setSelectedState(index == selectedIndex_);
    // The tag is written after the data source returns, replacing the one a reused view still
    // carries from its earlier index.
    grid->setTag(index + kTagBase);
    containerView_->addSubview(grid);
    return grid;
}

void IAInfiniteGridView::reuse(const ui::ViewPtr& grid) {
    // A kept cell goes back unmarked: it may come back for another index.
    if (auto* selectable = dynamic_cast<IAInfiniteGridSelectableCell*>(grid.get()))
        selectable->setSelectedState(false);
    else
        grid->setAlpha(1.0);
    gridReusableQueue_.push_back(grid);
    grid->removeFromSuperview();
}

// Hands out the cell retired last. Null means the queue is empty and the data source has to make a
// view itself.
ui::ViewPtr IAInfiniteGridView::dequeueReusableGrid() {
    if (gridReusableQueue_.empty()) return nullptr;
    ui::ViewPtr grid = gridReusableQueue_.back();
    gridReusableQueue_.pop_back();
    return grid;
}

// A short circular strip can show one index twice, for example 0, 1, 0 with two cells; the
// leftmost is returned.
ui::ViewPtr IAInfiniteGridView::viewWithIndexAndVisible(int32_t index) {
    if (index < 0) return nullptr;
    for (const ui::ViewPtr& grid : visibleGrids_)
        if (grid->tag() == index + kTagBase) return grid;
    return nullptr;
}

// The point is in the container's coordinates, like the cells' frames.
ui::ViewPtr IAInfiniteGridView::gridViewAtPoint(ui::Point p) const {
    for (const ui::ViewPtr& grid : visibleGrids_)
        if (grid->frame().contains(p)) return grid;
    return nullptr;
}

// --- marks ---

void IAInfiniteGridView::markGrid(ui::View& grid) {
    if (auto* selectable = dynamic_cast<IAInfiniteGridSelectableCell*>(&grid))
        selectable->setSelectedState(true);
    else
        grid.setAlpha(kMarkAlpha);
}

void IAInfiniteGridView::markTouchedGrid(const ui::ViewPtr& grid) {
    if (!grid) return;
    if (isShowSelected_ || dynamic_cast<IAInfiniteGridSelectableCell*>(grid.get())) markGrid(*grid);
}

// Clears the look of the cells in the strip only, as reuse has already cleared the retired ones.
// selectedIndex_ is not touched.
void IAInfiniteGridView::cancelSelectedStatu() {
    for (const ui::ViewPtr& grid : visibleGrids_) {
        if (auto* selectable = dynamic_cast<IAInfiniteGridSelectableCell*>(grid.get()))
            selectable->setSelectedState(false);
        else
            grid->setAlpha(1.0);
    }
}

// --- jumps ---

void IAInfiniteGridView::jumpToIndex(int32_t index) {
    // Outside the cells there is nothing to bring under the mark.
    if (index < 0 || uint32_t(index) >= totalGrids_) return;
    // Cells lie in one row at the bottom of the container.
    const double rowY = containerView_->bounds().height() - gridSize_.height;
    const ui::Point offset = contentOffset();
    int32_t current = 0;
    // Finds the cell now under the mark, selectedShowX_ to the right of the visible left edge. If
    // none is there, the distance is counted from index 0.
    if (ui::ViewPtr grid = gridViewAtPoint({offset.x + selectedShowX_, rowY}))
        current = std::max(0, indexOf(*grid));
    if (!visibleGrids_.empty()) {
        // The sign of cells gives the direction. In a circular strip of 10, going from 1 to 8 is 7
        // steps directly, more than half, so cells becomes -3: 0, 9, 8. At exactly half, 5 steps
        // here, the direct way is kept.
        const int64_t k = std::abs(int64_t(index) - current);
        const int64_t half = int64_t(totalGrids_) / 2;
        int64_t cells = index > current ? k : -k;
        // A circular strip goes the shorter way round.
        if (circular_ && k > half) cells = index > current ? -(totalGrids_ - k) : totalGrids_ - k;
        if (cells != 0) setContentOffset({offset.x + double(cells) * gridSize_.width, 0}, true);
        selectedIndex_ = index;
    }
    destinationPoint_ = contentOffset();
    if (isShowSelected_) {
        cancelSelectedStatu();
        // Marks the target only if it is already in the strip. A selectable cell tiled later gets
        // its look in insertGridWithIndex.
        if (ui::ViewPtr grid = viewWithIndexAndVisible(selectedIndex_)) markGrid(*grid);
    }
}

// --- touches ---

void IAInfiniteGridView::touchesBegan(const ui::TouchSet& touches, const ui::Event* event) {
    // Only the first touch counts.
    if (!touches.empty())
        markTouchedGrid(gridViewAtPoint(touches.front()->locationInView(containerView_.get())));
    // Dragging or not, the touch goes on up the chain (the scroll view's own
    // handling is its recognisers').
    ui::ScrollView::touchesBegan(touches, event);
}

// Ends the marking begun in touchesBegan. After a drag the marks are just cleared; otherwise the
// cell under the finger is marked again and reported as selected. A tap leaves selectedIndex_ as
// it was.
void IAInfiniteGridView::touchesEnded(const ui::TouchSet& touches, const ui::Event* event) {
    cancelSelectedStatu();
    if (isDragging() || touches.empty()) {
        ui::ScrollView::touchesEnded(touches, event);
        return;
    }
    ui::ViewPtr grid = gridViewAtPoint(touches.front()->locationInView(containerView_.get()));
    markTouchedGrid(grid);
    if (grid)
        if (auto d = gridDelegate()) d->didSelectGridAtIndex(*this, indexOf(*grid));
    ui::ScrollView::touchesEnded(touches, event);
}

void IAInfiniteGridView::touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) {
    cancelSelectedStatu();
    ui::ScrollView::touchesCancelled(touches, event);
}

// --- snapping ---

void IAInfiniteGridView::snapToGridEdge(bool reportFirst, bool leftEdge) {
    // Snaps from the cell under the visible left edge. With that cell spanning 200 to 300 and the
    // offset at 230, the target is 200 for its left edge and 300 for its right.
    const ui::Point offset = contentOffset();
    const double rowY = containerView_->bounds().height() - gridSize_.height;
    ui::ViewPtr grid = gridViewAtPoint({offset.x, rowY});
    if (!grid) return;
    const ui::Rect f = grid->frame();
    const ui::Point target{leftEdge ? f.minX() : f.maxX(), offset.y};
    // The index shown there: the cell at the target, or, before the next one
    // is tiled, the neighbour that will stand there.
    std::optional<int32_t> shown;
    if (ui::ViewPtr at = gridViewAtPoint({target.x, rowY})) {
        shown = indexOf(*at);
    } else if (!leftEdge) {
        // In a strip that is not circular the last cell has no right neighbour, so shown stays
        // empty and nothing is reported.
        int64_t next = int64_t(indexOf(*grid)) + 1;
        if (circular_ && next >= int64_t(totalGrids_)) next = 0;
        if (next < int64_t(totalGrids_)) shown = int32_t(next);
    }
    destinationPoint_ = target;
    // The index is captured by value before the scroll starts, because a layout pass can shift and
    // retire the cells it was read from.
    auto report = [this, shown] {
        if (!shown) return;
        if (auto d = gridDelegate()) d->didShowGridAtIndex(*this, *shown);
    };
    if (reportFirst) report();
    setContentOffset(target, true);
    if (!reportFirst) report();
}

void IAInfiniteGridView::scrollViewDidScroll(ui::ScrollView&) {
    if (auto d = gridDelegate()) d->infiniteGridViewDidScroll(*this);
}

void IAInfiniteGridView::scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) {
    // When the scroll view will go on decelerating, the snap is left to the deceleration
    // callbacks.
    if (!paging_ || decelerate) return;
    const double x = contentOffset().x;
    const double rowY = containerView_->bounds().height() - gridSize_.height;
    ui::ViewPtr grid = gridViewAtPoint({x, rowY});
    if (!grid) return;
    // More than half a cell past its left edge goes on to the right edge. For a cell 100 wide
    // starting at 200, an offset of 250 goes back to 200 and 251 goes on to 300.
    snapToGridEdge(true, !(x - grid->frame().minX() > gridSize_.width / 2));
}

void IAInfiniteGridView::scrollViewWillBeginDecelerating(ui::ScrollView&) {
    // Snaps at the start of the deceleration only when free deceleration is switched off.
    if (!paging_ || isCanDecelerating_) return;
    const ui::Point v = panGestureRecognizer()->velocityInView(superview().get());
    // A positive x velocity means the finger moved right, uncovering cells on the left, so the
    // left edge is the target; zero or negative takes the right edge.
    snapToGridEdge(false, v.x > 0);
}

void IAInfiniteGridView::scrollViewDidEndDecelerating(ui::ScrollView&) {
    if (!paging_) return;
    const ui::Point v = panGestureRecognizer()->velocityInView(superview().get());
    snapToGridEdge(false, v.x > 0);
}

void IAInfiniteGridView::describe(std::string& out) const {
    ui::ScrollView::describe(out);
    char buf[96];
    // At their longest the three numbers make 58 characters, so the buffer holds the whole text.
    std::snprintf(buf, sizeof buf, " grids=%u selected=%d current=%d", totalGrids_, selectedIndex_,
                  currentIndex_);
    out += buf;
}
