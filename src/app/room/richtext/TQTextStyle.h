// A text piece: a run of the label's text in one font and colour, laid out
// in up to three segments: the rest of the line it starts on (first), the
// whole lines after it (middle) and the last, partial line (end). Text is
// drawn top-aligned in each segment's rectangle.
//
// A line is cut between code points, never inside one, so a character
// outside the basic plane is never split; where the longest prefix that fits
// is looked for, it is found by bisection, which gives the same cut as trying
// one code point after the other because a longer prefix never measures
// lower (setPrefixSearch(Linear) tries them one by one, for comparisons).
//
// Thread: the main thread.
#pragma once

#include <optional>
#include <string>

#include "app/room/richtext/TQBaseStyle.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"

class TQTextMeasurer;

class TQTextStyle : public TQBaseStyle {
  public:
    enum class PrefixSearch { Bisection, Linear };

    // initWithText:font:textColor:
    TQTextStyle(std::string text, std::optional<gfx::Font> font,
                std::optional<gfx::Color> textColor);

    int styleType() const override { return kTQStyleText; }
    // Fills only what is still unset (the label's font and colour).
    void setFont(const gfx::Font& font, const gfx::Color& textColor);

    void setFrameValue(const gfx::Rect& frame, TQTextStyleEnvironment& env) override;
    void drawInRect(gfx::Context& ctx, const gfx::Rect& rect, TQTextStyleEnvironment& env) override;
    std::string describe() const override;

    std::string text;
    std::optional<gfx::Font> font;
    std::optional<gfx::Color> textColor;

    // One laid-out segment: its text, its rectangle (where it is drawn and
    // touched) and the width it was measured in (the width it is drawn
    // wrapped in, so drawing breaks its lines where measuring did).
    struct Segment {
        std::string text;
        gfx::Rect rect;
        double wrapWidth = 0;
    };
    std::optional<Segment> firstText;
    std::optional<Segment> middleText;
    std::optional<Segment> endText;
    int firstLineTag = 0;
    int middleLineTag = 0;
    int endLineTag = 0;

    // The font the piece measures and draws in (its own, else system 12).
    gfx::Font effectiveFont() const;

    static void setPrefixSearch(PrefixSearch mode);
    static PrefixSearch prefixSearch();

  protected:
    void drawSegments(gfx::Context& ctx);
};

// A touchable box (a user's name): laid out as a text piece; each segment is
// filled with the background colour, or the highlight colour while pressed,
// and underlined in the text colour.
class TQBoxTextStyle : public TQTextStyle {
  public:
    // initWithText:font:textColor:backgroudColor:highLightColor:tag:
    TQBoxTextStyle(std::string text, std::optional<gfx::Font> font,
                   std::optional<gfx::Color> textColor, std::optional<gfx::Color> backgroundColor,
                   std::optional<gfx::Color> highLightColor, int64_t tag);

    int styleType() const override { return kTQStyleBox; }
    void drawInRect(gfx::Context& ctx, const gfx::Rect& rect, TQTextStyleEnvironment& env) override;
    bool isTouch(gfx::Point p) const override;
    std::string describe() const override;

    std::optional<gfx::Color> backgroundColor;
    std::optional<gfx::Color> highLightColor;
    bool shouldHighLight = false;
    int64_t tag = 0;
    std::optional<std::string> hyperLink;
};
