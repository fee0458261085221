// Where the caret can stand in a line of text: the x of every character
// boundary, measured by Pango in the pinned family exactly as the graphics
// layer lays the line out (hint metrics off, 72 dpi), so the caret sits
// between the glyphs that are drawn.
//
// Thread: the main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Types.h"

namespace ui {

struct CaretStops {
    // Byte offsets of the boundaries (0, each character's end), and their x.
    std::vector<size_t> bytes;
    std::vector<double> x;
    double width() const { return x.empty() ? 0 : x.back(); }
    // The x of a boundary at or before byte offset b.
    double xAt(size_t b) const;
    // The boundary nearest to x.
    size_t nearest(double x) const;
};

// One line (no wrapping; line breaks are measured as spaces).
CaretStops caretStops(const std::string& line, const Font& font);

}  // namespace ui
