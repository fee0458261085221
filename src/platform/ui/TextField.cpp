#include "platform/ui/TextField.h"

namespace ui {

TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(const std::string& t) {
    text_ = t;
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& p) {
    placeholder_ = p;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool on) {
    secure_ = on;
    setNeedsDisplay();
}

void TextField::setFont(const gfx::Font& f) {
    font_ = f;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle s) {
    borderStyle_ = s;
    setNeedsDisplay();
}

std::string TextField::displayText() const {
    if (!secure_) return text_;
    std::string out;
    for (unsigned char c : text_)
        if ((c & 0xC0) != 0x80) out += "\xE2\x97\x8F";  // one bullet per character
    return out;
}

void TextField::insertText(const std::string& text) {
    if (text == "\n" || text == "\r") {
        if (auto d = delegate_.lock()) d->textFieldShouldReturn(*this);
        return;
    }
    text_ += text;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    if (auto d = delegate_.lock()) d->textFieldDidChange(*this);
}

void TextField::deleteBackward() {
    if (text_.empty()) return;
    size_t n = text_.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(text_[n]) & 0xC0) == 0x80) --n;
    text_.erase(n);
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    if (auto d = delegate_.lock()) d->textFieldDidChange(*this);
}

void TextField::touchesEnded(const TouchSet& touches, const Event* event) {
    Control::touchesEnded(touches, event);
    becomeFirstResponder();
}

void TextField::drawRect(gfx::Context& ctx, const Rect& rect) {
    const Rect b = bounds();
    if (borderStyle_ != TextBorderStyle::None) {
        ctx.setFillColor(Color::whiteColor());
        ctx.fillRect(b);
        ctx.setStrokeColor(Color::grayColor());
        ctx.setLineWidth(1);
        ctx.beginPath();
        ctx.addRect({0.5, 0.5, b.size.width - 1, b.size.height - 1});
        ctx.drawPath(gfx::PathDrawingMode::Stroke);
    }
    const bool empty = text_.empty();
    ctx.setFillColor(empty ? Color::lightGrayColor() : Color::blackColor());
    const double lineH = font_.pointSize * 1.25;
    const Rect textRect{6, (b.size.height - lineH) / 2, b.size.width - 12, lineH};
    ctx.drawText(empty ? placeholder_ : displayText(), font_, textRect, TextAlignment::Left,
                 gfx::LineBreakMode::TruncateTail, 1);
    if (isFirstResponder()) {
        const double x = 6 + (empty ? 0 : gfx::measureText(displayText(), font_).width) + 1;
        ctx.setFillColor(Color::rgba(0.2, 0.4, 0.9, 1));
        ctx.fillRect({x, textRect.origin.y, 2, lineH});
    }
}

void TextField::describe(std::string& out) const {
    out += " text=\"" + displayText() + "\"";
    if (secure_) out += " secure";
}

}  // namespace ui
