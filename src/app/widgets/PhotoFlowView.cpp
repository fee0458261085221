/*
 * Lays out pictures once and then keeps tiles only around the visible band. setImages fills
 * imageArray_ with positions and makes the first tiles; the scroll callbacks run reloadImageViews,
 * which drops and remakes tiles from those stored entries. An entry's index plus kTagBase is its
 * tile's tag, and that link is how the pass knows what is already shown. Pull to refresh runs
 * beside this: the drag callbacks start it, and the owner ends it with endRefresh.
 */
#include "app/widgets/PhotoFlowView.h"

#include <algorithm>
#include <unordered_set>

#include "platform/foundation/Log.h"

PhotoFlowView::PhotoFlowView(const ui::Rect& frame,
                             const std::shared_ptr<ui::ViewController>& target, Action action)
    : ui::ScrollView(frame), targetVC_(target), action_(std::move(action)) {
    selfDelegate_ = std::make_shared<ScrollDelegateForwarder>(*this);
    setDelegate(selfDelegate_);
    setBackgroundColor(gfx::Color::white(252 / 255.0));
    setOpaque(true);

    backgroundImageView_ =
        std::make_shared<ui::ImageView>(ui::Rect{0, 0, frame.width(), frame.height()});
    backgroundImageView_->setBackgroundColor(std::nullopt);
    addSubview(backgroundImageView_);

    // Placed at y = -30, just above the content, so it comes into view only when the wall is
    // pulled down. kRefreshInset equals its height, which keeps it in sight during a refresh.
    refreshLabel_ = std::make_shared<ui::Label>(ui::Rect{10, -30, 310, 30});
    refreshLabel_->setBackgroundColor(std::nullopt);
    refreshLabel_->setTextAlignment(gfx::TextAlignment::Center);
    refreshLabel_->setFont(gfx::Font::systemFont(12));
    refreshLabel_->setTextColor(gfx::Color::blackColor());
    refreshLabel_->setText(kPullText);
    addSubview(refreshLabel_);

    activityView_ =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::Gray);
    activityView_->setFrame({80, -20, 15, 15});
    activityView_->setBackgroundColor(std::nullopt);
    activityView_->setHidesWhenStopped(true);
    addSubview(activityView_);
}

int PhotoFlowView::columnFor(double y1, double y2, double y3) {
    // Strict comparisons: a tie goes to the lower column.
    if (y3 < y1 && y3 < y2) return 2;
    // Column 2 is not strictly the shortest by now, so comparing the first two settles it: 80, 50,
    // 50 gives 1.
    if (y2 < y1) return 1;
    return 0;
}

// position must be the entry's index in imageArray_, since the tag is made from it. pictureHeight
// leaves out the caption that entry.height includes.
std::shared_ptr<QKWaterFlowCell> PhotoFlowView::makeTile(const PhotoFlowEntry& entry,
                                                         size_t position, double pictureHeight) {
    auto tile = std::make_shared<QKWaterFlowCell>(kCellIdentifier);
    tile->setFrame({entry.x, entry.y, kTileWidth, entry.height});
    tile->setTag(kTagBase + int(position));
    tile->loadImageWithUrl(entry.url, entry.title, entry.number, pictureHeight);
    addSubview(tile);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // Captures a weak target and a copy of the action, not the tile or the wall, so the recognizer
    // creates no ownership cycle. A tap after the target has gone does nothing.
    tap->addTarget([target = targetVC_, action = action_](ui::GestureRecognizer& g) {
        auto vc = target.lock();
        if (vc && action) action(*vc, g);
    });
    tile->addGestureRecognizer(tap);
    onScreenCells_.push_back(tile);
    return tile;
}

void PhotoFlowView::setImages(const std::optional<std::vector<PhotoFlowImage>>& images) {
    for (const auto& tile : onScreenCells_) tile->removeFromSuperview();
    onScreenCells_.clear();
    imageArray_.clear();
    if (images) {
        std::fill(std::begin(columnY_), std::end(columnY_), kFirstY);
        const double frameHeight = frame().height();
        for (const PhotoFlowImage& image : *images) {
            // A picture 120 high makes a tile of 150; placed first in a column at y = 4, it moves
            // that column's next free y to 4 + 150 + 4 = 158.
            const double h = image.height + kCaptionHeight;
            const int column = columnFor(columnY_[0], columnY_[1], columnY_[2]);
            PhotoFlowEntry entry;
            // Columns start at x = 5, 110 and 215, leaving 5 points between tiles.
            entry.x = kColumnStep * column + kLeft;
            entry.y = columnY_[column];
            entry.height = h;
            entry.url = image.url;
            entry.title = image.title;
            entry.number = image.number;
            columnY_[column] += h + kGap;
            imageArray_.push_back(entry);
            // The first layout makes tiles until every column reaches below the frame.
            const bool allBelow =
                columnY_[0] > frameHeight && columnY_[1] > frameHeight && columnY_[2] > frameHeight;
            if (!allBelow) makeTile(entry, imageArray_.size() - 1, image.height);
        }
        double height = *std::max_element(std::begin(columnY_), std::end(columnY_));
        // Short content is still one point taller than the wall, so it can be pulled.
        if (!(height > frameHeight)) height = frameHeight + 1;
        setContentSize({frame().width(), height});
    }
    RC_LOGI("init [self.onScreenCells count]: %d", int(onScreenCells_.size()));
}

// Works in two passes: tiles outside the band go first, then entries inside it without a tile get
// one. Each call walks the whole of imageArray_ but creates views only for what is lacking.
void PhotoFlowView::reloadImageViews() {
    const double offset = contentOffset().y;
    const double H = frame().height();
    std::vector<std::shared_ptr<QKWaterFlowCell>> kept;
    kept.reserve(onScreenCells_.size());
    for (const auto& tile : onScreenCells_) {
        const ui::Rect f = tile->frame();
        // With offset 300 and a wall 480 high, a tile ending at 250 is above the band and one
        // starting at 800 is below its end at 780.
        const bool above = f.y() + f.height() - offset < kEpsilon;
        const bool below = f.y() - H - offset > kEpsilon;
        if (above || below)
            tile->removeFromSuperview();
        else
            kept.push_back(tile);
    }
    onScreenCells_ = std::move(kept);
    std::unordered_set<int> shown;
    // Gathered after the removal, so it holds just the surviving tiles; without it every scroll
    // event would stack a second tile on each visible entry.
    for (const auto& tile : onScreenCells_) shown.insert(tile->tag());
    for (size_t p = 0; p < imageArray_.size(); ++p) {
        const PhotoFlowEntry& e = imageArray_[p];
        const bool topInBand = offset <= e.y && e.y <= offset + H;
        // Catches entries that begin above the band and reach into it: at offset 300, one at y =
        // 200 with height 150 ends at 350.
        const bool acrossTop = e.y < offset && offset <= e.y + e.height;
        if (!(topInBand || acrossTop) || shown.count(kTagBase + int(p))) continue;
        // The stored height includes the caption, so it is taken off again: 150 gives back the
        // picture's 120.
        makeTile(e, p, e.height - kCaptionHeight);
    }
}

// Undoes what scrollViewDidEndDragging set up. Nothing else in this class stops the spinner or
// clears the inset, so the owner must call it when the load finishes, failed or not.
void PhotoFlowView::endRefresh() {
    if (activityView_->isAnimating()) activityView_->stopAnimating();
    refreshLabel_->setText(kPullText);
    setContentInset({});
}

// Hands out the cell queued last under the identifier and removes it from the pool. Null means an
// empty or unknown identifier, or a pool with none left.
std::shared_ptr<QKWaterFlowCell> PhotoFlowView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
    if (identifier.empty()) return nullptr;
    auto it = dicReuseCells_.find(identifier);
    if (it == dicReuseCells_.end() || it->second.empty()) return nullptr;
    std::shared_ptr<QKWaterFlowCell> cell = it->second.back();
    it->second.pop_back();
    return cell;
}

void PhotoFlowView::addCellToReuseQueue(const std::shared_ptr<QKWaterFlowCell>& cell) {
    // Cells without an identifier are not stored, since a lookup with an empty one returns null
    // anyway.
    if (!cell || cell->strReuseIndentifier.empty()) return;
    dicReuseCells_[cell->strReuseIndentifier].push_back(cell);
}

void PhotoFlowView::scrollViewDidScroll(ui::ScrollView&) {
    // Runs before the refresh check, because tiles must follow the scrolling whether or not
    // refresh is enabled.
    reloadImageViews();
    if (!shouldShowRefreshView_) {
        refreshLabel_->setText("");
        return;
    }
    const double offset = contentOffset().y;
    // Offset -50 already shows the release text and -20 the pull text; from 0 up the text stays as
    // it was.
    if (offset <= -kPullDistance)
        refreshLabel_->setText(kReleaseText);
    else if (offset < 0)
        refreshLabel_->setText(kPullText);
}

void PhotoFlowView::scrollViewDidEndScrollingAnimation(ui::ScrollView&) {
    reloadImageViews();
}

void PhotoFlowView::scrollViewDidEndDragging(ui::ScrollView&, bool) {
    // A pull of exactly 50 counts: offset -50 goes on, -40 returns.
    if (!shouldShowRefreshView_ || contentOffset().y > -kPullDistance) return;
    refreshLabel_->setText(kLoadingText);
    activityView_->startAnimating();
    auto d = flowDelegate();
    // The delegate's answer decides only the inset; the loading text and spinner are already set
    // by then.
    if (d && d->refreshShouldStart()) setContentInset({kRefreshInset, 0, 0, 0});
}
