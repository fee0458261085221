// The rich text's small text helpers: measuring a text into a width, the
// parts of a picture file name, the code-point boundaries a line is cut at,
// and fonts by name.
//
// Thread: any, except sizeWithWidth (the measurer's thread).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/room/richtext/TQTextMeasurer.h"
#include "platform/gfx/Font.h"

namespace richtext {

// The text's size in the font, wrapped in width ((0, 0) for an empty text).
inline gfx::Size sizeWithWidth(TQTextMeasurer& m, std::string_view text, double width,
                               const gfx::Font& font) {
    return m.measure(text, font, width);
}

// "a.b.c": getImageName "a", getImageType "b.c"; without a "." both are "".
std::string getImageName(std::string_view fileName);
std::string getImageType(std::string_view fileName);
// getImageName, ".", type.
std::string replaceImageType(std::string_view fileName, std::string_view type);

// Byte offsets of the code-point boundaries of a UTF-8 text: 0, after the
// first code point, ..., text.size(). A line is only ever cut at one of them,
// so a character outside the basic plane (two UTF-16 units) stays whole.
std::vector<size_t> codePointBoundaries(std::string_view text);

// The picture placeholder U+0002 stands where a picture is drawn; where no
// picture covers it (a badge slot without a badge) it shows nothing. The
// text engine would draw it as a box: this copy holds U+2060 (word joiner,
// invisible, no advance, no line break) in its place for measuring and
// drawing. Positions in UTF-16 units stay the same.
std::string hidePlaceholders(std::string_view text);

// The name of a font: its family ("<family> Bold" for bold).
std::string fontName(const gfx::Font& font);
// The font of that name at that size: the system font by its own name, else
// what the platform's named fonts stand in with; nullopt for a name nothing
// stands in for.
std::optional<gfx::Font> fontWithName(std::string_view name, double size);

}  // namespace richtext
