/*
 * Builds the tabs, works out their places and passes taps on to a delegate. caculateFrame only
 * fills tabFramesArray_; setSelectedTabIndex then puts those frames and the selected look on the
 * tabs, so code that changes the tabs, their width limits or the height runs the two in that
 * order. A tap travels from the tab, through a weak pointer, to the strip, which updates the whole
 * row and tells its own delegate. A tab names itself by index_, so the strip renumbers the tabs
 * when one is added or removed.
 */
#include "app/widgets/JVQTabView.h"

#include <cmath>
#include <cstdio>

#include "app/widgets/LRImageCategory.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Animation.h"

namespace {

constexpr const char* kSelectedBackground = "Btn_room_page_segment";
constexpr const char* kNormalBackground = "Btn_room_page_segment_un";
constexpr const char* kLinePicture = "IM_room_page_segment_line";
constexpr const char* kNewMarkPicture = "Icon_room_new_tip";
constexpr const char* kClosePicture = "Btn_room_recent_close";
constexpr const char* kClosePressedPicture = "Btn_room_recent_close_selected";
constexpr const char* kNoTitle = "=====";

ui::ImagePtr background(const char* name) {
    return LRImageCategory::imageWithName(name, "png", JQVTab::kBackgroundCap,
                                          JQVTab::kBackgroundCap);
}

ui::ImagePtr line() {
    return LRImageCategory::imageWithName(kLinePicture, "png", 1, 1);
}

}  // namespace

// --- the tab ---

JQVTab::JQVTab(const std::shared_ptr<JVQTabView>& delegate) : ui::Button(ui::Rect{}) {
    delegate_ = delegate;
    selectedTitleColor_ = gfx::Color::whiteColor();
    normalTitleColor_ = gfx::Color::rgba(0.8, 0.7294, 0.5961);
    tabSelectImage_ = LRImageCategory::imageWithName("");
    tabNormalImage_ = LRImageCategory::imageWithName("");
    titleFont_ = gfx::Font::systemFont(kTitleSize);

    const ui::Rect b = bounds();
    imageView_ = std::make_shared<ui::ImageView>(b);
    imageView_->setBackgroundColor(std::nullopt);
    addSubview(imageView_);

    textLabel_ = std::make_shared<ui::Label>(b);
    textLabel_->setFont(titleFont_);
    textLabel_->setAdjustsFontSizeToFitWidth(false);
    textLabel_->setTextAlignment(gfx::TextAlignment::Center);
    textLabel_->setBackgroundColor(std::nullopt);
    addSubview(textLabel_);

    setBackgroundImage(background(kNormalBackground), ui::ControlStateNormal);

    imageViewClose_ = std::make_shared<ui::Button>(b);
    imageViewClose_->setBackgroundColor(std::nullopt);
    imageViewClose_->setImage(LRImageCategory::imageWithName(kClosePicture),
                              ui::ControlStateNormal);
    imageViewClose_->setImage(LRImageCategory::imageWithName(kClosePressedPicture),
                              ui::ControlStateHighlighted);
    // Both actions belong to controls the tab owns, so the tab outlives them
    // unless a tap removes it, and then the action keeps it for the call.
    imageViewClose_->addAction([this](ui::Control&, const ui::Event*) { removeTableIndex(); },
                               ui::ControlEventTouchUpInside);
    addAction([this](ui::Control&, const ui::Event*) { tabTableIndex(); },
              ui::ControlEventTouchUpInside);
    addSubview(imageViewClose_);

    lineImageView_ = std::make_shared<ui::ImageView>(
        ui::Rect{0, b.height() - kLineHeight, b.width(), kLineHeight});
    lineImageView_->setImage(line());
    addSubview(lineImageView_);

    newImageView_ =
        std::make_shared<ui::ImageView>(ui::Rect{b.width() - kMarkSide, 0, kMarkSide, kMarkSide});
    newImageView_->setImage(LRImageCategory::imageWithName(kNewMarkPicture));
    newImageView_->setHidden(true);
    addSubview(newImageView_);
}

// Changes only this tab's look and flag; keeping a single tab selected is the work of
// JVQTabView::setSelectedTabIndex, which calls this on the tabs in turn. Selecting hides the new
// mark but leaves the title object's unread count alone, so a later reloadDataWithIndex shows the
// mark again while that count is 1 or more.
void JQVTab::setSelected(bool on) {
    curSelect_ = on;
    if (on) {
        textLabel_->setTextColor(selectedTitleColor_);
        imageView_->setImage(tabSelectImage_);
        lineImageView_->setHidden(true);
        newImageView_->setHidden(true);
        ui::ImagePtr selected = background(kSelectedBackground);
        // The same picture serves both states, so a selected tab keeps its look while it is
        // pressed.
        setBackgroundImage(selected, ui::ControlStateNormal);
        setBackgroundImage(selected, ui::ControlStateHighlighted);
    } else {
        textLabel_->setTextColor(normalTitleColor_);
        imageView_->setImage(tabNormalImage_);
        lineImageView_->setHidden(false);
        // The mark keeps its state: only the titles show it.
        setBackgroundImage(background(kNormalBackground), ui::ControlStateNormal);
    }
}

void JQVTab::layoutSubviews() {
    ui::Button::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    // title() returns this copy, so it follows a new label text only after the next layout.
    title_ = textLabel_->text();
    const double textHeight = gfx::measureText(title_, titleFont_).height;
    imageView_->setFrame(bounds());
    lineImageView_->setFrame({0, h - kLineHeight, w, kLineHeight});
    lineImageView_->setImage(line());
    // The label is as tall as its measured text, which centres it vertically, and stops 30 points
    // short of the right edge to leave room for the close button. In a tab of 80 x 40 it is 50
    // wide, and the close button sits at x = 50, y = (40 - 25) / 2 + 3 = 10.5.
    textLabel_->setFrame({0, (h - textHeight) / 2, w - kCloseRoom, textHeight});
    imageViewClose_->setFrame(
        {w - kCloseRoom, (h - kCloseSide) / 2 + kCloseDrop, kCloseSide, kCloseSide});
    newImageView_->setFrame({w - kMarkSide, 0, kMarkSide, kMarkSide});
}

// The tab marks itself first, then the strip sets the look of the whole row, this tab included.
// The strip's delegate runs inside that call and may drop the tab, hence the extra reference held
// until the end.
void JQVTab::tabTableIndex() {
    ui::ViewPtr keep = shared_from_this();
    // Read before setSelected overwrites it: afterwards preSelected() tells whether the tap fell
    // on a tab that was already selected.
    preSelected_ = curSelect_;
    setSelected(true);
    if (auto strip = delegate()) strip->setSelectedTabIndex(uint32_t(index_), true);
}

void JQVTab::removeTableIndex() {
    // The strip lets go of the tab while it is still in this call.
    ui::ViewPtr keep = shared_from_this();
    // index_ is this tab's current position, because the strip renumbers the remaining tabs after
    // a removal. If the strip is gone, the weak pointer gives null and the tap does nothing.
    if (auto strip = delegate()) strip->removeTabAtIndex(uint32_t(index_), true);
}

std::string JQVTab::description() const {
    return textLabel_->text() + "-" + std::to_string(index_);
}

void JQVTab::describe(std::string& out) const {
    ui::Button::describe(out);
    // The longest text, a negative ten-digit index with the selected mark, takes 28 characters, so
    // 64 bytes hold it with its end mark.
    char buf[64];
    std::snprintf(buf, sizeof buf, " index=%d%s", index_, curSelect_ ? " curSelect" : "");
    out += buf;
}

// --- the strip ---

std::shared_ptr<JVQTabView> JVQTabView::initWithTabFrame(
    const ui::Rect& frame, JVQTabTitles titles, const std::shared_ptr<JVQTabViewDelegate>& delegate,
    uint32_t selectedIndex) {
    // A static function does this work rather than the constructor because makeTab calls
    // shared_from_this, which needs a shared_ptr that already owns the strip.
    auto strip = std::make_shared<JVQTabView>();
    strip->setFrame(frame);
    strip->curTabHeight_ = frame.height();
    strip->titleArray_ = titles;
    strip->tabFramesArray_.clear();
    // The background and the scroll view fill the strip from its own origin.
    strip->tabViewBackView_ =
        std::make_shared<ui::ImageView>(ui::Rect{0, 0, frame.width(), frame.height()});
    strip->tabViewBackView_->setUserInteractionEnabled(true);
    strip->addSubview(strip->tabViewBackView_);
    strip->tabScrollView_ = std::make_shared<ui::ScrollView>(
        ui::Rect{0, 0, frame.width(), frame.height() + kScrollExtraHeight});
    strip->tabScrollView_->setBackgroundColor(std::nullopt);
    strip->tabScrollView_->setShowsHorizontalScrollIndicator(false);
    strip->tabScrollView_->setShowsVerticalScrollIndicator(false);
    strip->tabScrollView_->setContentSize(frame.size);
    strip->addSubview(strip->tabScrollView_);
    strip->tabsArray_.clear();
    // Needs tabScrollView_, which takes the new tabs as subviews, so it comes after the scroll
    // view is made. titles can be moved here since titleArray_ got its own copy above.
    strip->updateTitleTab(std::move(titles));
    strip->setBackgroundColor(std::nullopt);
    strip->caculateFrame();
    // Set before the first selection so that the delegate hears of it. A selectedIndex without a
    // tab is ignored: the delegate is not called and selectTabIndex_ stays 0.
    strip->delegate_ = delegate;
    if (selectedIndex < strip->numberOfTabs()) strip->setSelectedTabIndex(selectedIndex, false);
    return strip;
}

std::shared_ptr<JQVTab> JVQTabView::makeTab(int32_t index) {
    auto tab = std::make_shared<JQVTab>(self());
    tab->setBackgroundColor(std::nullopt);
    tab->setIndex(index);
    // The tab holds the strip weakly, while the strip owns its tabs; a strong pointer back would
    // keep both alive for good.
    tab->setDelegate(self());
    return tab;
}

// Replaces the whole row with new tabs, one per title object; a null object still gets a tab, with
// empty text and no mark. It sets no frames and no selection, so the caller must follow with
// caculateFrame and setSelectedTabIndex, as reloadData does.
void JVQTabView::updateTitleTab(JVQTabTitles titles) {
    for (const auto& tab : tabsArray_) tab->removeFromSuperview();
    titleArray_ = std::move(titles);
    tabsArray_.clear();
    for (size_t i = 0; i < titleArray_.size(); ++i) {
        auto tab = makeTab(int32_t(i));
        const auto& item = titleArray_[i];
        tab->newImageView()->setHidden(!(item && item->unReadMessageNum() >= 1));
        tab->textLabel()->setText(item ? item->name().value_or("") : "");
        tabsArray_.push_back(tab);
        tabScrollView_->addSubview(tab);
    }
}

void JVQTabView::reloadData(JVQTabTitles titles) {
    updateTitleTab(std::move(titles));
    caculateFrame();
    // Keeps the selected position, not the selected partner: if the new titles come in another
    // order, the tab now at that position is selected. The delegate is told again even when the
    // number has not changed.
    setSelectedTabIndex(selectTabIndex_, false);
}

void JVQTabView::reloadDataWithIndex(uint32_t index) {
    // Added and removed tabs leave the title objects as they are: a position
    // must hold both a tab and a title object.
    if (index >= tabsArray_.size() || index >= titleArray_.size() || !titleArray_[index]) {
        RC_LOGD("JVQTabView::reloadDataWithIndex: no tab and title at %u (%zu tabs, %zu titles)",
                index, tabsArray_.size(), titleArray_.size());
        return;
    }
    // Updates the text and the mark in place. Frames and selection stay as they are, so the
    // delegate hears nothing.
    const auto& tab = tabsArray_[index];
    const auto& item = titleArray_[index];
    tab->newImageView()->setHidden(item->unReadMessageNum() < 1);
    tab->textLabel()->setText(item->name().value_or(""));
}

void JVQTabView::updateContentFrame() {
    caculateFrame();
    setSelectedTabIndex(selectTabIndex_, false);
}

// Tells the delegate first, then gives the tabs their frame, delegate and look, and scrolls the
// chosen one into view. An index with no tab is still stored and reported, but then no tab is
// marked; this happens with index 0 when the last remaining tab is removed.
void JVQTabView::setSelectedTabIndex(uint32_t index, bool animated) {
    // The delegate may let go of the strip during its call, and the loop below still needs it.
    ui::ViewPtr keep = shared_from_this();
    selectTabIndex_ = index;
    if (auto d = delegate()) d->didSelecedAtIndex(*this, index);
    // Counted after the delegate call, which may itself add or remove tabs. Taking the smaller
    // size keeps both lookups inside their arrays.
    const size_t n = std::min(tabFramesArray_.size(), tabsArray_.size());
    for (size_t i = 0; i < n; ++i) {
        const auto& tab = tabsArray_[i];
        if (animated) {
            ui::Animator::beginAnimations("animationID");
            ui::Animator::setAnimationDuration(kMoveSeconds);
            ui::Animator::setAnimationCurve(ui::AnimationCurve::EaseInOut);
            ui::Animator::setAnimationRepeatAutoreverses(false);
        }
        tab->setTabWidth(curTabWidth_);
        tab->setFrame(tabFramesArray_[i]);
        tab->setDelegate(self());
        tab->setSelected(i == index);
        if (animated) ui::Animator::commitAnimations();
    }
    scrollToSelectedTabIndex();
}

void JVQTabView::scrollToSelectedTabIndex() {
    // The rectangle is computed from the index, so curTabWidth_ must be current: with tabs 60
    // wide, index 3 asks for x = 180 to 240. The scroll is animated even when the selection was
    // not.
    tabScrollView_->scrollRectToVisible(
        {curTabWidth_ * selectTabIndex_, 0, curTabWidth_, curTabHeight_}, true);
}

// Gives the tabs one common width: the maximum, or 80 when none is set, shrunk to an equal share
// if the row does not fit, but not below the minimum. In a strip 300 wide, 3 tabs stay at 80; 5
// tabs would need 400 and shrink to 60. With a minimum of 70 they stop there, and the content, 350
// wide, scrolls. Without tabs the width is 0 and the content size is left unchanged.
void JVQTabView::caculateFrame() {
    double width = std::abs(maxTabWidth_) < kWidthEpsilon ? kDefaultTabWidth : maxTabWidth_;
    const size_t n = tabsArray_.size();
    if (n > 0) {
        if (bounds().width() < width * double(n)) {
            width = bounds().width() / double(n);
            if (width < minTabWidth_) width = minTabWidth_;
        }
        tabScrollView_->setContentSize({width * double(n), curTabHeight_});
    } else {
        width = 0;
    }
    curTabWidth_ = width;
    tabFramesArray_.clear();
    for (size_t i = 0; i < n; ++i)
        tabFramesArray_.push_back({double(i) * width, 0, width, curTabHeight_});
}

// Puts a tab at the end and selects it. titleArray_ does not grow, so a later reloadData or
// updateTitleTab, which builds tabs from titles alone, drops this one unless the new titles
// include it.
void JVQTabView::addTabWithTitle(const std::optional<std::string>& title) {
    ui::ViewPtr keep = shared_from_this();
    auto tab = makeTab(int32_t(tabsArray_.size()));
    tab->textLabel()->setText(title.value_or(kNoTitle));
    tabsArray_.push_back(tab);
    // Shown like the tabs of the titles.
    tabScrollView_->addSubview(tab);
    for (size_t i = 0; i < tabsArray_.size(); ++i) {
        tabsArray_[i]->setIndex(int32_t(i));
        tabsArray_[i]->setCurSelect(false);
    }
    caculateFrame();
    selectTabIndex_ = tabsArray_.empty() ? 0 : uint32_t(tabsArray_.size() - 1);
    // Places the new tab before the animated selection below; otherwise it would grow out of an
    // empty rectangle. back() is valid because caculateFrame has just made one frame per tab, and
    // there is at least this one.
    tab->setFrame(tabFramesArray_.back());
    tab->setCurSelect(true);
    tabScrollView_->scrollRectToVisible(tabFramesArray_.back(), true);
    setSelectedTabIndex(selectTabIndex_, true);
}

// Selects a neighbour of the removed tab, whichever tab was selected before. An index past the end
// does nothing and the delegate is not told.
void JVQTabView::removeTabAtIndex(uint32_t index, bool animated) {
    if (index >= tabsArray_.size()) return;
    ui::ViewPtr keep = shared_from_this();
    uint32_t next = index;
    // Of 4 tabs, removing index 1 selects index 1 again, which is now the tab that followed;
    // removing the last, index 3, selects index 2.
    if (index + 1 == tabsArray_.size()) next = index > 0 ? index - 1 : 0;
    tabsArray_[index]->removeFromSuperview();
    tabsArray_.erase(tabsArray_.begin() + index);
    for (size_t i = 0; i < tabsArray_.size(); ++i) tabsArray_[i]->setIndex(int32_t(i));
    caculateFrame();
    setSelectedTabIndex(next, animated);
    // index is the position the tab had; by now it belongs to the next tab, or to none if the last
    // one was removed.
    if (auto d = delegate()) d->didRemoveTabAtIndex(*this, index);
}

// Applies a height set by setCurTabHeight, which by itself only stores the number. The views take
// the new height first, then the tab frames are rebuilt with it, and the selection moves to the
// last tab, which the delegate hears about.
void JVQTabView::updateHeight() {
    const ui::Rect f = frame();
    const ui::Rect inside{0, 0, f.width(), curTabHeight_};
    tabViewBackView_->setFrame(inside);
    tabScrollView_->setFrame(inside);
    setFrame({f.x(), f.y(), f.width(), curTabHeight_});
    caculateFrame();
    setSelectedTabIndex(tabsArray_.empty() ? 0 : uint32_t(tabsArray_.size() - 1), false);
    bringSubviewToFront(tabScrollView_.get());
}
