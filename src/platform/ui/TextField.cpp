/*
 * Runs a one-line editable field: keys, input-method text and touches change a TextEditing model,
 * and drawing lays out the string to show, which is bullets for a secure field. Offsets into the
 * real text go through shownOffset() before they are measured in the laid-out line, and touch
 * positions come back through textOffsetForShown(). Typing, deleting and pasting ask the delegate
 * by way of rule(), and an accepted edit leads to changed(), which scrolls, redraws and notifies.
 * The text scrolls only while editingNow_ is set, so that flag must change before the caret is
 * scrolled into view.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextLine.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

constexpr const char* kBullet = "\xE2\x97\x8F";  // one per character of a secure text
// Must equal the byte length of kBullet, since the offset conversions multiply and divide by it.
constexpr size_t kBulletBytes = 3;
const Color kCaretColor = Color::rgba(0.26, 0.42, 0.96, 1);
const Color kSelectionColor = Color::rgba(0.69, 0.80, 0.98, 1);

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Characters up to a byte offset.
size_t charsBefore(const std::string& s, size_t byte) {
    // Each byte that isn't a continuation starts a character, so "aé" counts 2 for its 3 bytes.
    // Passing npos counts the whole string.
    size_t n = 0;
    for (size_t i = 0; i < std::min(byte, s.size()); ++i)
        if (!continuation(s[i])) ++n;
    return n;
}

// Line breaks have no place in one line: they become spaces.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

}  // namespace

TextField::TextField(const Rect& frame) : Control(frame) {}

// A change made by the program: neither the rule nor changed() is involved, so no editing event or
// delegate call comes from here.
void TextField::setText(const std::string& t) {
    editing_.setText(t);
    if (!editingNow_) scrollX_ = 0;
    scrollToCaret();
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& p) {
    placeholder_ = p;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool on) {
    secure_ = on;
    setNeedsDisplay();
}

void TextField::setFont(const gfx::Font& f) {
    font_ = f;
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& c) {
    textColor_ = c;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle s) {
    borderStyle_ = s;
    setNeedsDisplay();
}

void TextField::setBackground(ImagePtr image) {
    background_ = std::move(image);
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode m) {
    clearButtonMode_ = m;
    setNeedsDisplay();
}

void TextField::reloadInputViews() {
    if (Window* w = window(); w && isFirstResponder()) w->keyboard().responderChanged();
}

void TextField::setSelectedRange(TextRange r) {
    editing_.setSelectedRange(r);
    scrollToCaret();
    setNeedsDisplay();
}

// --- what is shown ---

std::string TextField::shownText() const {
    // Includes the composition, unlike displayText(), which covers just the committed text.
    if (!secure_) return editing_.displayText();
    std::string out;
    const size_t n = charsBefore(editing_.displayText(), std::string::npos);
    for (size_t i = 0; i < n; ++i) out += kBullet;
    return out;
}

// Takes an offset into the model's display text, marked text included. In a secure field holding
// "aé", byte 3 lies after 2 characters and so becomes 2 * 3 = 6 in the bullets.
size_t TextField::shownOffset(size_t textByte) const {
    if (!secure_) return textByte;
    return charsBefore(editing_.displayText(), textByte) * kBulletBytes;
}

// The way back from bullets to the committed text: shown byte 6 means 2 characters, and two steps
// of nextBoundary() through "aé" give byte 3. The walk stops at the end of the text if the bullets
// run longer.
size_t TextField::textOffsetForShown(size_t shownByte) const {
    if (!secure_) return shownByte;
    const std::string& t = editing_.text();
    size_t chars = shownByte / kBulletBytes, i = 0;
    while (i < t.size() && chars > 0) {
        i = editing_.nextBoundary(i);
        --chars;
    }
    return i;
}

std::string TextField::displayText() const {
    if (!secure_) return editing_.text();
    std::string out;
    const size_t n = charsBefore(editing_.text(), std::string::npos);
    for (size_t i = 0; i < n; ++i) out += kBullet;
    return out;
}

double TextField::lineHeight() const {
    return font_.lineHeight();
}

bool TextField::clearButtonShown() const {
    // Tests the committed text, so a composition in an otherwise empty field doesn't bring up the
    // button.
    if (editing_.text().empty()) return false;
    switch (clearButtonMode_) {
        case TextFieldViewMode::Never:
            return false;
        case TextFieldViewMode::WhileEditing:
            return editingNow_;
        case TextFieldViewMode::UnlessEditing:
            return !editingNow_;
        case TextFieldViewMode::Always:
            return true;
    }
    return false;
}

Rect TextField::clearButtonRect() const {
    const Rect b = bounds();
    return {b.maxX() - kClearButtonSide - 5, b.midY() - kClearButtonSide / 2, kClearButtonSide,
            kClearButtonSide};
}

// The width depends on whether the clear button shows, and so on the text and on editingNow_. It
// has to be asked for again after either changes.
Rect TextField::textRect() const {
    // The border's padding as UIKit's: none for a borderless field.
    double pad = 0;
    if (borderStyle_ == TextBorderStyle::Line || borderStyle_ == TextBorderStyle::Bezel) pad = 2;
    if (borderStyle_ == TextBorderStyle::RoundedRect) pad = 7;
    Rect r = bounds().inset(pad, 0);
    // Leaves a gap of 2 before the button; the floor of zero covers a field too narrow to hold
    // both.
    if (clearButtonShown()) r.size.width = std::max(0.0, clearButtonRect().minX() - 2 - r.x());
    return r;
}

// Alignment counts only while the text fits: in a 100 wide rectangle at x 0, text 40 wide starts
// at 30 when centred and at 60 when right aligned. Longer text starts at the left edge, which is
// what scrollX_ is measured from.
double TextField::alignedStart(double textWidth) const {
    const Rect r = textRect();
    if (textWidth >= r.width()) return r.x();
    if (alignment_ == TextAlignment::Center) return r.x() + (r.width() - textWidth) / 2;
    if (alignment_ == TextAlignment::Right) return r.maxX() - textWidth;
    return r.x();
}

// Refills the member line_ from the current text and font on each call. The result refers to that
// member, so a later call changes what an earlier reference shows.
const TextLine& TextField::shownLine() const {
    line_.set(shownText(), font_);
    return line_;
}

// Moves scrollX_ no further than needed to show the caret. With 98 visible, text 150 wide and the
// caret at 120, it goes from 0 to 22; a caret then moved to 10 brings it to 10.
void TextField::scrollToCaret() {
    const TextLine& stops = shownLine();
    // The caret's own width is kept free so that it isn't clipped when it stands after the last
    // character.
    const double visible = std::max(0.0, textRect().width() - kCaretWidth);
    // Returning here for text that fits also keeps the upper bound of the clamp below positive, as
    // std::clamp requires.
    if (!editingNow_ || stops.width() <= visible) {
        scrollX_ = 0;
        return;
    }
    const double caretX = stops.xAt(shownOffset(editing_.displayCaret()));
    if (caretX - scrollX_ > visible) scrollX_ = caretX - visible;
    if (caretX - scrollX_ < 0) scrollX_ = caretX;
    // No empty space after the end of the text while it is longer than the field.
    scrollX_ = std::clamp(scrollX_, 0.0, stops.width() - visible);
}

std::optional<Rect> TextField::caretRect() const {
    const TextLine& stops = shownLine();
    const double x0 = alignedStart(stops.width()) - scrollX_;
    const double h = lineHeight();
    const double x = x0 + stops.xAt(shownOffset(editing_.displayCaret()));
    return Rect{x, (bounds().height() - h) / 2, kCaretWidth, h};
}

size_t TextField::offsetAtPoint(Point p) const {
    const TextLine& stops = shownLine();
    const double x0 = alignedStart(stops.width()) - scrollX_;
    return textOffsetForShown(stops.nearest(p.x - x0));
}

// --- responder ---

bool TextField::becomeFirstResponder() {
    // A field that already has the focus answers yes without asking the delegate again.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    return Control::becomeFirstResponder();
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
    return Control::resignFirstResponder();
}

void TextField::didBecomeFirstResponder() {
    // Holds the field alive through the callbacks below, which may drop the last other reference
    // to it. This needs the field to be owned by a shared_ptr.
    ViewPtr keep = shared_from_this();
    // Set before scrollToCaret(), which would otherwise reset the scroll to zero.
    editingNow_ = true;
    // This clearing asks no rule and sends no changed event; the delegate hears just that editing
    // began.
    if (clearsOnBeginEditing_) editing_.setText("");
    editing_.moveTo(editing_.text().size(), false);
    scrollToCaret();
    setNeedsDisplay();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
}

void TextField::didResignFirstResponder() {
    ViewPtr keep = shared_from_this();
    editingNow_ = false;
    // A composition still open is dropped, not committed, since it was never part of the text.
    editing_.unmark();
    // Moving the caret to where it stands, without extending, collapses the selection.
    editing_.moveTo(editing_.caret(), false);
    scrollX_ = 0;
    setNeedsDisplay();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
}

TextEditing::ShouldChange TextField::rule() {
    // The delegate is held weakly and locked when the rule runs; with no delegate left, the change
    // is allowed. The lambda also holds a bare this, so it must not outlive the field.
    std::weak_ptr<TextFieldDelegate> weak = delegate_;
    return [this, weak](TextRange range, const std::string& replacement) {
        auto d = weak.lock();
        return !d || d->textFieldShouldChangeCharactersInRange(*this, range, replacement);
    };
}

// The common end of an accepted edit. The control event goes out before the delegate is told, and
// both find the text already changed.
void TextField::changed() {
    ViewPtr keep = shared_from_this();
    scrollToCaret();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    if (auto d = delegate()) d->textFieldDidChange(*this);
}

void TextField::returnPressed() {
    ViewPtr keep = shared_from_this();
    auto d = delegate();
    // Without a delegate, Return counts as accepted.
    if (!d || d->textFieldShouldReturn(*this))
        sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
}

void TextField::insertText(const std::string& text) {
    // Only a line break on its own acts as Return. Breaks within longer text become spaces, one
    // for each character, so "a\r\nb" is inserted as "a", two spaces and "b".
    if (text == "\n" || text == "\r" || text == "\r\n") {
        returnPressed();
        return;
    }
    if (editing_.insert(oneLine(text), rule())) {
        changed();
    } else if (editing_.hasMarkedText()) {
        setNeedsDisplay();  // a refused commit still ends the composition
    }
}

void TextField::deleteBackward() {
    // While composing, this cancels the composition and leaves the committed text alone, so
    // changed() isn't called.
    if (editing_.hasMarkedText()) {
        unmarkText();
        return;
    }
    if (editing_.deleteBackward(rule())) changed();
}

void TextField::copySelection() {
    if (editing_.hasSelection() && !secure_)
        Pasteboard::generalPasteboard().setString(editing_.selectedText());
}

// Returns whether the text changed and leaves the call of changed() to the caller, as pressKey()
// does.
bool TextField::paste() {
    auto s = Pasteboard::generalPasteboard().string();
    if (!s || s->empty()) return false;
    return editing_.insert(oneLine(*s), rule());
}

void TextField::clear() {
    ViewPtr keep = shared_from_this();
    // Clearing has its own question to the delegate; the range rule isn't asked.
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
    editing_.setText("");
    changed();
}

// Returns true when the key was used up, even if it changed nothing. Cases that move the caret or
// select break out to the shared steps at the end, while editing cases return on their own because
// changed() has done that work.
bool TextField::pressKey(const KeyPress& key) {
    const bool extend = key.shift();
    switch (key.key) {
        case Key::Left:
            editing_.moveLeft(extend);
            break;
        case Key::Right:
            editing_.moveRight(extend);
            break;
        case Key::Home:
        case Key::Up:
            editing_.moveTo(0, extend);
            break;
        case Key::End:
        case Key::Down:
            editing_.moveTo(editing_.text().size(), extend);
            break;
        case Key::Backspace:
            deleteBackward();
            return true;
        case Key::Delete:
            if (editing_.deleteForward(rule())) changed();
            return true;
        case Key::Return:
            returnPressed();
            return true;
        case Key::Letter:
            if (!key.control()) return false;
            if (key.letter == 'a') {
                editing_.selectAll();
            } else if (key.letter == 'c') {
                copySelection();
                return true;
            } else if (key.letter == 'x') {
                // With no selection, deleteBackward() would erase the character before the caret,
                // so the cut stops here. A secure field stops too, since its text isn't copied and
                // a cut would lose it.
                if (secure_ || !editing_.hasSelection()) return true;
                copySelection();
                if (editing_.deleteBackward(rule())) changed();
                return true;
            } else if (key.letter == 'v') {
                if (paste()) changed();
                return true;
            } else {
                return false;
            }
            break;
        default:
            return false;
    }
    // A caret move ends the composition, which is shown at the selection and would otherwise move
    // with it.
    editing_.unmark();
    scrollToCaret();
    setNeedsDisplay();
    return true;
}

void TextField::setMarkedText(const std::string& text, size_t cursor) {
    if (text.empty()) {
        unmarkText();
        return;
    }
    editing_.setMarkedText(oneLine(text), cursor);
    scrollToCaret();
    setNeedsDisplay();
}

void TextField::unmarkText() {
    if (!editing_.hasMarkedText()) return;
    editing_.unmark();
    scrollToCaret();
    setNeedsDisplay();
}

// --- touches ---

void TextField::touchesBegan(const TouchSet& touches, const Event* event) {
    Control::touchesBegan(touches, event);
    if (touches.empty() || !isEnabled()) return;
    const Point p = touches[0]->locationInView(this);
    // The negative inset widens the target by 4 on each side; touchesEnded() tests the same area.
    touchOnClear_ = clearButtonShown() && clearButtonRect().inset(-4, -4).contains(p);
    // A drag selects only in a field already being edited. Otherwise the touch starts editing when
    // it is lifted.
    selecting_ = editingNow_ && !touchOnClear_;
    if (selecting_) {
        // Comes before offsetAtPoint(), so that the line measured holds just committed text and
        // the offset fits it.
        editing_.unmark();
        editing_.moveTo(offsetAtPoint(p), false);
        setNeedsDisplay();
    }
}

void TextField::touchesMoved(const TouchSet& touches, const Event* event) {
    Control::touchesMoved(touches, event);
    if (!selecting_ || touches.empty()) return;
    // Extending keeps the anchor that touchesBegan() set, so the selection runs from there to the
    // finger.
    editing_.moveTo(offsetAtPoint(touches[0]->locationInView(this)), true);
    scrollToCaret();
    setNeedsDisplay();
}

void TextField::touchesEnded(const TouchSet& touches, const Event* event) {
    // Read before the base class handles the end of the touch, so it tells how things stood while
    // the finger was down.
    const bool wasTracking = isTracking() && isTouchInside();
    Control::touchesEnded(touches, event);
    selecting_ = false;
    if (!wasTracking || touches.empty()) return;
    const Point p = touches[0]->locationInView(this);
    // Both the start and the end of the touch must lie on the button; sliding off it cancels the
    // clear.
    if (touchOnClear_ && clearButtonRect().inset(-4, -4).contains(p)) {
        touchOnClear_ = false;
        clear();
        return;
    }
    if (!isFirstResponder()) {
        if (!becomeFirstResponder()) return;
        // Places the caret at the touch in place of the end of the text, where
        // didBecomeFirstResponder() puts it.
        editing_.moveTo(offsetAtPoint(p), false);
        scrollToCaret();
        setNeedsDisplay();
    }
}

// --- drawing ---

void TextField::drawRect(gfx::Context& ctx, const Rect&) {
    const Rect b = bounds();
    // A background picture takes the place of the border and its white fill.
    if (background_) {
        ctx.drawImage(*background_, b);
    } else if (borderStyle_ == TextBorderStyle::RoundedRect) {
        ctx.setFillColor(Color::whiteColor());
        ctx.beginPath();
        // The inset of half a unit keeps the 1 wide stroke inside the bounds: centred on 0.5, it
        // covers 0 to 1.
        ctx.addRoundedRect(b.inset(0.5, 0.5), 5);
        ctx.fillPath();
        ctx.setStrokeColor(Color::white(0.75));
        ctx.setLineWidth(1);
        ctx.beginPath();
        ctx.addRoundedRect(b.inset(0.5, 0.5), 5);
        ctx.strokePath();
    } else if (borderStyle_ == TextBorderStyle::Line || borderStyle_ == TextBorderStyle::Bezel) {
        ctx.setFillColor(Color::whiteColor());
        ctx.fillRect(b);
        ctx.setStrokeColor(borderStyle_ == TextBorderStyle::Line ? Color::blackColor()
                                                                 : Color::grayColor());
        ctx.setLineWidth(1);
        ctx.beginPath();
        ctx.addRect(b.inset(0.5, 0.5));
        ctx.strokePath();
    }
    const Rect tr = textRect();
    const double h = lineHeight();
    const double y = (b.height() - h) / 2;
    const TextLine& stops = shownLine();
    const std::string& shown = stops.text();
    // The shown text includes the composition, so the placeholder goes away as soon as one starts.
    if (shown.empty() && !placeholder_.empty()) {
        ctx.setFillColor(Color::white(0.7));
        ctx.drawText(placeholder_, font_, {tr.x(), y, tr.width(), h}, alignment_,
                     LineBreakMode::TruncateTail, 1);
    }
    if (!editingNow_) {
        // The start of the text, as far as the field shows it and a piece
        // more, so that a longer text still ends in an ellipsis.
        size_t end = 0;
        stops.forEachPiece(0, tr.width(),
                           [&](const TextLine::Piece& p, std::string_view) { end = p.end; });
        // Takes in one more whole character past the last piece. With bullets, an end of 21
        // becomes 22, and the loop then moves it to 24 so that no character is cut.
        if (end < shown.size()) end = std::min(shown.size(), end + 1);
        while (end < shown.size() && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) ++end;
        ctx.setFillColor(textColor_);
        ctx.drawText(end < shown.size() ? shown.substr(0, end) + "\xE2\x80\xA6" : shown, font_,
                     {tr.x(), y, tr.width(), h}, alignment_, LineBreakMode::TruncateTail, 1);
    } else {
        // Converts from line to field coordinates: with the text rectangle at 7 and a scroll of
        // 22, x0 is -15, and the pieces asked for below start at 7 + 15 = 22.
        const double x0 = alignedStart(stops.width()) - scrollX_;
        ctx.save();
        ctx.clipToRect({tr.x(), 0, tr.width(), b.height()});
        // Marked text is shown in place of the selection, so the selection's end would not match
        // the shown line while composing.
        if (editing_.hasSelection() && !editing_.hasMarkedText()) {
            const double s0 = stops.xAt(shownOffset(editing_.selectionStart()));
            const double s1 = stops.xAt(shownOffset(editing_.selectionEnd()));
            ctx.setFillColor(kSelectionColor);
            ctx.fillRect({x0 + s0, y, s1 - s0, h});
        }
        // Only the pieces in view are drawn.
        ctx.setFillColor(textColor_);
        stops.forEachPiece(
            tr.x() - x0, tr.maxX() - x0, [&](const TextLine::Piece& p, std::string_view piece) {
                ctx.drawText(std::string(piece), font_, {x0 + p.x, y, p.width() + 4, h},
                             TextAlignment::Left, LineBreakMode::Clip, 1);
            });
        if (editing_.hasMarkedText()) {
            const size_t m0 = shownOffset(editing_.markedStart());
            // The byte count of the real text doesn't fit the bullets, so in a secure field the
            // underline has no width.
            const size_t m1 = m0 + (secure_ ? 0 : editing_.markedText().size());
            const double u0 = stops.xAt(m0), u1 = stops.xAt(m1);
            ctx.fillRect({x0 + u0, y + h - 1, u1 - u0, 1});
        }
        ctx.setFillColor(kCaretColor);
        ctx.fillRect({x0 + stops.xAt(shownOffset(editing_.displayCaret())), y, kCaretWidth, h});
        ctx.restore();
    }
    if (clearButtonShown()) {
        const Rect c = clearButtonRect();
        ctx.setFillColor(Color::white(0.7));
        ctx.beginPath();
        ctx.addRoundedRect(c, c.width() / 2);
        ctx.fillPath();
        ctx.setStrokeColor(Color::whiteColor());
        ctx.setLineWidth(1.5);
        const double k = 5;
        ctx.beginPath();
        // Each arm reaches 5 / 1.4, about 3.57, both across and down, which makes it about 5 long
        // from the centre.
        ctx.moveTo(c.midX() - k / 1.4, c.midY() - k / 1.4);
        ctx.lineTo(c.midX() + k / 1.4, c.midY() + k / 1.4);
        ctx.moveTo(c.midX() + k / 1.4, c.midY() - k / 1.4);
        ctx.lineTo(c.midX() - k / 1.4, c.midY() + k / 1.4);
        ctx.strokePath();
    }
}

void TextField::describe(std::string& out) const {
    // Goes through displayText(), so a secure field is described by its bullets and not by its
    // text.
    out += " text=\"" + displayText() + "\"";
    if (secure_) out += " secure";
}

}  // namespace ui
