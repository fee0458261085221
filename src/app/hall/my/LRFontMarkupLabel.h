// The rich-text label of the wallet's balance: a text with simple font
// markup, <font face=NAME size=N color=COLOUR>…</font>, drawn as runs on one
// line from the left. A face nothing stands in for, or none, is the system
// font; colours are the names red, white, black, gray, blue, green or
// #RRGGBB. Text outside the markup uses the label's font and colour.
//
// Thread: the main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

class LRFontMarkupLabel : public ui::View {
  public:
    struct Run {
        std::string text;
        gfx::Font font;
        gfx::Color color;
        bool operator==(const Run&) const = default;
    };

    explicit LRFontMarkupLabel(const ui::Rect& frame = {});
    const char* className() const override { return "LRFontMarkupLabel"; }

    const std::string& text() const { return text_; }
    void setText(const std::string& markup);
    const std::vector<Run>& runs() const { return runs_; }
    // The text without its markup.
    std::string plainText() const;

    // Parses markup into runs with the given defaults.
    static std::vector<Run> parse(const std::string& markup, const gfx::Font& font,
                                  const gfx::Color& color);

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const ui::Rect& rect) override;
    void describe(std::string& out) const override;

  private:
    std::string text_;
    std::vector<Run> runs_;
    gfx::Font font_ = gfx::Font::systemFont(17);
    gfx::Color color_ = gfx::Color::blackColor();
};
