// A one-line text of any length measured in pieces: the text is cut into
// pieces of at most kPieceChars characters (after a space where one is near,
// never inside a character and its combining marks), each piece laid out on
// its own and kept with its caret stops. Setting a new text measures again
// only the pieces around what changed, so a keystroke costs the same in a
// text of ten characters as in one of ten thousand; the pieces that cover a
// stretch of x are what a field draws.
//
// A text no longer than one piece is measured exactly as caretStops does.
//
// Thread: the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/TextMetrics.h"

namespace ui {

class TextLine {
  public:
    static constexpr size_t kPieceChars = 64;

    struct Piece {
        size_t start = 0;  // byte offset in the text
        size_t end = 0;
        double x = 0;      // where the piece starts
        CaretStops stops;  // relative to the piece
        double width() const { return stops.width(); }
    };

    // The text and font to lay out; only what changed is measured again.
    void set(const std::string& text, const Font& font);
    const std::string& text() const { return text_; }

    double width() const { return width_; }
    // The x of the boundary at or before byte offset b.
    double xAt(size_t b) const;
    // The boundary nearest to x.
    size_t nearest(double x) const;
    // The pieces that reach into [x0, x1), left to right.
    void forEachPiece(double x0, double x1,
                      const std::function<void(const Piece&, std::string_view)>& f) const;
    size_t pieceCount() const { return pieces_.size(); }

    // Characters laid out since the line was made (what editing costs).
    uint64_t measuredChars() const { return measuredChars_; }

  private:
    void measureRegion(size_t from, size_t to, std::vector<Piece>& out);
    void place(size_t fromPiece);

    std::string text_;
    Font font_;
    bool hasFont_ = false;
    std::vector<Piece> pieces_;
    double width_ = 0;
    uint64_t measuredChars_ = 0;
};

}  // namespace ui
