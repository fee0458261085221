// A view that shows a text: font, colour, alignment, number of lines (0 is
// any), line-break mode, shrinking to fit the width. The text block is
// centred vertically, as UIKit's label does. User interaction is off.
//
// Thread: the main thread.
#pragma once

#include <string>

#include "platform/ui/View.h"

namespace ui {

class Label : public View {
  public:
    Label();
    explicit Label(const Rect& frame);
    const char* className() const override { return "Label"; }

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c);
    const std::optional<Color>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode m);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool on);
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    // The text's own shadow (UIKit's label shadowColor and shadowOffset): a
    // sharp copy of the glyphs at the offset, under them. The view's
    // shadowColor accessors are the layer's.
    const std::optional<Color>& textShadowColor() const { return textShadowColor_; }
    void setTextShadowColor(std::optional<Color> c);
    Size textShadowOffset() const { return textShadowOffset_; }
    void setTextShadowOffset(Size offset);

    // The font the text is drawn in: smaller than font() when shrinking.
    Font fittedFont() const;
    // Where the text block goes in the bounds.
    Rect textRect() const;
    Size sizeThatFits(Size size) const override;
    void describe(std::string& out) const override;

  protected:
    void drawContent(gfx::Context& ctx) override;

  private:
    std::string text_;
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::blackColor();
    std::optional<Color> highlightedTextColor_;
    TextAlignment alignment_ = TextAlignment::Left;
    int numberOfLines_ = 1;
    LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
    bool adjustsFontSize_ = false;
    double minimumFontSize_ = 0;
    bool highlighted_ = false;
    bool enabled_ = true;
    std::optional<Color> textShadowColor_;
    Size textShadowOffset_{0, -1};
};

}  // namespace ui
