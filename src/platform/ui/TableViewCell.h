// One row of a table view, in the manner of UIKit's cell: a content view for
// the row's own subviews, the built-in text label, detail label and picture
// laid out by the cell's style, an accessory at the right edge, the selection
// look (a blue or grey band, labels turned white) and a reuse identifier by
// which the table keeps rows that scrolled away for the next ones.
//
// The content view, labels and picture are made on first use. The table sets
// the separator and, in a grouped table, where in its group the row stands.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class Button;

// UIKit's ordinals.
enum class TableViewCellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2 };
enum class TableViewCellAccessoryType {
    None = 0,
    DisclosureIndicator = 1,
    DetailDisclosureButton = 2,
    Checkmark = 3
};
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };

class TableViewCell : public View {
  public:
    // Text and detail metrics of the styles.
    static constexpr double kTextMargin = 10;
    static constexpr double kAccessoryMargin = 10;
    static constexpr double kValue2TitleWidth = 67;

    TableViewCell();
    explicit TableViewCell(const Rect& frame);
    TableViewCell(TableViewCellStyle style, std::string reuseIdentifier);
    ~TableViewCell() override;
    const char* className() const override { return "TableViewCell"; }

    TableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called by the table before a kept row is handed out again.
    virtual void prepareForReuse();

    // The row's own subviews go here; it is as wide as the row less the
    // accessory.
    const ViewPtr& contentView();
    const std::shared_ptr<Label>& textLabel();
    // Null in the default style, which has no detail.
    std::shared_ptr<Label> detailTextLabel();
    const std::shared_ptr<ImageView>& imageView();
    bool hasTextLabel() const { return textLabel_ != nullptr; }
    bool hasImageView() const { return imageView_ != nullptr; }

    TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(TableViewCellAccessoryType type);
    // A custom accessory replaces the type's mark.
    const ViewPtr& accessoryView() const { return accessoryView_; }
    void setAccessoryView(ViewPtr view);

    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s);
    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr view);
    const ViewPtr& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(ViewPtr view);

    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { setHighlighted(on, false); }
    virtual void setHighlighted(bool on, bool animated);
    bool isSelected() const { return selected_; }
    void setSelected(bool on) { setSelected(on, false); }
    virtual void setSelected(bool on, bool animated);

    // Set by the table.
    enum class GroupPosition { None, Single, Top, Middle, Bottom };
    void setSeparator(TableViewCellSeparatorStyle style, const Color& color);
    void setGroupPosition(GroupPosition p);
    GroupPosition groupPosition() const { return groupPosition_; }
    // The detail-disclosure accessory was tapped (the table listens).
    std::function<void(TableViewCell&)> onAccessoryButtonTapped;

    // The content view's frame for the current accessory.
    Rect contentRect() const;
    void layoutSubviews() override;
    void setBackgroundColor(std::optional<Color> color) override;
    void describe(std::string& out) const override;

  protected:
    void drawContent(gfx::Context& ctx) override;
    void drawOverlay(gfx::Context& ctx) override;

  private:
    void updateHighlightLook();
    void updateAccessory();
    void layoutBuiltIns();
    Size accessorySize() const;
    bool showsSelection() const;

    TableViewCellStyle style_ = TableViewCellStyle::Default;
    std::string reuseIdentifier_;
    ViewPtr contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
    ViewPtr accessoryView_;
    ViewPtr typeAccessory_;  // the built-in mark or button of accessoryType_
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Blue;
    ViewPtr backgroundView_;
    ViewPtr selectedBackgroundView_;
    bool highlighted_ = false;
    bool selected_ = false;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::None;
    Color separatorColor_ = Color::clear();
    GroupPosition groupPosition_ = GroupPosition::None;
    std::optional<Color> cellBackground_;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace ui
