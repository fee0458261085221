/*
 * Edits and shows wrapped text inside a scroll view. editing_ holds the text, caret, selection and
 * composition; relayout turns its display text into lines_, which drawing, caret placement and hit
 * testing all read. Accepted edits end in changed and caret keys in selectionMoved, which bring
 * layout, scrolling and drawing up to date before they tell the delegate. Positions are byte
 * offsets, and those in lines_ refer to laidText_, so the two are replaced together.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/TextCodec.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

const Color kCaretColor = Color::rgba(0.26, 0.42, 0.96, 1);
const Color kSelectionColor = Color::rgba(0.69, 0.80, 0.98, 1);
constexpr double kCaretWidth = 2;

// Ideographs, kana and hangul break anywhere, as the graphics layer's wrap does.
bool breaksAnywhere(char32_t c) {
    // relayout passes 0 when no character follows, which is below the limit and so offers no
    // break.
    return c >= 0x2E80;
}

}  // namespace

TextView::TextView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::whiteColor());
    setAlwaysBounceVertical(false);
    // A tap on the text must reach the view at once, to place the caret.
    setDelaysContentTouches(false);
}

// Sends no textViewDidChange, unlike an edit through changed. relayout is called on its own
// because scrollToCaret returns at once when the view is not editing, and the content size must
// follow the text in that case too.
void TextView::setText(const std::string& t) {
    editing_.setText(t);
    relayout();
    scrollToCaret();
    markDirty();
}

void TextView::setFont(const gfx::Font& f) {
    font_ = f;
    relayout();
    markDirty();
}

void TextView::setTextColor(const Color& c) {
    textColor_ = c;
    markDirty();
}

// Wrapping does not depend on alignment, and lineStartX works out each line's start when asked, so
// a redraw is enough.
void TextView::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    markDirty();
}

void TextView::setEditable(bool on) {
    editable_ = on;
    if (!on && isFirstResponder()) resignFirstResponder();
}

void TextView::setTextContainerInset(const EdgeInsets& i) {
    inset_ = i;
    relayout();
    markDirty();
}

// The text callbacks go through delegate_ and the scrolling ones through the base class, so both
// must be given the same object.
void TextView::setDelegate(const std::shared_ptr<TextViewDelegate>& d) {
    delegate_ = d;
    ScrollView::setDelegate(d);
}

void TextView::reloadInputViews() {
    if (Window* w = window(); w && isFirstResponder()) w->keyboard().responderChanged();
}

// A new width wraps the text anew; a mere move finds the same width in relayout and keeps the
// lines.
void TextView::setFrame(const Rect& frame) {
    ScrollView::setFrame(frame);
    relayout();
}

void TextView::setSelectedRange(TextRange r) {
    editing_.setSelectedRange(r);
    scrollToCaret();
    markDirty();
}

double TextView::wrapWidth() const {
    // Never below 1, so a view narrower than its insets still has a positive width to wrap to.
    return std::max(1.0, bounds().width() - inset_.left - inset_.right - 2 * kLineFragmentPadding);
}

double TextView::lineHeight() const {
    return font_.lineHeight();
}

// --- lines ---

const std::vector<TextView::Line>& TextView::lines() const {
    // The caller gets a reference to lines_ itself, so lines and indexes taken from it hold just
    // until the next layout.
    relayout();
    return lines_;
}

void TextView::relayout() const {
    const std::string shown = editing_.displayText();
    const double width = wrapWidth();
    // The test for empty lines_ forces the first run, when an empty text could already equal
    // laidText_. A run leaves at least one line, even for empty text.
    if (shown == laidText_ && width == laidWidth_ && font_ == laidFont_ && !lines_.empty()) return;
    laidText_ = shown;
    laidWidth_ = width;
    laidFont_ = font_;
    lines_.clear();
    const double h = lineHeight();
    size_t para = 0;
    for (;;) {
        size_t nl = shown.find('\n', para);
        const size_t paraEnd = nl == std::string::npos ? shown.size() : nl;
        const std::string text = shown.substr(para, paraEnd - para);
        const CaretStops stops = caretStops(text, font_);
        // Greedy: as many characters as fit, broken at the last chance.
        size_t first = 0;  // index into stops
        const size_t count = stops.bytes.size();
        while (true) {
            size_t k = first + 1, lastBreak = first;
            while (k < count && stops.x[k] - stops.x[first] <= width) {
                size_t p0 = stops.bytes[k - 1];
                char32_t before = platform::nextCodePoint(text, &p0);
                char32_t after = 0;
                if (k < count - 1) {
                    size_t p1 = stops.bytes[k];
                    after = platform::nextCodePoint(text, &p1);
                }
                if (before == ' ' || breaksAnywhere(before) || breaksAnywhere(after)) lastBreak = k;
                ++k;
            }
            if (k >= count) {
                // The paragraph's last line is the hard one. It ends before the line feed, which
                // belongs to no line: "ab\ncd" gives 0..2 and 3..5, and a line feed at the very
                // end is followed by an empty line.
                lines_.push_back({para + stops.bytes[first], paraEnd, true, 0});
                break;
            }
            // Without a break the line takes the characters that fit, but at least one, so a
            // character wider than the view cannot stall the loop.
            size_t cut = lastBreak > first ? lastBreak : std::max(first + 1, k - 1);
            lines_.push_back({para + stops.bytes[first], para + stops.bytes[cut], false, 0});
            first = cut;
        }
        if (nl == std::string::npos) break;
        para = nl + 1;
    }
    for (size_t i = 0; i < lines_.size(); ++i) lines_[i].y = inset_.top + double(i) * h;
    // Layout runs from const readers such as caretRect, yet the scroll view's content size has to
    // change with the number of lines.
    auto* self = const_cast<TextView*>(this);
    const double contentHeight = inset_.top + double(lines_.size()) * h + inset_.bottom;
    self->setContentSize({bounds().width(), contentHeight});
}

size_t TextView::lineIndexFor(size_t b) const {
    const auto& ls = lines();
    for (size_t i = 0; i < ls.size(); ++i) {
        if (b < ls[i].end) return i;
        if (b == ls[i].end && (ls[i].hard || i + 1 == ls.size())) return i;
    }
    return ls.empty() ? 0 : ls.size() - 1;
}

double TextView::lineStartX(const Line& l) const {
    const double left = inset_.left + kLineFragmentPadding;
    if (alignment_ == TextAlignment::Left) return left;
    const double w = caretStops(laidText_.substr(l.start, l.end - l.start), font_).width();
    if (alignment_ == TextAlignment::Center) return left + (wrapWidth() - w) / 2;
    return left + wrapWidth() - w;
}

Point TextView::pointFor(size_t b) const {
    const auto& ls = lines();
    if (ls.empty()) return {inset_.left + kLineFragmentPadding, inset_.top};
    const Line& l = ls[lineIndexFor(b)];
    // The line is measured by itself, as drawContent draws it, so the caret agrees with the glyphs
    // on screen.
    const CaretStops stops = caretStops(laidText_.substr(l.start, l.end - l.start), font_);
    return {lineStartX(l) + stops.xAt(std::clamp(b, l.start, l.end) - l.start), l.y};
}

size_t TextView::offsetAt(Point p) const {
    const auto& ls = lines();
    if (ls.empty()) return 0;
    const double h = lineHeight();
    long i = long(std::floor((p.y - inset_.top) / h));
    i = std::clamp(i, 0L, long(ls.size()) - 1);
    const Line& l = ls[size_t(i)];
    const CaretStops stops = caretStops(laidText_.substr(l.start, l.end - l.start), font_);
    size_t b = l.start + stops.nearest(p.x - lineStartX(l));
    // The end of a wrapped line is the start of the next: stay on this one.
    if (!l.hard && b == l.end && b > l.start) b = editing_.previousBoundary(b);
    return b;
}

std::optional<Rect> TextView::caretRect() const {
    const Point p = pointFor(editing_.displayCaret());
    return Rect{p.x, p.y, kCaretWidth, lineHeight()};
}

// The rectangle is grown by the top and bottom insets so the margins come into view as well. With
// insets of 8 and a line height of 20, a caret on the first line asks for y 0 to 36.
void TextView::scrollToCaret() {
    if (!editingNow_) return;
    std::optional<Rect> c = caretRect();
    if (!c) return;
    scrollRectToVisible(
        {c->x(), c->y() - inset_.top, c->width(), c->height() + inset_.top + inset_.bottom}, false);
}

void TextView::scrollRangeToVisible(TextRange r) {
    // The range counts UTF-16 units while layout counts bytes: an "é" is one unit but two bytes.
    // Just the start of the range is brought into view, whether or not the view is editing.
    const size_t b = platform::utf16ToByteOffset(editing_.text(), r.location);
    const Point p = pointFor(b);
    scrollRectToVisible(
        {p.x, p.y - inset_.top, kCaretWidth, lineHeight() + inset_.top + inset_.bottom}, false);
}

// --- responder ---

bool TextView::becomeFirstResponder() {
    // A view that already has the keyboard answers yes without asking the delegate again. The
    // delegate is asked after the view's own conditions hold, and its refusal leaves everything as
    // it was.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    if (auto d = textViewDelegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    return ScrollView::becomeFirstResponder();
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (auto d = textViewDelegate(); d && !d->textViewShouldEndEditing(*this)) return false;
    return ScrollView::resignFirstResponder();
}

void TextView::didBecomeFirstResponder() {
    // Keeps the view alive should the delegate let go of it during the callback.
    ViewPtr keep = shared_from_this();
    // Must be set before scrollToCaret, which does nothing otherwise. The caret starts at the end
    // of the text; touchesEnded moves it to the touched place afterwards.
    editingNow_ = true;
    editing_.moveTo(editing_.text().size(), false);
    scrollToCaret();
    markDirty();
    if (auto d = textViewDelegate()) d->textViewDidBeginEditing(*this);
}

void TextView::didResignFirstResponder() {
    ViewPtr keep = shared_from_this();
    editingNow_ = false;
    editing_.unmark();
    // Moving to where the caret already is, without extending, drops the selection.
    editing_.moveTo(editing_.caret(), false);
    relayout();
    markDirty();
    if (auto d = textViewDelegate()) d->textViewDidEndEditing(*this);
}

// Builds the question that editing_ asks before an edit; without a delegate the answer is yes. The
// delegate is held weakly and `this` plainly, so the function must not be kept beyond the view's
// life.
TextEditing::ShouldChange TextView::rule() {
    std::weak_ptr<TextViewDelegate> weak = delegate_;
    return [this, weak](TextRange range, const std::string& replacement) {
        auto d = weak.lock();
        return !d || d->textViewShouldChangeTextInRange(*this, range, replacement);
    };
}

void TextView::changed() {
    ViewPtr keep = shared_from_this();
    relayout();
    scrollToCaret();
    markDirty();
    // Comes last because the delegate may set the text again or drop the view; by now the layout
    // matches the edit.
    if (auto d = textViewDelegate()) d->textViewDidChange(*this);
}

void TextView::selectionMoved() {
    ViewPtr keep = shared_from_this();
    // Moving the caret ends a composition, which can alter the display text, hence the new layout.
    editing_.unmark();
    relayout();
    scrollToCaret();
    markDirty();
    if (auto d = textViewDelegate()) d->textViewDidChangeSelection(*this);
}

void TextView::insertText(const std::string& text) {
    std::string s = text;
    // Return may arrive in any of these forms, and relayout starts a new paragraph at a line feed
    // alone.
    if (s == "\r" || s == "\r\n") s = "\n";
    if (editing_.insert(s, rule())) {
        changed();
    } else if (editing_.hasMarkedText()) {
        // Nothing was inserted, so the delegate hears nothing, but the composition is still on
        // show and is laid out and drawn again.
        relayout();
        markDirty();
    }
}

void TextView::deleteBackward() {
    // During a composition the key just ends it: no deletion is asked for and the delegate's rule
    // is not consulted.
    if (editing_.hasMarkedText()) {
        unmarkText();
        return;
    }
    if (editing_.deleteBackward(rule())) changed();
}

// Keys that move the caret or select leave the switch by break and are reported by selectionMoved.
// Editing keys return true directly, as changed has already reported them, and false means the key
// was not handled.
bool TextView::pressKey(const KeyPress& key) {
    const bool extend = key.shift();
    const auto& ls = lines();
    const size_t caret = editing_.caret();
    switch (key.key) {
        case Key::Left:
            editing_.moveLeft(extend);
            break;
        case Key::Right:
            editing_.moveRight(extend);
            break;
        case Key::Home:
            if (!ls.empty()) editing_.moveTo(ls[lineIndexFor(caret)].start, extend);
            break;
        case Key::End:
            if (!ls.empty()) editing_.moveTo(ls[lineIndexFor(caret)].end, extend);
            break;
        case Key::Up:
        case Key::Down: {
            const Point p = pointFor(caret);
            const double dy = key.key == Key::Up ? -lineHeight() : lineHeight();
            const size_t line = lineIndexFor(caret);
            if (key.key == Key::Up && line == 0)
                editing_.moveTo(0, extend);
            else if (key.key == Key::Down && line + 1 >= ls.size())
                editing_.moveTo(editing_.text().size(), extend);
            else
                editing_.moveTo(offsetAt({p.x, p.y + dy + lineHeight() / 2}), extend);
            break;
        }
        case Key::Backspace:
            deleteBackward();
            return true;
        case Key::Delete:
            if (editing_.deleteForward(rule())) changed();
            return true;
        case Key::Return:
            insertText("\n");
            return true;
        case Key::Letter:
            if (!key.control()) return false;
            if (key.letter == 'a') {
                editing_.selectAll();
                break;
            }
            if (key.letter == 'c' || key.letter == 'x') {
                if (editing_.hasSelection())
                    Pasteboard::generalPasteboard().setString(editing_.selectedText());
                // The selection is on the pasteboard before the delegate is asked, so a refused
                // cut still acts as a copy.
                if (key.letter == 'x' && editing_.hasSelection() && editing_.deleteBackward(rule()))
                    changed();
                return true;
            }
            if (key.letter == 'v') {
                auto s = Pasteboard::generalPasteboard().string();
                // Pasted text passes the same rule as typed text; an empty pasteboard changes
                // nothing, though the key still counts as handled.
                if (s && !s->empty() && editing_.insert(*s, rule())) changed();
                return true;
            }
            return false;
        default:
            return false;
    }
    selectionMoved();
    return true;
}

// A composition in progress neither asks the delegate's rule nor sends textViewDidChange;
// insertText does both. Empty text ends the composition.
void TextView::setMarkedText(const std::string& text, size_t cursor) {
    if (text.empty()) {
        unmarkText();
        return;
    }
    editing_.setMarkedText(text, cursor);
    relayout();
    scrollToCaret();
    markDirty();
}

void TextView::unmarkText() {
    if (!editing_.hasMarkedText()) return;
    editing_.unmark();
    relayout();
    markDirty();
}

void TextView::touchesEnded(const TouchSet& touches, const Event* event) {
    if (touches.empty()) return;
    // Read before the view becomes first responder, since that scrolls to the end of the text and
    // the same touch would then fall on another place in the content.
    const Point p = touches[0]->locationInView(this);
    if (!isFirstResponder() && !becomeFirstResponder()) return;
    // The composition ends first, so offsetAt looks the point up in the text as it stands
    // afterwards.
    editing_.unmark();
    editing_.moveTo(offsetAt(p), false);
    markDirty();
    if (auto d = textViewDelegate()) d->textViewDidChangeSelection(*this);
}

// --- drawing ---

void TextView::drawContent(gfx::Context& ctx) {
    ScrollView::drawContent(ctx);
    const auto& ls = lines();
    const Rect visible = bounds();
    const double h = lineHeight();
    const size_t selStart = editing_.selectionStart(), selEnd = editing_.selectionEnd();
    const bool marked = editing_.hasMarkedText();
    const size_t markStart = editing_.markedStart();
    const size_t markEnd = markStart + editing_.markedText().size();
    for (const Line& l : ls) {
        // Lines outside the visible part are passed over before any measuring, so a frame measures
        // few of them in a long text.
        if (l.y + h < visible.minY() || l.y > visible.maxY()) continue;
        const std::string text = laidText_.substr(l.start, l.end - l.start);
        const double x0 = lineStartX(l);
        const CaretStops stops = caretStops(text, font_);
        auto xOf = [&](size_t b) {
            return x0 + stops.xAt(std::clamp(b, l.start, l.end) - l.start);
        };
        if (editingNow_ && !marked && selEnd > selStart && selStart <= l.end && selEnd >= l.start) {
            ctx.setFillColor(kSelectionColor);
            const double a = xOf(std::max(selStart, l.start)), b = xOf(std::min(selEnd, l.end));
            ctx.fillRect({a, l.y, b - a, h});
        }
        ctx.setFillColor(textColor_);
        // Drawn left-aligned because x0 already includes the view's alignment. The extra 4 gives
        // the last glyph room beyond the measured width before clipping.
        ctx.drawText(text, font_, {x0, l.y, stops.width() + 4, h}, TextAlignment::Left,
                     LineBreakMode::Clip, 1);
        if (marked && markStart <= l.end && markEnd >= l.start) {
            const double a = xOf(std::max(markStart, l.start)), b = xOf(std::min(markEnd, l.end));
            // The underline takes the text colour, still set from the drawing above.
            ctx.fillRect({a, l.y + h - 1, b - a, 1});
        }
    }
    if (editingNow_) {
        std::optional<Rect> c = caretRect();
        ctx.setFillColor(kCaretColor);
        if (c) ctx.fillRect(*c);
    }
}

void TextView::describe(std::string& out) const {
    ScrollView::describe(out);
    // Gives the text held by editing_, not the display text that the lines are laid out from.
    out += " text=\"" + editing_.text() + "\"";
}

}  // namespace ui
