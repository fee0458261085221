/*
 * Builds, lays out and paints a single table row. Labels, image view and content view come into
 * being when first asked for, and each such request marks the layout stale so that layoutSubviews
 * can place them by style. The room for the accessory is taken off the content's width first, and
 * the text then shares what is left. Plate, selection gradient, chevron, checkmark and separator
 * are painted straight into the context rather than held as views. Highlight and selection meet in
 * showsSelection, which layered views and painting both follow, so state changes go through the
 * setters to keep them in step.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/gfx/CairoContext.h"
#include "platform/ui/Button.h"

namespace ui {

namespace {

// The looks of the styles (points and colours of the classic cells).
constexpr double kDefaultTitleSize = 20;
constexpr double kSubtitleTitleSize = 18;
constexpr double kSubtitleDetailSize = 14;
constexpr double kValue1Size = 17;
constexpr double kValue2TitleSize = 12;
constexpr double kValue2DetailSize = 15;
constexpr double kValue2Gap = 6;
constexpr double kGroupCorner = 8;
const Color kValue1DetailColor{0.22, 0.33, 0.53, 1};
const Color kValue2TitleColor{0.32, 0.40, 0.57, 1};
const Color kSubtitleDetailColor{0.5, 0.5, 0.5, 1};
const Color kGroupBorder{0.67, 0.67, 0.67, 1};
const Color kMarkGray{0.5, 0.5, 0.5, 1};
const Color kCheckBlue{0.2, 0.31, 0.52, 1};
// These sizes serve twice: as the room contentRect reserves and as the box the accessory is placed
// or drawn in.
const Size kIndicatorSize{10, 14};
const Size kCheckmarkSize{14, 14};
const Size kDetailButtonSize{29, 31};

// The round blue button with a white chevron of the detail accessory.
ImagePtr detailButtonImage(bool pressed) {
    auto image = gfx::Image::create(int(kDetailButtonSize.width), int(kDetailButtonSize.height));
    gfx::CairoContext ctx(image);
    // Centred in the 29 by 31 image: 3.5 + 11 = 14.5 and 4.5 + 11 = 15.5. The corner radius of 11
    // is half the side, which makes the rounded rectangle a circle.
    Rect disc{3.5, 4.5, 22, 22};
    ctx.setFillColor(pressed ? Color{0.05, 0.3, 0.7, 1} : Color{0.14, 0.44, 0.86, 1});
    ctx.setStrokeColor(Color::whiteColor());
    ctx.setLineWidth(2);
    ctx.beginPath();
    ctx.addRoundedRect(disc, 11);
    ctx.drawPath(gfx::PathDrawingMode::FillStroke);
    ctx.setLineWidth(2.5);
    ctx.beginPath();
    ctx.moveTo(12.5, 10);
    ctx.lineTo(17.5, 15.5);
    ctx.lineTo(12.5, 21);
    ctx.strokePath();
    return image;
}

// Walks the whole subtree, so labels and images that a client nested inside its own views follow
// the highlight too. Other kinds of view are only passed through.
void setHighlightedTree(View& v, bool on) {
    for (const ViewPtr& s : v.subviews()) {
        if (auto* l = dynamic_cast<Label*>(s.get())) l->setHighlighted(on);
        if (auto* i = dynamic_cast<ImageView*>(s.get())) i->setHighlighted(on);
        setHighlightedTree(*s, on);
    }
}

std::shared_ptr<Label> makeLabel(const Font& font, const Color& color) {
    auto l = std::make_shared<Label>();
    l->setFont(font);
    l->setTextColor(color);
    l->setHighlightedTextColor(Color::whiteColor());
    // No background, so the plate or the selection gradient shows through behind the text.
    l->setBackgroundColor(std::nullopt);
    return l;
}

}  // namespace

TableViewCell::TableViewCell() : TableViewCell(Rect{0, 0, 320, 44}) {}

TableViewCell::TableViewCell(const Rect& frame) : View(frame) {}

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {}

TableViewCell::~TableViewCell() = default;

// Resets only highlight and selection. Text, image, accessory and colours stay from the last use,
// so whoever fills a reused cell must overwrite each of them, including those the new row leaves
// blank.
void TableViewCell::prepareForReuse() {
    setHighlighted(false, false);
    setSelected(false, false);
}

const ViewPtr& TableViewCell::contentView() {
    if (!contentView_) {
        contentView_ = std::make_shared<View>(contentRect());
        contentView_->setBackgroundColor(std::nullopt);
        // Counts the background views present, which sit at the bottom: with both of them the
        // content goes in at index 2, with none at 0. Either way it lands above the backgrounds
        // and below an accessory added earlier.
        size_t at = (backgroundView_ ? 1 : 0) + (selectedBackgroundView_ ? 1 : 0);
        insertSubview(contentView_, at);
    }
    return contentView_;
}

// The style fixes font, colour and alignment at creation. The label has no useful frame until
// layoutBuiltIns runs, hence the layout request.
const std::shared_ptr<Label>& TableViewCell::textLabel() {
    if (!textLabel_) {
        double size = style_ == TableViewCellStyle::Subtitle ? kSubtitleTitleSize
                      : style_ == TableViewCellStyle::Value1 ? kValue1Size
                      : style_ == TableViewCellStyle::Value2 ? kValue2TitleSize
                                                             : kDefaultTitleSize;
        textLabel_ = makeLabel(Font::boldSystemFont(size), style_ == TableViewCellStyle::Value2
                                                               ? kValue2TitleColor
                                                               : Color::blackColor());
        if (style_ == TableViewCellStyle::Value2)
            textLabel_->setTextAlignment(TextAlignment::Right);
        contentView()->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

// Null for the Default style, so callers must check the result before using it.
std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    if (style_ == TableViewCellStyle::Default) return nullptr;
    if (!detailTextLabel_) {
        switch (style_) {
            case TableViewCellStyle::Subtitle:
                detailTextLabel_ =
                    makeLabel(Font::systemFont(kSubtitleDetailSize), kSubtitleDetailColor);
                break;
            case TableViewCellStyle::Value1:
                detailTextLabel_ = makeLabel(Font::systemFont(kValue1Size), kValue1DetailColor);
                detailTextLabel_->setTextAlignment(TextAlignment::Right);
                break;
            // Only Value2 gets here, as Default has already returned.
            default:
                detailTextLabel_ =
                    makeLabel(Font::boldSystemFont(kValue2DetailSize), Color::blackColor());
                break;
        }
        contentView()->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

const std::shared_ptr<ImageView>& TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        // Index 0 puts the image behind the labels, whichever of them was created first.
        contentView()->insertSubview(imageView_, 0);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
    accessoryType_ = type;
    updateAccessory();
}

// Passing null brings back the accessory that accessoryType_ asks for. A view that is set again is
// not detached first.
void TableViewCell::setAccessoryView(ViewPtr view) {
    if (accessoryView_ && accessoryView_ != view) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    updateAccessory();
}

// Starts by dropping the old button, so repeated calls never stack two. A custom view wins over
// the type; of the types only the detail button needs a view, since drawOverlay paints the
// indicator and the checkmark.
void TableViewCell::updateAccessory() {
    if (typeAccessory_) typeAccessory_->removeFromSuperview();
    typeAccessory_.reset();
    if (accessoryView_) {
        addSubview(accessoryView_);
    } else if (accessoryType_ == TableViewCellAccessoryType::DetailDisclosureButton) {
        auto b = std::make_shared<Button>(Rect{{0, 0}, kDetailButtonSize});
        b->setImage(detailButtonImage(false), ControlStateNormal);
        b->setImage(detailButtonImage(true), ControlStateHighlighted);
        // The button belongs to the cell and holds this action, so a strong pointer here would
        // form a cycle and keep the cell alive for good. Once the cell is gone, the lock gives
        // null and the tap does nothing.
        std::weak_ptr<View> weak = weak_from_this();
        b->addAction(
            [weak](Control&, const Event*) {
                auto self = std::static_pointer_cast<TableViewCell>(weak.lock());
                if (self && self->onAccessoryButtonTapped) self->onAccessoryButtonTapped(*self);
            },
            ControlEventTouchUpInside);
        typeAccessory_ = b;
        addSubview(b);
    }
    setNeedsLayout();
    markDirty();
}

Size TableViewCell::accessorySize() const {
    if (accessoryView_) return accessoryView_->frame().size;
    switch (accessoryType_) {
        case TableViewCellAccessoryType::DisclosureIndicator:
            return kIndicatorSize;
        case TableViewCellAccessoryType::Checkmark:
            return kCheckmarkSize;
        case TableViewCellAccessoryType::DetailDisclosureButton:
            return kDetailButtonSize;
        default:
            return {};
    }
}

Rect TableViewCell::contentRect() const {
    Size a = accessorySize();
    double w = bounds().width();
    // The margin is taken only along with an accessory that has width; without one the content
    // spans the full row. The clamp keeps a very narrow cell from getting a negative width.
    if (a.width > 0) w = std::max(0.0, w - a.width - kAccessoryMargin);
    return {0, 0, w, bounds().height()};
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle s) {
    selectionStyle_ = s;
    updateHighlightLook();
}

void TableViewCell::setBackgroundView(ViewPtr view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(ViewPtr view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    // Goes just above the background view if there is one, otherwise to the very bottom, so it
    // never covers the content.
    if (selectedBackgroundView_) insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
    // Hides the new view at once unless the row is showing selection; otherwise it would appear on
    // an unselected row.
    updateHighlightLook();
    setNeedsLayout();
}

void TableViewCell::setBackgroundColor(std::optional<Color> color) {
    cellBackground_ = color;
    // A grouped row paints its colour as the rounded plate instead.
    View::setBackgroundColor(groupPosition_ == GroupPosition::None ? color : std::nullopt);
}

// The animation flag is ignored: the look changes at once. An unchanged state returns early and
// spares the walk through the content's subviews.
void TableViewCell::setHighlighted(bool on, bool) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    updateHighlightLook();
}

void TableViewCell::setSelected(bool on, bool) {
    if (selected_ == on) return;
    selected_ = on;
    updateHighlightLook();
}

// Either flag is enough, so a row that loses its highlight while selected keeps its look. Style
// None hides the look but leaves both flags as they are.
bool TableViewCell::showsSelection() const {
    return (highlighted_ || selected_) && selectionStyle_ != TableViewCellSelectionStyle::None;
}

void TableViewCell::updateHighlightLook() {
    bool on = showsSelection();
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!on);
    if (contentView_) setHighlightedTree(*contentView_, on);
    markDirty();
}

void TableViewCell::setSeparator(TableViewCellSeparatorStyle style, const Color& color) {
    if (separatorStyle_ == style && separatorColor_ == color) return;
    separatorStyle_ = style;
    separatorColor_ = color;
    markDirty();
}

void TableViewCell::setGroupPosition(GroupPosition p) {
    if (groupPosition_ == p) return;
    groupPosition_ = p;
    // Applies the stored colour again under the new position. Going from None to Top, this clears
    // the view's square fill, which would otherwise show outside the rounded corners.
    setBackgroundColor(cellBackground_);
    markDirty();
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    Rect content = contentRect();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    // Must come before layoutBuiltIns, which measures the content view's bounds.
    if (contentView_) contentView_->setFrame(content);
    Size a = accessorySize();
    Rect acc{b.width() - kAccessoryMargin - a.width, (b.height() - a.height) / 2, a.width,
             a.height};
    if (accessoryView_) accessoryView_->setFrame(acc);
    if (typeAccessory_) typeAccessory_->setFrame(acc);
    layoutBuiltIns();
}

void TableViewCell::layoutBuiltIns() {
    if (!contentView_) return;
    double w = contentView_->bounds().width(), h = contentView_->bounds().height();
    double left = kTextMargin;
    if (imageView_ && imageView_->image()) {
        Size s = imageView_->image()->size();
        // Shrinks an image taller than the row and keeps its proportions, but never enlarges one:
        // 60 by 88 in a row 44 high becomes 30 by 44. The height test avoids dividing by zero.
        double ih = std::min(s.height, h), iw = s.height > 0 ? s.width * ih / s.height : s.width;
        imageView_->setFrame({kTextMargin, (h - ih) / 2, iw, ih});
        left = kTextMargin + iw + kTextMargin;
    } else if (imageView_) {
        // An image view without an image takes no room, and the text starts at the plain margin.
        imageView_->setFrame({});
    }
    double width = std::max(0.0, w - left - kTextMargin);
    bool detail = detailTextLabel_ && !detailTextLabel_->text().empty();
    switch (style_) {
        case TableViewCellStyle::Default:
            if (textLabel_) textLabel_->setFrame({left, 0, width, h});
            break;
        case TableViewCellStyle::Subtitle: {
            double lt = textLabel_ ? textLabel_->font().lineHeight() : 0;
            double ld = detail ? detailTextLabel_->font().lineHeight() : 0;
            // Centres the two lines as one block. With h 44, a title line of 22 and a detail line
            // of 18, top is 2; with an empty detail ld is 0 and the title sits alone at 11.
            double top = (h - lt - ld) / 2;
            if (textLabel_) textLabel_->setFrame({left, top, width, lt});
            if (detailTextLabel_) detailTextLabel_->setFrame({left, top + lt, width, ld});
            break;
        }
        case TableViewCellStyle::Value1: {
            // The title takes the width it asks for, up to all there is, and the detail gets the
            // remainder. A long title can therefore squeeze the detail down to zero width.
            double tw = textLabel_ ? std::min(width, textLabel_->sizeThatFits({}).width) : 0;
            if (textLabel_) textLabel_->setFrame({left, 0, tw, h});
            if (detailTextLabel_)
                detailTextLabel_->setFrame(
                    {left + tw + kTextMargin, 0, std::max(0.0, width - tw - kTextMargin), h});
            break;
        }
        case TableViewCellStyle::Value2:
            // Both columns sit at fixed positions, so titles line up from row to row; an image
            // does not shift them.
            if (textLabel_) textLabel_->setFrame({kTextMargin, 0, kValue2TitleWidth, h});
            if (detailTextLabel_) {
                double x = kTextMargin + kValue2TitleWidth + kValue2Gap;
                detailTextLabel_->setFrame({x, 0, std::max(0.0, w - x - kTextMargin), h});
            }
            break;
    }
}

namespace {

// The rounded outline of a grouped row: only the group's outer corners round.
void addGroupShape(gfx::Context& ctx, const Rect& r, TableViewCell::GroupPosition p) {
    using P = TableViewCell::GroupPosition;
    bool top = p == P::Top || p == P::Single, bottom = p == P::Bottom || p == P::Single;
    // Top gives radii 8 and 0, Bottom 0 and 8, Single 8 and 8, and a middle row 0 and 0.
    double rt = top ? kGroupCorner : 0, rb = bottom ? kGroupCorner : 0;
    ctx.beginPath();
    // Starts halfway down the left edge, away from the corners, so that each corner can be built
    // by the same kind of arc between two edges.
    ctx.moveTo(r.minX(), r.midY());
    ctx.addArcToPoint(r.minX(), r.minY(), r.midX(), r.minY(), rt);
    ctx.addArcToPoint(r.maxX(), r.minY(), r.maxX(), r.midY(), rt);
    ctx.addArcToPoint(r.maxX(), r.maxY(), r.midX(), r.maxY(), rb);
    ctx.addArcToPoint(r.minX(), r.maxY(), r.minX(), r.midY(), rb);
    ctx.closePath();
}

}  // namespace

void TableViewCell::drawContent(gfx::Context& ctx) {
    Rect b = bounds();
    bool grouped = groupPosition_ != GroupPosition::None;
    if (grouped && !backgroundView_) {
        Color plate = cellBackground_.value_or(Color::whiteColor());
        ctx.save();
        // A stroke 1 wide straddles its path, so the half-point inset keeps the border wholly
        // inside the bounds.
        addGroupShape(ctx, b.inset(0.5, 0.5), groupPosition_);
        ctx.setFillColor(plate);
        ctx.setStrokeColor(kGroupBorder);
        ctx.setLineWidth(1);
        // A clear plate still gets its border, only without the fill.
        ctx.drawPath(plate.isClear() ? gfx::PathDrawingMode::Stroke
                                     : gfx::PathDrawingMode::FillStroke);
        ctx.restore();
    }
    if (showsSelection() && !selectedBackgroundView_) {
        bool blue = selectionStyle_ == TableViewCellSelectionStyle::Blue;
        ctx.save();
        if (grouped) {
            // One point further in than the bounds, which leaves the plate's border visible around
            // the gradient.
            addGroupShape(ctx, b.inset(1, 1), groupPosition_);
        } else {
            ctx.beginPath();
            ctx.addRect(b);
        }
        // The clip gives the gradient its shape, rounded corners included; the restore below lifts
        // it again before the base class draws.
        ctx.clip();
        Color top = blue ? Color{0.02, 0.55, 0.96, 1} : Color::white(0.73);
        Color bottom = blue ? Color{0.004, 0.365, 0.90, 1} : Color::white(0.55);
        ctx.drawLinearGradient({{0, top}, {1, bottom}}, {0, b.minY()}, {0, b.maxY()});
        ctx.restore();
    }
    View::drawContent(ctx);
}

void TableViewCell::drawOverlay(gfx::Context& ctx) {
    Rect b = bounds();
    bool light = showsSelection();
    if (!accessoryView_ && (accessoryType_ == TableViewCellAccessoryType::DisclosureIndicator ||
                            accessoryType_ == TableViewCellAccessoryType::Checkmark)) {
        Size a = accessorySize();
        // The same box that layoutSubviews gives an accessory view, so drawn marks and real views
        // line up across rows.
        Rect r{b.width() - kAccessoryMargin - a.width, (b.height() - a.height) / 2, a.width,
               a.height};
        ctx.save();
        ctx.setLineWidth(accessoryType_ == TableViewCellAccessoryType::Checkmark ? 2.5 : 3);
        ctx.beginPath();
        if (accessoryType_ == TableViewCellAccessoryType::DisclosureIndicator) {
            ctx.setStrokeColor(light ? Color::whiteColor() : kMarkGray);
            // In the 10 by 14 box the chevron runs from (2, 1.5) to (8, 7) and back to (2, 12.5).
            ctx.moveTo(r.minX() + 2, r.minY() + 1.5);
            ctx.lineTo(r.maxX() - 2, r.midY());
            ctx.lineTo(r.minX() + 2, r.maxY() - 1.5);
        } else {
            ctx.setStrokeColor(light ? Color::whiteColor() : kCheckBlue);
            ctx.moveTo(r.minX() + 1, r.midY());
            ctx.lineTo(r.minX() + 5.5, r.maxY() - 2);
            ctx.lineTo(r.maxX() - 1, r.minY() + 1);
        }
        ctx.strokePath();
        ctx.restore();
    }
    // Tested only after the accessory is drawn, so rows without separators still show their mark.
    if (separatorStyle_ == TableViewCellSeparatorStyle::None || separatorColor_.isClear()) return;
    bool grouped = groupPosition_ != GroupPosition::None;
    if (grouped &&
        (groupPosition_ == GroupPosition::Bottom || groupPosition_ == GroupPosition::Single))
        return;  // the plate's outline closes the group
    ctx.save();
    ctx.setFillColor(separatorColor_);
    // The line fills the bottom point of the row. Grouped rows pull it in by 1 on each side to
    // stay off the border: 300 wide gives x 1 and width 298.
    ctx.fillRect({grouped ? 1.0 : 0.0, b.height() - 1, b.width() - (grouped ? 2 : 0), 1});
    if (separatorStyle_ == TableViewCellSeparatorStyle::SingleLineEtched && !grouped) {
        ctx.setFillColor(Color::white(1, 0.6));
        // A translucent white line along the top edge, which falls directly under the separator of
        // the row above and makes it look engraved.
        ctx.fillRect({0, 0, b.width(), 1});
    }
    ctx.restore();
}

// Reads the label fields directly, because textLabel() and detailTextLabel() would create missing
// labels. The accessory is written as its enum number, and parts that are empty or off are left
// out.
void TableViewCell::describe(std::string& out) const {
    if (!reuseIdentifier_.empty()) out += " reuse=\"" + reuseIdentifier_ + "\"";
    if (textLabel_ && !textLabel_->text().empty()) out += " text=\"" + textLabel_->text() + "\"";
    if (detailTextLabel_ && !detailTextLabel_->text().empty())
        out += " detail=\"" + detailTextLabel_->text() + "\"";
    if (accessoryType_ != TableViewCellAccessoryType::None)
        out += " accessory=" + std::to_string(int(accessoryType_));
    if (highlighted_) out += " highlighted";
    if (selected_) out += " selected";
}

}  // namespace ui
