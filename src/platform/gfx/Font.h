// Fonts and text measuring. The system font is the one pinned family
// (WenQuanYi Micro Hei, Debian package fonts-wqy-microhei) at an absolute
// pixel size, regular or bold, with hint metrics off, so measured widths and
// rendered pictures are the same on every machine that has the package.
// Characters the family lacks fall back, in order, to colour emoji (Noto
// Color Emoji) and CJK Extension B (HanaMinB), so every character of a chat
// line draws. Named fonts (Font::named) map the names screens use to the
// Debian families that stand in for them.
#pragma once

#include <optional>
#include <string>

#include "platform/gfx/Geometry.h"

namespace gfx {

// UIKit's ordinals.
enum class TextAlignment { Left = 0, Center = 1, Right = 2 };
enum class LineBreakMode {
    WordWrap = 0,
    CharacterWrap = 1,
    Clip = 2,
    TruncateHead = 3,
    TruncateTail = 4,
    TruncateMiddle = 5
};

// The pinned family's name.
extern const char* const kFontFamily;

// The fallback families after the font's own, in order.
extern const char* const kEmojiFamily;
extern const char* const kExtensionBFamily;

struct Font {
    double pointSize = 17;
    bool bold = false;  // the weight: regular or bold
    // Empty for the system (pinned) family.
    std::string family;

    static Font systemFont(double size) { return {size, false}; }
    static Font boldSystemFont(double size) { return {size, true}; }
    // A font by the name screens give ("AmericanTypewriter-Bold",
    // "Helvetica", "STHeitiSC-Medium", or an installed family's own name);
    // none for a name that nothing stands in for.
    static std::optional<Font> named(const std::string& name, double size);
    bool operator==(const Font&) const = default;
    Font withSize(double size) const { return {size, bold, family}; }
    // The height of one line of text in this font.
    double lineHeight() const;
    // "WenQuanYi Micro Hei Bold 14" (dumps).
    std::string description() const;
    // The family name this font asks for first.
    std::string familyName() const;
};

// The size of a text laid out in one block: maxWidth 0 means unbounded (one
// line per paragraph), numberOfLines 0 means any number. This is
// sizeWithFont: and its constrained forms.
Size measureText(const std::string& text, const Font& font, double maxWidth = 0,
                 int numberOfLines = 0, LineBreakMode mode = LineBreakMode::WordWrap);

}  // namespace gfx
