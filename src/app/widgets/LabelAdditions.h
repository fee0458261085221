// Label initialisers: a clear background; font and colour set only when
// given, the alignment only when it is not left.
#pragma once

#include <memory>
#include <optional>

#include "platform/ui/Label.h"

// Static helpers without state. The short overloads all forward to the four-argument one, passing
// nullopt for a missing font or colour, so what a label gets is decided in one place.
class LabelAdditions {
  public:
    static std::shared_ptr<ui::Label> initWithFrame(const ui::Rect& frame,
                                                    std::optional<gfx::Font> font,
                                                    std::optional<gfx::Color> textColor,
                                                    gfx::TextAlignment align);
    // The type of the second argument picks between this overload and the colour one. The
    // forwarded call has four arguments, so it can only reach the full version and never comes
    // back here.
    static std::shared_ptr<ui::Label> initWithFrame(const ui::Rect& frame, gfx::Font font) {
        return initWithFrame(frame, font, std::nullopt, gfx::TextAlignment::Left);
    }
    static std::shared_ptr<ui::Label> initWithFrame(const ui::Rect& frame, gfx::Color textColor) {
        return initWithFrame(frame, std::nullopt, textColor, gfx::TextAlignment::Left);
    }
    static std::shared_ptr<ui::Label> initWithFrame(const ui::Rect& frame, gfx::Font font,
                                                    gfx::Color textColor) {
        return initWithFrame(frame, font, textColor, gfx::TextAlignment::Left);
    }
    // The one short form that takes an alignment; the text colour stays the label's own.
    static std::shared_ptr<ui::Label> initWithFrame(const ui::Rect& frame, gfx::Font font,
                                                    gfx::TextAlignment align) {
        return initWithFrame(frame, font, std::nullopt, align);
    }
    static void setNumberOfLines(ui::Label& label, int lines, gfx::LineBreakMode mode) {
        label.setNumberOfLines(lines);
        label.setLineBreakMode(mode);
    }
};
