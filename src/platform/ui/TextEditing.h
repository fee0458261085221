// The editing model shared by the text field and the text view: the text,
// the selection (an anchor and a caret, byte offsets on character
// boundaries), the input method's marked text at the caret, and the edits
// (typing, deleting, pasting), each of which first asks a should-change rule
// with the range it replaces in UTF-16 units (NSRange, as the screens count),
// so typing limits act on every kind of change.
//
// Thread: the main thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

namespace ui {

// A range in UTF-16 units.
struct TextRange {
    size_t location = 0;
    size_t length = 0;
    bool operator==(const TextRange&) const = default;
};

class TextEditing {
  public:
    using ShouldChange = std::function<bool(TextRange range, const std::string& replacement)>;

    const std::string& text() const { return text_; }
    // Replaces the whole text (no rule asked); the caret goes to the end.
    void setText(const std::string& t);

    size_t caret() const { return caret_; }
    size_t anchor() const { return anchor_; }
    size_t selectionStart() const { return std::min(anchor_, caret_); }
    size_t selectionEnd() const { return std::max(anchor_, caret_); }
    bool hasSelection() const { return anchor_ != caret_; }
    std::string selectedText() const;
    TextRange selectedRange() const;
    void setSelectedRange(TextRange r);

    // Edits; each returns true when the text changed.
    bool insert(const std::string& s, const ShouldChange& rule);
    bool deleteBackward(const ShouldChange& rule);
    bool deleteForward(const ShouldChange& rule);
    // Replaces bytes [from, to) after asking the rule.
    bool replace(size_t from, size_t to, const std::string& s, const ShouldChange& rule);

    // Caret moves; extend keeps the anchor (a selection grows).
    void moveTo(size_t byte, bool extend);
    void moveLeft(bool extend);
    void moveRight(bool extend);
    void selectAll();

    // The input method's composition; the caret stays before it.
    const std::string& markedText() const { return marked_; }
    size_t markedCursor() const { return markedCursor_; }
    bool hasMarkedText() const { return !marked_.empty(); }
    void setMarkedText(const std::string& text, size_t cursor);
    void unmark() { marked_.clear(), markedCursor_ = 0; }

    // The text as shown: the marked text in place of the selection.
    std::string displayText() const;
    // Where the caret is drawn in displayText().
    size_t displayCaret() const;
    // Where the marked text lies in displayText() (empty when none).
    size_t markedStart() const { return selectionStart(); }

    // Character boundaries around a byte offset.
    size_t previousBoundary(size_t b) const;
    size_t nextBoundary(size_t b) const;

  private:
    std::string text_;
    size_t anchor_ = 0;
    size_t caret_ = 0;
    std::string marked_;
    size_t markedCursor_ = 0;
};

}  // namespace ui
