/*
 * Builds a paged grid step by step and maps box indexes to views and back. A draw pass or a direct
 * call enters reloadData, which drops the old pages, resets the position counters and starts
 * addAdditionalBoxView; that adds one page, moves the counters on and schedules itself until
 * currentPage_ reaches pageCount_. Each page asks the delegate for its boxes when it draws. Tags
 * tie it together: a page's tag gives its first global index, and a box's tag is its place within
 * the page.
 */
#include "app/widgets/MYShowBoxScrollView.h"

#include <cmath>

#include "app/widgets/LRImageCategory.h"
#include "platform/foundation/Log.h"
#include "platform/ui/MainLoop.h"

// --- one page ---

MYStyleBoxView::MYStyleBoxView(const ui::Rect& frame, int32_t totalCount, int32_t verticalCount,
                               int32_t levelCount, ui::Size size,
                               const std::shared_ptr<MYShowBoxScrollViewDelegate>& delegate,
                               int tag)
    : View(frame),
      delegate_(delegate),
      verticalCount_(verticalCount),
      levelCount_(levelCount),
      cellSize_(size),
      totalCount_(totalCount) {
    // The tag is data, not just a label: firstIndex() computes from it. With 2 rows of 4 columns,
    // tag 1002 means page 2, whose first global index is 2 * 4 * 2 = 16.
    setTag(tag);
}

void MYStyleBoxView::drawRect(gfx::Context&, const ui::Rect&) {
    // Nothing marks a page for drawing again; lay the boxes out once.
    if (laidOut_) return;
    laidOut_ = true;
    for (int32_t i = 0; i < verticalCount_; ++i) {
        for (int32_t j = 0; j < levelCount_; ++j) {
            // Boxes run row by row: row 1, column 2 of 4 columns is 2 + 1 * 4 = 6. On a short last
            // page the break leaves only the inner loop, but b is larger still in later rows, so
            // they stop at their first column.
            int32_t b = j + i * levelCount_;
            if (b >= totalCount_) break;
            auto d = delegate_.lock();
            if (!d) continue;
            ui::ViewPtr box = d->styleBoxViewCellWithIndex(firstIndex() + b);
            if (!box) continue;
            ui::Rect cell{j * cellSize_.width, i * cellSize_.height, cellSize_.width,
                          cellSize_.height};
            box->setFrame(cell);
            // The tag is the place within the page, while the delegate was asked with the global
            // index. updateItemInfo relies on this difference to find the box again.
            box->setTag(b);
            addSubview(box);
            if (!shouldAddTapButton_) continue;
            auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
            // The clear button covers the same rectangle as its box and carries the same tag, from
            // which itemSelected recovers the global index.
            button->setFrame(cell);
            button->setBackgroundColor(gfx::Color::clear());
            button->setTag(b);
            MYStyleBoxView* page = this;  // the button dies with its page
            button->addAction(
                [page](ui::Control& sender, const ui::Event*) {
                    page->itemSelected(static_cast<ui::Button&>(sender));
                },
                ui::ControlEventTouchUpInside);
            addSubview(button);
        }
    }
}

// Turns the global index into a tag on this page: with 8 boxes per page, index 13 on page 1 looks
// for tag 13 - 8 = 5. A box that is not there, such as on a page that has not drawn yet, is
// skipped.
void MYStyleBoxView::updateItemInfo(int32_t index) {
    ui::ViewPtr box = viewWithTag(index - firstIndex());
    if (!box) return;
    if (auto d = delegate_.lock()) d->updateBoxView(box, index);
}

void MYStyleBoxView::itemSelected(ui::Button& button) {
    if (auto d = delegate_.lock()) d->selectedItemIndex(button.tag() + firstIndex());
}

// --- the grid ---

MYShowBoxScrollView::MYShowBoxScrollView(
    const ui::Rect& frame, int32_t totalCount, int32_t verticalCount, int32_t levelCount,
    ui::Size size, const std::shared_ptr<MYShowBoxScrollViewDelegate>& delegate)
    : View(frame),
      delegate_(delegate),
      verticalCount_(verticalCount),
      levelCount_(levelCount),
      totalCount_(totalCount),
      cellSize_(size) {
    double w = frame.width(), h = frame.height();
    backgroundImageView_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, w, h});
    backgroundImageView_->setBackgroundColor(gfx::Color::clear());
    addSubview(backgroundImageView_);
    setBackgroundColor(gfx::Color::whiteColor());
    scrollView_ = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, w, h});
    scrollView_->setBackgroundColor(gfx::Color::clear());
    scrollView_->setPagingEnabled(pagingEnabled_);
    forwarder_ = std::make_shared<ScrollDelegateForwarder>(*this);
    scrollView_->setDelegate(forwarder_);
    scrollView_->setScrollEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    addSubview(scrollView_);
    activetyView_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    // Centres the 50-point spinner: a grid 320 wide gives x = 135.
    activetyView_->setFrame({(w - 50) / 2, (h - 50) / 2, 50, 50});
    activetyView_->setBackgroundColor(gfx::Color::clear());
    activetyView_->setHidesWhenStopped(true);
    addSubview(activetyView_);
}

MYShowBoxScrollView::~MYShowBoxScrollView() {
    // The page timer is registered under this pointer, so it must be withdrawn before the object
    // goes.
    ui::mainLoop().cancelAllPerforms(this);
}

void MYShowBoxScrollView::drawRect(gfx::Context&, const ui::Rect&) {
    reloadData();
}

void MYShowBoxScrollView::reloadData() {
    scrollView_->setPagingEnabled(pagingEnabled_);
    std::vector<ui::ViewPtr> pages;
    // Pages are collected first and removed afterwards, because removing one changes the subviews
    // being walked. The cast leaves the scroll view's other subviews alone.
    for (const ui::ViewPtr& v : scrollView_->subviews())
        if (dynamic_cast<MYStyleBoxView*>(v.get())) pages.push_back(v);
    for (const ui::ViewPtr& v : pages) v->removeFromSuperview();
    X_ = 0;
    // Every load starts again from yDistance_, cut to whole points, so a value given through setY
    // lasts only until the next reload.
    Y_ = int32_t(yDistance_);
    currentPage_ = 0;
    pageCount_ = 0;
    if (totalCount_ < 1) {
        startActivity();
        return;
    }
    if (boxesPerPage() < 1) {
        // A grid without rows or columns has no pages (and no division by zero).
        RC_LOGW("MYShowBoxScrollView::reloadData: %d rows x %d columns holds no box",
                verticalCount_, levelCount_);
        endActivity();
        return;
    }
    // Division rounded up: 17 boxes at 8 per page make 2 + 1 = 3 pages, 16 make exactly 2.
    pageCount_ = totalCount_ / boxesPerPage() + (totalCount_ % boxesPerPage() ? 1 : 0);
    endActivity();
    addAdditionalBoxView();
    addPageView();
}

// One step of the load. The step scheduled after the last page ends the chain at this first check.
void MYShowBoxScrollView::addAdditionalBoxView() {
    if (currentPage_ >= pageCount_ || boxesPerPage() < 1) return;
    int32_t n = boxesPerPage(), r = verticalCount_;
    if (pageCount_ == currentPage_ + 1) {
        // The last page takes what is left: 19 boxes at 8 per page leave 3, which need (3 + 4 - 1)
        // / 4 = 1 row of 4 columns. A remainder of 0 means the last page is full.
        n = totalCount_ % boxesPerPage();
        if (n == 0) n = boxesPerPage();
        r = (n + levelCount_ - 1) / levelCount_;
    }
    auto page = std::make_shared<MYStyleBoxView>(
        ui::Rect{double(X_), double(Y_), cellSize_.width * levelCount_, cellSize_.height * r}, n,
        verticalCount_, levelCount_, cellSize_, delegate(),
        MYStyleBoxView::kPageTagBase + currentPage_);
    page->setShouldAddTapButton(shouldAddTapButton_);
    page->setBackgroundColor(gfx::Color::clear());
    addBoxViewAtScrolleView(page);
    currentPage_ += 1;
    // A vertical grid puts the next page right under the rows used; a horizontal one moves on by
    // the scroll view's width, whatever the width of the boxes.
    if (isVerticalScroll_)
        Y_ = int32_t(Y_ + r * cellSize_.height);
    else
        X_ = int32_t(X_ + scrollView_->frame().width());
    // Only the paging direction grows: two horizontal pages in a scroll view 320 wide, with
    // yDistance_ 0, give 640 x 0.
    scrollView_->setContentSize({double(X_), double(Y_)});
    // Steps already scheduled keep running after a reload, with the reset counters.
    std::weak_ptr<ui::View> weak = weak_from_this();
    ui::mainLoop().performAfter(this, "addAdditionalBoxView", kPageIntervalMs, [weak] {
        if (auto self = weak.lock())
            static_cast<MYShowBoxScrollView*>(self.get())->addAdditionalBoxView();
    });
}

void MYShowBoxScrollView::addBoxViewAtScrolleView(const ui::ViewPtr& view) {
    if (!view) return;
    // The page creates its boxes in drawRect, so without a draw pass it would stay empty.
    view->setNeedsDisplay();
    scrollView_->addSubview(view);
}

void MYShowBoxScrollView::addPageView() {
    // The indicator exists only for a horizontal grid of several pages. It is reused across
    // reloads and removed when a reload no longer calls for it.
    if (pageCount_ > 1 && !isVerticalScroll_) {
        if (!pageControl_) {
            pageControl_ = std::make_shared<DDPageControl>();
            pageControl_->setDefersCurrentPageDisplay(false);
            pageControl_->setIndicatorDiameter(10);
            pageControl_->setIndicatorSpace(5);
            pageControl_->setSelectedImage(LRImageCategory::imageWithName("Icon_page_selected"));
            pageControl_->setUnselectedImage(
                LRImageCategory::imageWithName("Icon_page_unselected"));
            addSubview(pageControl_);
        }
        // Each page gets 15 points: 4 pages make 60, so in a grid 320 wide the indicator starts at
        // x = 130, just below the rows.
        double w = pageCount_ * kIndicatorStep;
        pageControl_->setFrame({(frame().width() - w) / 2,
                                yDistance_ + cellSize_.height * verticalCount_, w, kIndicatorStep});
        pageControl_->setNumberOfPages(pageCount_);
        pageControl_->setCurrentPage(0);
    } else if (pageControl_) {
        pageControl_->removeFromSuperview();
        pageControl_.reset();
    }
}

void MYShowBoxScrollView::scrollViewDidScroll(ui::ScrollView& s) {
    if (!pageControl_) return;
    double w = s.frame().width();
    if (w <= 0) return;
    // The cast drops the fraction, so the indicator changes once a page's left edge is reached:
    // offset 500 at width 320 is still page 1.
    pageControl_->setCurrentPage(int32_t(s.contentOffset().x / w));
}

void MYShowBoxScrollView::reloadDataWithIndex(int32_t index) {
    int32_t per = boxesPerPage();
    if (per < 1) return;
    // p counts pages from 1, hence the 999 below: at 8 per page, index 7 gives p = 1 and tag 1000,
    // index 8 gives p = 2 and tag 1001.
    int32_t p = int32_t(std::ceil(double(index + 1) / per));
    ui::ViewPtr v = scrollView_->viewWithTag(999 + p);
    // A page that has not been built yet gives null here, and the cast of null is null, so the
    // index is passed over.
    if (auto* page = dynamic_cast<MYStyleBoxView*>(v.get())) page->updateItemInfo(index);
}

// Refreshes boxes already in place through the delegate and builds no pages; a changed total count
// needs reloadData.
void MYShowBoxScrollView::updateData() {
    for (int32_t i = 0; i < totalCount_; ++i) reloadDataWithIndex(i);
}

// The spinner runs only when it is enabled and there are no boxes; otherwise this call stops it.
void MYShowBoxScrollView::startActivity() {
    if (shouldShowActivetyView_ && totalCount_ < 1) {
        activetyView_->startAnimating();
        return;
    }
    endActivity();
}

void MYShowBoxScrollView::endActivity() {
    if (activetyView_->isAnimating()) activetyView_->stopAnimating();
}
