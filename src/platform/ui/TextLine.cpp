/*
 * Cuts a line into pieces that follow one another without gaps from byte 0, and answers x and
 * offset questions by binary search over them. A changed text goes through set, which finds the
 * differing bytes, has measureRegion lay out the pieces around them, and lets place shift whatever
 * stands to the right. The lookups then combine a piece's own position with its caret stops.
 */
#include "platform/ui/TextLine.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/TextCodec.h"

namespace ui {

namespace {

// A space this many characters or fewer before the limit ends a piece.
constexpr size_t kSpaceReach = TextLine::kPieceChars / 2;

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// b is a copy, so whatever nextCodePoint writes through the pointer stays here and the caller's
// offset does not move.
char32_t pieceCodePointAt(std::string_view s, size_t b) {
    return platform::nextCodePoint(s, &b);
}

// Characters that hold on to the one before them (marks, joiners, variation
// selectors, skin tones): a piece never ends just before one, nor just after
// a joiner.
bool holdsToPrevious(char32_t c) {
    if (c == 0x200D || c == 0x200C) return true;
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) return true;
    if (c >= 0x1F3FB && c <= 0x1F3FF) return true;
    if (c >= 0xE0020 && c <= 0xE007F) return true;  // emoji tag characters
    return g_unichar_ismark(gunichar(c));
}

size_t pieceNextChar(std::string_view s, size_t b) {
    if (b >= s.size()) return s.size();
    ++b;
    while (b < s.size() && isContinuationByte(s[b])) ++b;
    return b;
}

size_t piecePreviousChar(std::string_view s, size_t b) {
    if (b == 0) return 0;
    --b;
    while (b > 0 && isContinuationByte(s[b])) --b;
    return b;
}

// Both ends of the text can be cut. Elsewhere the characters on either side are checked: the one
// after must not hold on to its predecessor, and the one before must not be a joiner.
bool pieceCutAllowed(std::string_view s, size_t b) {
    if (b == 0 || b >= s.size()) return true;
    if (holdsToPrevious(pieceCodePointAt(s, b))) return false;
    const char32_t before = pieceCodePointAt(s, piecePreviousChar(s, b));
    return before != 0x200D;
}

// Where the piece that starts at `from` ends, not beyond `to`.
size_t pieceEnd(std::string_view s, size_t from, size_t to) {
    // lastSpace is the offset just after the last space seen. With 64 one-byte characters and a
    // space as the 40th, 24 follow it, within the reach of 32, so the piece ends at 40. With the
    // space as the 20th, 44 follow, and the cut goes near 64 instead.
    size_t b = from, chars = 0, lastSpace = 0;
    while (b < to && chars < TextLine::kPieceChars) {
        if (s[b] == ' ') lastSpace = b + 1;
        b = pieceNextChar(s, b);
        ++chars;
    }
    if (b >= to) return to;
    size_t charsAfterSpace = 0;
    if (lastSpace > from) {
        for (size_t i = lastSpace; i < b; i = pieceNextChar(s, i)) ++charsAfterSpace;
        if (charsAfterSpace <= kSpaceReach) return lastSpace;
    }
    // No space near: the last boundary that does not split a character
    // from its marks; a run of marks longer than a piece is cut anyway.
    for (size_t e = b; e > from; e = piecePreviousChar(s, e))
        if (pieceCutAllowed(s, e)) return e;
    return b;
}

}  // namespace

// Appends pieces that cover [from, to) exactly. It reads text_, so the new text must be stored
// first, and pieceEnd returns more than `from` here, so the loop ends. x is left for place to fill
// in.
void TextLine::measureRegion(size_t from, size_t to, std::vector<Piece>& out) {
    const std::string_view all = text_;
    while (from < to) {
        const size_t end = pieceEnd(all, from, to);
        Piece p;
        p.start = from;
        p.end = end;
        p.stops = caretStops(text_.substr(from, end - from), font_);
        // The stops begin with an entry for offset 0, so there is one more of them than
        // characters.
        measuredChars_ += p.stops.bytes.size() - 1;
        out.push_back(std::move(p));
        from = end;
    }
}

// Needs the pieces before fromPiece to have their final x; the rest are chained on from there, and
// the total width falls out of the sum.
void TextLine::place(size_t fromPiece) {
    double x = fromPiece > 0 ? pieces_[fromPiece - 1].x + pieces_[fromPiece - 1].width() : 0;
    for (size_t i = fromPiece; i < pieces_.size(); ++i) {
        pieces_[i].x = x;
        x += pieces_[i].width();
    }
    width_ = x;
}

void TextLine::set(const std::string& text, const Font& font) {
    if (hasFont_ && font == font_ && text == text_) return;
    // Empty pieces_ must also take this path, since the code below indexes pieces_[first].
    if (!hasFont_ || !(font == font_) || pieces_.empty()) {
        font_ = font;
        hasFont_ = true;
        text_ = text;
        pieces_.clear();
        measureRegion(0, text_.size(), pieces_);
        place(0);
        return;
    }
    // What stayed the same at both ends.
    const std::string& old = text_;
    const size_t shorter = std::min(old.size(), text.size());
    size_t prefix = 0;
    while (prefix < shorter && old[prefix] == text[prefix]) ++prefix;
    size_t suffix = 0;
    // The limit keeps prefix and suffix from claiming the same bytes. From "aa" to "aaa" the
    // prefix takes 2, nothing is left for the suffix, and the change is one byte inserted at 2.
    while (suffix < shorter - prefix &&
           old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    // The pieces that hold the change, with one neighbour on each side (a
    // mark typed at a piece's edge moves the cut).
    auto pieceOf = [&](size_t byte) {
        auto it = std::upper_bound(pieces_.begin(), pieces_.end(), byte,
                                   [](size_t b, const Piece& p) { return b < p.start; });
        return it == pieces_.begin() ? size_t(0) : size_t(it - pieces_.begin()) - 1;
    };
    size_t first = pieceOf(prefix);
    size_t last = pieceOf(std::max(prefix, old.size() - suffix));
    if (first > 0) --first;
    if (last + 1 < pieces_.size()) ++last;
    const size_t from = pieces_[first].start;
    const size_t oldTo = pieces_[last].end;
    // `old` is a reference to text_, so this has to be worked out before the new text is assigned.
    // The bytes after oldTo are unchanged and merely move by delta: one typed "é" makes it 2.
    const ptrdiff_t delta = ptrdiff_t(text.size()) - ptrdiff_t(old.size());
    const size_t to = size_t(ptrdiff_t(oldTo) + delta);

    text_ = text;
    std::vector<Piece> fresh;
    measureRegion(from, to, fresh);
    for (size_t i = last + 1; i < pieces_.size(); ++i) {
        pieces_[i].start = size_t(ptrdiff_t(pieces_[i].start) + delta);
        pieces_[i].end = size_t(ptrdiff_t(pieces_[i].end) + delta);
    }
    pieces_.erase(pieces_.begin() + ptrdiff_t(first), pieces_.begin() + ptrdiff_t(last) + 1);
    pieces_.insert(pieces_.begin() + ptrdiff_t(first), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
    place(first);
}

double TextLine::xAt(size_t b) const {
    // The piece wanted is the last one starting at or before b, so an offset on a cut counts as
    // the start of the right-hand piece. An offset past the text gives the full width.
    if (pieces_.empty()) return 0;
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), b,
                               [](size_t byte, const Piece& p) { return byte < p.start; });
    if (it == pieces_.begin()) return 0;
    const Piece& p = *(it - 1);
    if (b >= p.end) return p.x + p.width();
    return p.x + p.stops.xAt(b - p.start);
}

size_t TextLine::nearest(double x) const {
    if (pieces_.empty()) return 0;
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), x,
                               [](double v, const Piece& p) { return v < p.x; });
    // An x left of the text falls to the first piece and one beyond it to the last, whose stops
    // then settle on their outer boundary.
    const Piece& p = it == pieces_.begin() ? pieces_.front() : *(it - 1);
    return p.start + p.stops.nearest(x - p.x);
}

void TextLine::forEachPiece(double x0, double x1,
                            const std::function<void(const Piece&, std::string_view)>& f) const {
    // Steps back one piece from the first that starts after x0, because that one may still reach
    // past x0. The view handed to f points into text_, so f must not call set.
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), x0,
                               [](double v, const Piece& p) { return v < p.x; });
    if (it != pieces_.begin()) --it;
    const std::string_view all = text_;
    for (; it != pieces_.end() && it->x < x1; ++it)
        if (it->x + it->width() > x0 || it->width() == 0)
            f(*it, all.substr(it->start, it->end - it->start));
}

}  // namespace ui
