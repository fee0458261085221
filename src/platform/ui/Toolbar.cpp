/*
 * Turns a list of bar items into child views and places them in a row over a painted gradient.
 * setItems builds one slot in itemViews_ for each entry of items_, holding null where there is
 * nothing to show, and layoutSubviews and viewForItem rely on the shared index. A tap travels from
 * the button through a weak reference to the item's trigger, which decides whether the action
 * runs. Bar style affects both buttons and background, while the tint reaches only the background.
 */
#include "platform/ui/Toolbar.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Label.h"

namespace ui {

namespace {

// Shared by the buttons and by the measuring in layoutSubviews, so a computed width fits the title
// as drawn.
const Font& itemFont() {
    static const Font f = Font::boldSystemFont(12);
    return f;
}

// The bordered look: a rounded panel with a thin border.
class BarItemButton : public Button {
  public:
    BarItemButton(BarButtonItemStyle style, bool dark) : style_(style), dark_(dark) {
        setTitleColor(dark ? Color::whiteColor() : Color::white(0.2), ControlStateNormal);
        setTitleColor(Color::white(0.5), ControlStateDisabled);
        titleLabel()->setFont(itemFont());
        if (style != BarButtonItemStyle::Plain) {
            setCornerRadius(5);
            setBorderWidth(1);
            setBorderColor(dark ? Color::white(0.1) : Color::white(0.55));
            // No state has changed yet at construction, so this call paints the first background.
            stateDidChange();
        }
    }
    const char* className() const override { return "BarItemButton"; }

  protected:
    // Runs on each state change to recompute the background; a plain item leaves here without one.
    void stateDidChange() override {
        Button::stateDidChange();
        if (style_ == BarButtonItemStyle::Plain) return;
        Color base = style_ == BarButtonItemStyle::Done ? Color{0.25, 0.45, 0.85, 1}
                     : dark_                            ? Color::white(0.3)
                                                        : Color::white(0.96);
        setBackgroundColor(isHighlighted() ? base.withAlpha(0.6) : base);
    }

  private:
    BarButtonItemStyle style_;
    bool dark_;
};

}  // namespace

BarButtonItem::BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
    : title_(std::move(title)), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(BarButtonSystemItem system, Action action)
    : system_(system), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(ViewPtr customView) : customView_(std::move(customView)) {}

// A disabled item, or one without an action, does nothing. hasTarget_ tells a target that was
// never set, where the action still runs, from one that has died, where it is dropped. The local
// strong reference keeps the target alive until the action returns.
void BarButtonItem::trigger() {
    if (!enabled_ || !action_) return;
    std::shared_ptr<void> keep = target_.lock();
    if (hasTarget_ && !keep) return;
    Action a = action_;
    a(*this);
}

Toolbar::Toolbar() : Toolbar(Rect{}) {}

Toolbar::Toolbar(const Rect& frame) : View(frame) {}

void Toolbar::setBarStyle(BarStyle s) {
    barStyle_ = s;
    // Buttons take their dark or light colours at construction, so a style change has to rebuild
    // them. The list is passed by value, so setItems works on a copy while it replaces items_.
    setItems(items_);
    setNeedsDisplay();
}

void Toolbar::setTintColor(std::optional<Color> c) {
    tintColor_ = c;
    setNeedsDisplay();
}

void Toolbar::setItems(std::vector<BarButtonItemPtr> items) {
    // Custom views are detached here too; one that is still in the new list is added again below.
    for (const ViewPtr& v : itemViews_)
        if (v) v->removeFromSuperview();
    itemViews_.clear();
    items_ = std::move(items);
    for (const BarButtonItemPtr& item : items_) {
        ViewPtr view;
        if (item && item->customView()) {
            view = item->customView();
        } else if (item && item->systemItem() == BarButtonSystemItem::None) {
            auto b = std::make_shared<BarItemButton>(item->style(), barStyle_ == BarStyle::Black);
            b->setTitle(item->title(), ControlStateNormal);
            b->setEnabled(item->isEnabled());
            b->setTag(item->tag());
            // A weak capture, so the button does not keep its item alive; a tap after the item has
            // gone does nothing.
            std::weak_ptr<BarButtonItem> weak = item;
            b->addAction(
                [weak](Control&, const Event*) {
                    if (auto i = weak.lock()) i->trigger();
                },
                ControlEventTouchUpInside);
            view = b;
        }
        if (view) addSubview(view);
        // Pushed even when null, for spaces and null items, to keep the indexes in step with
        // items_.
        itemViews_.push_back(view);
    }
    setNeedsLayout();
}

ViewPtr Toolbar::viewForItem(const BarButtonItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return itemViews_[i];
    return nullptr;
}

// Works in two passes: measure, then place. With a width of 320 and two 50-point items around one
// flexible space, 320 - 24 - 100 leaves 196; the items start at 12 and 258, and the second ends at
// 308, the right margin.
void Toolbar::layoutSubviews() {
    // Widths of the fixed parts first; flexible spaces share the rest.
    std::vector<double> widths(items_.size(), 0);
    double used = 0;
    int flexible = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const BarButtonItemPtr& item = items_[i];
        if (!item) continue;
        if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) {
            ++flexible;
            continue;
        }
        double w = item->width();
        if (item->systemItem() == BarButtonSystemItem::FixedSpace) {
        } else if (item->customView()) {
            if (w <= 0) w = item->customView()->frame().width();
        } else if (w <= 0) {
            Size text = gfx::measureText(item->title().value_or(""), itemFont());
            // The text width is rounded up, plus 20 points of padding, and at least 48: a title
            // 30.2 wide gives 51, one 20 wide gives 48.
            w = std::max(48.0, std::ceil(text.width) + 20);
        }
        widths[i] = w;
        used += w;
    }
    // Counts only neighbours that are both present and not flexible, the same pairs that get
    // kItemSpacing in the placing loop; the two conditions must change together.
    size_t gaps = 0;
    for (size_t i = 0; i + 1 < items_.size(); ++i)
        if (items_[i] && items_[i]->systemItem() != BarButtonSystemItem::FlexibleSpace &&
            items_[i + 1] && items_[i + 1]->systemItem() != BarButtonSystemItem::FlexibleSpace)
            ++gaps;
    double avail = bounds().width() - 2 * kEdgeMargin - used - double(gaps) * kItemSpacing;
    // When the items overfill the bar, flexible spaces shrink to zero and the row runs on to the
    // right.
    double flex = flexible > 0 ? std::max(0.0, avail / flexible) : 0;
    double x = kEdgeMargin;
    double h = bounds().height();
    for (size_t i = 0; i < items_.size(); ++i) {
        const BarButtonItemPtr& item = items_[i];
        if (!item) continue;
        if (item->systemItem() == BarButtonSystemItem::FlexibleSpace) {
            x += flex;
            continue;
        }
        if (const ViewPtr& v = itemViews_[i]) {
            // A custom view keeps its own height. In a 44-point bar a 30-point button gets y = 7.
            double vh = item->customView() ? v->frame().height() : kButtonHeight;
            v->setFrame({x, std::floor((h - vh) / 2), widths[i], vh});
        }
        x += widths[i];
        if (i + 1 < items_.size() && items_[i + 1] &&
            items_[i + 1]->systemItem() != BarButtonSystemItem::FlexibleSpace)
            x += kItemSpacing;
    }
}

void Toolbar::drawRect(gfx::Context& ctx, const Rect& rect) {
    // A soft vertical gradient with a dark line along the top edge.
    Rect b = bounds();
    bool dark = barStyle_ == BarStyle::Black;
    Color top =
        tintColor_ ? tintColor_->withAlpha(1) : (dark ? Color::white(0.25) : Color::white(0.86));
    Color bottom = dark ? Color::white(0.08) : Color::white(0.70);
    int steps = std::max(1, int(b.height()));
    for (int i = 0; i < steps; ++i) {
        // Runs from 0 at the top row to 1 at the last; a single row would otherwise divide by
        // zero.
        double k = steps > 1 ? double(i) / (steps - 1) : 0;
        ctx.setFillColor(Color{top.r + (bottom.r - top.r) * k, top.g + (bottom.g - top.g) * k,
                               top.b + (bottom.b - top.b) * k, 1});
        ctx.fillRect({b.x(), b.y() + i, b.width(), 1});
    }
    ctx.setFillColor(dark ? Color::blackColor() : Color::white(0.45));
    ctx.fillRect({b.x(), b.y(), b.width(), 1});
}

}  // namespace ui
