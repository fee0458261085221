// A tool bar and its items, in the manner of UIKit's: items are laid out left
// to right with 12-point edge margins and 10 points between them; flexible
// spaces share what is left. A bordered or plain titled item is drawn as a
// button (a rounded, bordered panel for the bordered style); a custom view is
// placed as it is, centred vertically.
//
// Items keep their target weakly, as a control does.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace ui {

enum class BarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
enum class BarButtonSystemItem { None = -1, FlexibleSpace = 5, FixedSpace = 6 };
enum class BarStyle { Default = 0, Black = 1 };

class BarButtonItem {
  public:
    using Action = std::function<void(BarButtonItem&)>;

    BarButtonItem(std::string title, BarButtonItemStyle style, Action action);
    BarButtonItem(BarButtonSystemItem system, Action action = {});
    explicit BarButtonItem(ViewPtr customView);

    // A target held weakly: the action is dropped once it is gone.
    void setTarget(const std::shared_ptr<void>& target) { target_ = target, hasTarget_ = true; }

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
    BarButtonItemStyle style() const { return style_; }
    BarButtonSystemItem systemItem() const { return system_; }
    const ViewPtr& customView() const { return customView_; }
    double width() const { return width_; }
    void setWidth(double w) { width_ = w; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

    // Runs the action (the item's button was released inside).
    void trigger();

  private:
    std::optional<std::string> title_;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    BarButtonSystemItem system_ = BarButtonSystemItem::None;
    ViewPtr customView_;
    Action action_;
    std::weak_ptr<void> target_;
    bool hasTarget_ = false;
    double width_ = 0;
    bool enabled_ = true;
    int tag_ = 0;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

class Toolbar : public View {
  public:
    static constexpr double kEdgeMargin = 12;
    static constexpr double kItemSpacing = 10;
    static constexpr double kButtonHeight = 30;

    Toolbar();
    explicit Toolbar(const Rect& frame);
    const char* className() const override { return "Toolbar"; }

    const std::vector<BarButtonItemPtr>& items() const { return items_; }
    void setItems(std::vector<BarButtonItemPtr> items);
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle s);
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> c);

    // The view shown for an item (its button or custom view); null for spaces.
    ViewPtr viewForItem(const BarButtonItem* item) const;

    void layoutSubviews() override;
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const Rect& rect) override;

  private:
    std::vector<BarButtonItemPtr> items_;
    std::vector<ViewPtr> itemViews_;  // parallel to items_
    BarStyle barStyle_ = BarStyle::Default;
    std::optional<Color> tintColor_;
};

}  // namespace ui
