/*
 * Holds the settings of a text label and turns them into drawing. Setters store a value and mark
 * the view dirty; those for text, font and colour skip this when nothing changed. When drawn,
 * fittedFont picks the size, textRect places the block with that font, and drawContent paints the
 * text there. sizeThatFits measures with the font as set, so shrinking does not alter the size a
 * layout asks for.
 */
#include "platform/ui/Label.h"

#include <algorithm>

namespace ui {

Label::Label() : Label(Rect{}) {}

Label::Label(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

// A setting that changes nothing draws nothing again (a page that sets its
// title on every update).
void Label::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    markDirty();
}
void Label::setFont(const Font& font) {
    if (font == font_) return;
    font_ = font;
    markDirty();
}
void Label::setTextColor(const Color& c) {
    if (c == textColor_) return;
    textColor_ = c;
    markDirty();
}
void Label::setHighlightedTextColor(std::optional<Color> c) {
    highlightedTextColor_ = c;
    markDirty();
}
void Label::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    markDirty();
}
void Label::setNumberOfLines(int n) {
    // A negative count becomes 0, which stands for any number of lines.
    numberOfLines_ = std::max(0, n);
    markDirty();
}
void Label::setLineBreakMode(LineBreakMode m) {
    lineBreakMode_ = m;
    markDirty();
}
void Label::setAdjustsFontSizeToFitWidth(bool on) {
    adjustsFontSize_ = on;
    markDirty();
}
void Label::setMinimumFontSize(double size) {
    minimumFontSize_ = std::max(0.0, size);
    markDirty();
}
void Label::setHighlighted(bool on) {
    highlighted_ = on;
    markDirty();
}
void Label::setEnabled(bool on) {
    enabled_ = on;
    markDirty();
}

void Label::setTextShadowColor(std::optional<Color> c) {
    textShadowColor_ = c;
    markDirty();
}
void Label::setTextShadowOffset(Size offset) {
    textShadowOffset_ = offset;
    markDirty();
}

Font Label::fittedFont() const {
    if (!adjustsFontSize_ || numberOfLines_ != 1 || text_.empty()) return font_;
    double w = bounds().width();
    Font f = font_;
    // UIKit's floor when none is set.
    double floorSize = minimumFontSize_ > 0 ? minimumFontSize_ : std::min(font_.pointSize, 7.0);
    // Goes down a point at a time, and the max makes the last step land on the floor: 10.5 with a
    // floor of 10 gives 10, not 9.5. At the floor the text may still be too wide. A font already
    // below the floor is returned as it is.
    while (f.pointSize > floorSize && gfx::measureText(text_, f).width > w)
        f = f.withSize(std::max(floorSize, f.pointSize - 1));
    return f;
}

Rect Label::textRect() const {
    Font f = fittedFont();
    Size s = gfx::measureText(text_, f, bounds().width(), numberOfLines_, lineBreakMode_);
    double h = std::min(s.height, bounds().height());
    // A block 20 high in bounds 44 high starts 12 down; a taller block is cut to the bounds and
    // starts at their top.
    return {bounds().x(), bounds().y() + (bounds().height() - h) / 2, bounds().width(), h};
}

Size Label::sizeThatFits(Size size) const {
    double maxWidth = numberOfLines_ == 1 ? 0 : size.width;
    return gfx::measureText(text_, font_, maxWidth, numberOfLines_, lineBreakMode_);
}

void Label::drawContent(gfx::Context& ctx) {
    if (text_.empty()) return;
    Color c = highlighted_ && highlightedTextColor_ ? *highlightedTextColor_ : textColor_;
    // Scales the colour's own alpha, so a text at 0.5 is drawn at 0.28 when disabled.
    if (!enabled_) c = c.withAlpha(c.a * 0.56);
    ctx.save();
    ctx.setFillColor(c);
    if (textShadowColor_ && !textShadowColor_->isClear())
        ctx.setShadow(textShadowOffset_, 0, *textShadowColor_);
    ctx.drawText(text_, fittedFont(), textRect(), alignment_, lineBreakMode_, numberOfLines_);
    ctx.restore();
}

void Label::describe(std::string& out) const {
    out += " text=\"" + text_ + "\"";
    out += " font=" + gfx::formatNumber(font_.pointSize) + (font_.bold ? "b" : "");
    if (!font_.family.empty()) out += " family=\"" + font_.family + "\"";
    if (textShadowColor_) out += " shadow=" + textShadowColor_->hex();
    out += " color=" + textColor_.hex();
    if (alignment_ != TextAlignment::Left) out += " align=" + std::to_string(int(alignment_));
    if (numberOfLines_ != 1) out += " lines=" + std::to_string(numberOfLines_);
    if (highlighted_) out += " highlighted";
}

}  // namespace ui
