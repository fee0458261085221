/*
 * Shows a column of button rows in a popover and turns taps and dismissals into delegate calls.
 * The titles and their indexes are the model: build makes row views from them, layoutSubviews
 * places the rows, and showFromRect puts the sheet in its popover and in the shared list. A tapped
 * row, an outside tap and a call to dismiss all meet in close, which takes the popover down at
 * once and posts the delegate calls; closeAll bypasses that path. A non-null popover_ is what
 * counts as visible.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/foundation/Log.h"
#include "platform/ui/MainLoop.h"

namespace ui {

namespace {

const Color kButtonBlue = Color::rgba(0.0, 0.48, 1.0, 1);
const Color kDestructiveRed = Color::rgba(1.0, 0.23, 0.19, 1);
const Color kSeparator = Color::white(0.8);

// Hears the popover's outside tap for the sheet.
class SheetPopoverDelegate : public PopoverControllerDelegate {
  public:
    explicit SheetPopoverDelegate(std::weak_ptr<View> sheet) : sheet_(std::move(sheet)) {}
    bool popoverControllerShouldDismissPopover(PopoverController&) override {
        // The sheet closes itself, with the cancel index.
        if (auto s = std::static_pointer_cast<ActionSheet>(sheet_.lock())) s->tappedOutside();
        return false;
    }

  private:
    std::weak_ptr<View> sheet_;
};

// The sheet's content controller: its view is the sheet.
class SheetController : public ViewController {
  public:
    explicit SheetController(ViewPtr sheet) : sheet_(std::move(sheet)) {}
    const char* className() const override { return "ActionSheetController"; }
    void loadView() override { setView(sheet_); }

  private:
    ViewPtr sheet_;
};

std::vector<std::shared_ptr<ActionSheet>>& shown() {
    static std::vector<std::shared_ptr<ActionSheet>> sheets;
    return sheets;
}

}  // namespace

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets() {
    return shown();
}

void ActionSheet::closeAll() {
    std::vector<std::shared_ptr<ActionSheet>> all;
    // The swap empties the shared list before any popover goes, and the local vector keeps each
    // sheet alive until the loop is done.
    all.swap(shown());
    for (const auto& s : all) {
        if (!s->popover_) continue;
        PopoverControllerPtr p = std::move(s->popover_);
        p->setDelegate(nullptr);
        p->dismissPopoverAnimated(false);
        s->popoverDelegate_.reset();
    }
}

ActionSheet::ActionSheet(std::optional<std::string> title,
                         const std::shared_ptr<ActionSheetDelegate>& delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(delegate) {
    // The rows are white with a hairline between them: the sheet shows through.
    setBackgroundColor(kSeparator);
    setCornerRadius(6);
    setClipsToBounds(true);
    // With a destructive title, two others and a cancel title, the indexes are 0, then 1 and 2,
    // then 3, and firstOtherIndex_ is 1. A title not given leaves its index at -1.
    if (destructiveButtonTitle) {
        destructiveIndex_ = 0;
        titles_.push_back(*destructiveButtonTitle);
    }
    if (!otherButtonTitles.empty()) firstOtherIndex_ = int(titles_.size());
    for (std::string& t : otherButtonTitles) titles_.push_back(std::move(t));
    if (cancelButtonTitle) {
        cancelIndex_ = int(titles_.size());
        titles_.push_back(*cancelButtonTitle);
    }
}

int ActionSheet::addButtonWithTitle(const std::string& title) {
    titles_.push_back(title);
    const int index = int(titles_.size()) - 1;
    if (firstOtherIndex_ < 0 && index != destructiveIndex_) firstOtherIndex_ = index;
    if (isVisible()) build();
    return index;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return titles_[size_t(index)];
}

// An index out of range becomes -1, meaning no cancel button. A visible sheet is rebuilt because
// the cancel button has no row: the former one gains a row and the new one loses it.
void ActionSheet::setCancelButtonIndex(int index) {
    cancelIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
    if (isVisible()) build();
}

void ActionSheet::setDestructiveButtonIndex(int index) {
    destructiveIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
    if (isVisible()) build();
}

// Positions in buttons_ part from button indexes when the cancel button comes before others: with
// three buttons and cancel at 0, the two views answer 1 and 2. A null or foreign pointer gives -1.
int ActionSheet::indexOfButton(const Button* b) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].get() == b) return buttonIndexes_[i];
    return -1;
}

// A title, a cancel button and three others give 4 * 44 = 176. An empty title takes no row, here
// as in build; the two must agree or the rows would not fit the frame.
double ActionSheet::contentHeight() const {
    double h = title_ && !title_->empty() ? kRowHeight : 0;
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelIndex_) h += kRowHeight;
    return h;
}

void ActionSheet::build() {
    for (const auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    buttonIndexes_.clear();
    if (titleLabel_) titleLabel_->removeFromSuperview();
    titleLabel_.reset();
    if (title_ && !title_->empty()) {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setText(*title_);
        titleLabel_->setFont(Font::systemFont(13));
        titleLabel_->setTextColor(Color::white(0.55));
        titleLabel_->setTextAlignment(TextAlignment::Center);
        titleLabel_->setBackgroundColor(Color::whiteColor());
        addSubview(titleLabel_);
    }
    // The sheet owns its buttons and they hold their actions, so capturing it strongly would make
    // a cycle.
    std::weak_ptr<View> weak = weak_from_this();
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i == cancelIndex_) continue;
        auto b = std::make_shared<Button>();
        b->setTitle(titles_[size_t(i)], ControlStateNormal);
        b->setTitleColor(i == destructiveIndex_ ? kDestructiveRed : kButtonBlue,
                         ControlStateNormal);
        b->titleLabel()->setFont(Font::systemFont(19));
        b->setBackgroundColor(Color::whiteColor());
        b->addAction(
            [weak, i](Control&, const Event*) {
                if (auto s = std::static_pointer_cast<ActionSheet>(weak.lock())) s->close(i, true);
            },
            ControlEventTouchUpInside);
        b->addAction([](Control& c, const Event*) { c.setBackgroundColor(Color::white(0.85)); },
                     ControlEventTouchDown | ControlEventTouchDragEnter);
        b->addAction([](Control& c, const Event*) { c.setBackgroundColor(Color::whiteColor()); },
                     ControlEventTouchUpInside | ControlEventTouchUpOutside |
                         ControlEventTouchDragExit | ControlEventTouchCancel);
        addSubview(b);
        buttons_.push_back(b);
        buttonIndexes_.push_back(i);
    }
    setFrame({0, 0, kWidth, contentHeight()});
    setNeedsLayout();
    layoutIfNeeded();  // the rows have their places as soon as the sheet is up
}

void ActionSheet::layoutSubviews() {
    double y = 0;
    const size_t rows = buttons_.size() + (titleLabel_ ? 1 : 0);
    size_t row = 0;
    // Each row but the last is one unit short, which lets the background show as the hairline. A
    // title and two buttons get heights 43, 43 and 44 at y 0, 44 and 88, filling 132.
    auto height = [&] { return ++row < rows ? kRowHeight - 1 : kRowHeight; };
    if (titleLabel_) {
        titleLabel_->setFrame({0, 0, kWidth, height()});
        y += kRowHeight;
    }
    for (const auto& b : buttons_) {
        b->setFrame({0, y, kWidth, height()});
        y += kRowHeight;
    }
}

void ActionSheet::showFromRect(const Rect& rect, View& view, bool animated) {
    if (!view.window()) {
        RC_LOGW("ui: action sheet shown from a view outside a window");
        return;
    }
    // Showing a visible sheet again closes it first, so the list holds it only once and the
    // delegate hears of a dismissal with -1.
    if (isVisible()) dismissWithClickedButtonIndex(-1, false);
    shown().push_back(std::static_pointer_cast<ActionSheet>(shared_from_this()));
    build();
    if (auto d = delegate()) d->willPresentActionSheet(*this);
    auto controller = std::make_shared<SheetController>(shared_from_this());
    popover_ = std::make_shared<PopoverController>(controller);
    popover_->setPopoverContentSize({kWidth, contentHeight()});
    auto pd = std::make_shared<SheetPopoverDelegate>(weak_from_this());
    popoverDelegate_ = pd;
    popover_->setDelegate(pd);
    popover_->presentPopoverFromRect(rect, view, PopoverArrowDirectionAny, animated);
    std::weak_ptr<View> weak = weak_from_this();
    // The sheet may have closed by the time this runs; the delegate is then not told that it was
    // presented.
    mainLoop().post([weak] {
        auto s = std::static_pointer_cast<ActionSheet>(weak.lock());
        if (!s || !s->isVisible()) return;
        if (auto d = s->delegate()) d->didPresentActionSheet(*s);
    });
}

void ActionSheet::showInView(View& view) {
    const Rect b = view.bounds();
    showFromRect({b.midX(), b.midY(), 1, 1}, view, true);
}

void ActionSheet::tappedOutside() {
    close(cancelIndex_, true);
}

// The animated flag is ignored. Passing false for clicked means the delegate hears will and did
// dismiss but no click.
void ActionSheet::dismissWithClickedButtonIndex(int index, bool) {
    close(index, false);
}

void ActionSheet::close(int index, bool clicked) {
    if (!isVisible()) return;
    // Erasing from the shown list may drop the last owner. This reference keeps the sheet alive to
    // the end of the method and, copied into the posted task, until the delegate has been called.
    ViewPtr self = shared_from_this();
    // Taking popover_ out first makes isVisible false, so a nested close returns at the top
    // instead of dismissing twice.
    PopoverControllerPtr popover = std::move(popover_);
    popover_.reset();
    popover->setDelegate(nullptr);
    popover->dismissPopoverAnimated(false);
    popoverDelegate_.reset();
    std::erase_if(shown(), [this](const auto& s) { return s.get() == this; });
    std::weak_ptr<ActionSheetDelegate> weakDelegate = delegate_;
    mainLoop().post([self, weakDelegate, index, clicked] {
        auto sheet = std::static_pointer_cast<ActionSheet>(self);
        if (clicked)
            if (auto d = weakDelegate.lock()) d->actionSheetClickedButtonAtIndex(*sheet, index);
        // The delegate is the one set at closing time, locked afresh for each call because the
        // call before may have released it.
        if (auto d = weakDelegate.lock()) d->actionSheetWillDismissWithButtonIndex(*sheet, index);
        if (auto d = weakDelegate.lock()) d->actionSheetDidDismissWithButtonIndex(*sheet, index);
    });
}

void ActionSheet::describe(std::string& out) const {
    if (title_) out += " title=\"" + *title_ + "\"";
    out +=
        " buttons=" + std::to_string(numberOfButtons()) + " cancel=" + std::to_string(cancelIndex_);
}

}  // namespace ui
