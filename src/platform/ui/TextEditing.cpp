/*
 * Keeps UTF-8 text with an anchor and a caret as byte offsets, and turns typing, deleting, caret
 * moves and composition into changes to them. Insert and both deletes drop the composition, choose
 * a byte range and pass it to replace(), where the rule is asked. Marked text stays out of text_
 * and is spliced in just for display, so dropping it leaves the stored text as it was.
 */
#include "platform/ui/TextEditing.h"

#include "platform/foundation/TextCodec.h"

namespace ui {

namespace {

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void TextEditing::setText(const std::string& t) {
    text_ = t;
    anchor_ = caret_ = text_.size();
    unmark();
}

// Goes back one byte, then over continuation bytes to a lead byte: in "aé" (3 bytes) offset 3
// becomes 2, then 1.
size_t TextEditing::previousBoundary(size_t b) const {
    if (b == 0) return 0;
    b = std::min(b, text_.size()) - 1;
    while (b > 0 && continuation(text_[b])) --b;
    return b;
}

size_t TextEditing::nextBoundary(size_t b) const {
    if (b >= text_.size()) return text_.size();
    ++b;
    while (b < text_.size() && continuation(text_[b])) ++b;
    return b;
}

std::string TextEditing::selectedText() const {
    return text_.substr(selectionStart(), selectionEnd() - selectionStart());
}

TextRange TextEditing::selectedRange() const {
    const size_t start = platform::byteToUtf16Offset(text_, selectionStart());
    const size_t end = platform::byteToUtf16Offset(text_, selectionEnd());
    return {start, end - start};
}

void TextEditing::setSelectedRange(TextRange r) {
    anchor_ = platform::utf16ToByteOffset(text_, r.location);
    caret_ = platform::utf16ToByteOffset(text_, r.location + r.length);
}

bool TextEditing::replace(size_t from, size_t to, const std::string& s, const ShouldChange& rule) {
    from = std::min(from, text_.size());
    to = std::min(std::max(from, to), text_.size());
    // Deleting at either end of the text gives an empty range, which ends here without asking the
    // rule.
    if (from == to && s.empty()) return false;
    if (rule) {
        const size_t start = platform::byteToUtf16Offset(text_, from);
        const size_t end = platform::byteToUtf16Offset(text_, to);
        if (!rule({start, end - start}, s)) return false;
    }
    // Reached only once the rule agrees; a refusal leaves this edit unmade and the selection as it
    // was.
    text_.replace(from, to - from, s);
    anchor_ = caret_ = from + s.size();
    return true;
}

bool TextEditing::insert(const std::string& s, const ShouldChange& rule) {
    unmark();
    return replace(selectionStart(), selectionEnd(), s, rule);
}

bool TextEditing::deleteBackward(const ShouldChange& rule) {
    unmark();
    if (hasSelection()) return replace(selectionStart(), selectionEnd(), "", rule);
    return replace(previousBoundary(caret_), caret_, "", rule);
}

bool TextEditing::deleteForward(const ShouldChange& rule) {
    unmark();
    if (hasSelection()) return replace(selectionStart(), selectionEnd(), "", rule);
    return replace(caret_, nextBoundary(caret_), "", rule);
}

// An offset inside a character snaps back to its first byte, so the caret can't split a character.
void TextEditing::moveTo(size_t byte, bool extend) {
    byte = std::min(byte, text_.size());
    while (byte > 0 && byte < text_.size() && continuation(text_[byte])) --byte;
    caret_ = byte;
    if (!extend) anchor_ = caret_;
}

void TextEditing::moveLeft(bool extend) {
    // A plain move out of a selection goes to its edge and no further.
    if (hasSelection() && !extend) {
        moveTo(selectionStart(), false);
        return;
    }
    moveTo(previousBoundary(caret_), extend);
}

void TextEditing::moveRight(bool extend) {
    if (hasSelection() && !extend) {
        moveTo(selectionEnd(), false);
        return;
    }
    moveTo(nextBoundary(caret_), extend);
}

void TextEditing::selectAll() {
    anchor_ = 0;
    caret_ = text_.size();
}

void TextEditing::setMarkedText(const std::string& text, size_t cursor) {
    marked_ = text;
    markedCursor_ = std::min(cursor, marked_.size());
}

std::string TextEditing::displayText() const {
    if (marked_.empty()) return text_;
    std::string out = text_;
    out.replace(selectionStart(), selectionEnd() - selectionStart(), marked_);
    return out;
}

// With "abcd", bytes 1 to 3 selected and "xyz" marked at cursor 2, "axyzd" is shown and the caret
// is at 1 + 2 = 3.
size_t TextEditing::displayCaret() const {
    if (marked_.empty()) return caret_;
    return selectionStart() + markedCursor_;
}

}  // namespace ui
