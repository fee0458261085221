/*
 * Draws a row of segments and turns a touch on one into a selection. segmentRect supplies the
 * geometry for both hit testing and drawing, so the two agree. pressed_ follows the finger and
 * selected_ holds the choice; touchesEnded turns the first into the second and is the only place
 * here that sends ControlEventValueChanged. The setters change state and ask for a redraw without
 * sending an event.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr double kCornerRadius = 4;
constexpr double kSegmentPadding = 12;  // each side of a title when sizing to fit
}  // namespace

// The items go in before sizeToFit, because the fitting size depends on them. A width of 0 marks a
// segment as sized automatically.
SegmentedControl::SegmentedControl(const std::vector<std::string>& items) {
    for (const std::string& t : items) segments_.push_back({t, nullptr, true, 0});
    setBackgroundColor(Color::clear());
    sizeToFit();
}

// An index outside the row clears the selection. Disabled segments can be selected this way,
// though not by touch.
void SegmentedControl::setSelectedSegmentIndex(int index) {
    if (!valid(index)) index = kNoSegment;
    if (selected_ == index) return;
    selected_ = index;
    setNeedsDisplay();
}

// Also nullopt for a segment that shows an image, since setting an image drops the title.
std::optional<std::string> SegmentedControl::titleForSegmentAtIndex(int index) const {
    if (!valid(index)) return std::nullopt;
    return segments_[size_t(index)].title;
}

// A segment holds a title or an image, not both, so the image is dropped here and setImage drops
// the title.
void SegmentedControl::setTitle(const std::string& title, int index) {
    if (!valid(index)) return;
    segments_[size_t(index)].title = title;
    segments_[size_t(index)].image.reset();
    setNeedsDisplay();
}

ImagePtr SegmentedControl::imageForSegmentAtIndex(int index) const {
    return valid(index) ? segments_[size_t(index)].image : nullptr;
}

void SegmentedControl::setImage(ImagePtr image, int index) {
    if (!valid(index)) return;
    segments_[size_t(index)].image = std::move(image);
    segments_[size_t(index)].title.reset();
    setNeedsDisplay();
}

// The index is clamped, so -5 inserts at the front and 99 at the end. The selection stays with its
// segment: with 1 selected, inserting at 1 makes it 2. This needs kNoSegment to be below zero, or
// an empty selection would shift as well.
void SegmentedControl::insertSegmentWithTitle(const std::string& title, int index, bool) {
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{title, nullptr, true, 0});
    if (selected_ >= index) ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithImage(ImagePtr image, int index, bool) {
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{std::nullopt, std::move(image), true, 0});
    if (selected_ >= index) ++selected_;
    setNeedsDisplay();
}

// Removing segment 0 while 2 is selected makes the selection 1, the same segment as before.
// Removing the selected one leaves none selected, and no event is sent.
void SegmentedControl::removeSegmentAtIndex(int index, bool) {
    if (!valid(index)) return;
    segments_.erase(segments_.begin() + index);
    if (selected_ == index)
        selected_ = kNoSegment;
    else if (selected_ > index)
        --selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setEnabled(bool on, int index) {
    if (!valid(index)) return;
    segments_[size_t(index)].enabled = on;
    setNeedsDisplay();
}

// An index outside the row counts as disabled, so the touch handlers can pass on segmentAtPoint's
// kNoSegment unchecked.
bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const {
    return valid(index) && segments_[size_t(index)].enabled;
}

void SegmentedControl::setWidth(double width, int index) {
    if (!valid(index)) return;
    // A negative width becomes 0, which returns the segment to automatic sizing.
    segments_[size_t(index)].width = std::max(0.0, width);
    setNeedsDisplay();
}

double SegmentedControl::widthForSegmentAtIndex(int index) const {
    return valid(index) ? segments_[size_t(index)].width : 0;
}

void SegmentedControl::setTintColor(const Color& c) {
    tint_ = c;
    setNeedsDisplay();
}

void SegmentedControl::setFont(const Font& f) {
    font_ = f;
    setNeedsDisplay();
}

// Fixed widths are taken first and the rest is shared equally. In 300 wide bounds with widths 120,
// 0 and 0, each automatic segment gets 90 and the last starts at 210. When the fixed widths use up
// the bounds, the share is 0, not negative.
Rect SegmentedControl::segmentRect(int index) const {
    if (!valid(index)) return {};
    const Rect b = bounds();
    double fixed = 0;
    int automatic = 0;
    for (const Segment& s : segments_) {
        if (s.width > 0)
            fixed += s.width;
        else
            ++automatic;
    }
    const double share = automatic > 0 ? std::max(0.0, b.width() - fixed) / automatic : 0;
    double x = b.x();
    for (int i = 0; i < index; ++i) {
        const Segment& s = segments_[size_t(i)];
        x += s.width > 0 ? s.width : share;
    }
    const Segment& s = segments_[size_t(index)];
    return {x, b.y(), s.width > 0 ? s.width : share, b.height()};
}

int SegmentedControl::segmentAtPoint(Point p) const {
    for (int i = 0; i < numberOfSegments(); ++i)
        if (segmentRect(i).contains(p)) return i;
    return kNoSegment;
}

// Every segment is given the room of the widest, whatever size is offered. Contents 30.2 and 50
// wide need 31 + 24 = 55 and 74, so the row asks for 148.
Size SegmentedControl::sizeThatFits(Size) const {
    double widest = 0;
    for (const Segment& s : segments_) {
        double w = s.title ? gfx::measureText(*s.title, font_).width
                           : (s.image ? s.image->size().width : 0);
        widest = std::max(widest, std::ceil(w) + 2 * kSegmentPadding);
    }
    return {widest * double(segments_.size()), kDefaultHeight};
}

void SegmentedControl::touchesBegan(const TouchSet& touches, const Event* event) {
    // Control goes first, as isTracking then tells whether it took up the touch.
    Control::touchesBegan(touches, event);
    if (!isTracking() || touches.empty()) return;
    const int i = segmentAtPoint(touches[0]->locationInView(this));
    // A disabled segment never becomes pressed, so lifting the finger there selects nothing.
    pressed_ = isEnabledForSegmentAtIndex(i) ? i : kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::touchesMoved(const TouchSet& touches, const Event* event) {
    Control::touchesMoved(touches, event);
    if (!isTracking() || touches.empty()) return;
    const int i = segmentAtPoint(touches[0]->locationInView(this));
    const int now = isEnabledForSegmentAtIndex(i) ? i : kNoSegment;
    // The highlight follows the finger from segment to segment, with a redraw only when it
    // changes.
    if (now != pressed_) {
        pressed_ = now;
        setNeedsDisplay();
    }
}

void SegmentedControl::touchesEnded(const TouchSet& touches, const Event* event) {
    // Read before Control handles the end of the touch, which may clear the tracking state.
    if (!isTracking()) return;
    int i = pressed_;
    if (!touches.empty()) {
        const int under = segmentAtPoint(touches[0]->locationInView(this));
        // The finger must lift over the pressed segment; lifting elsewhere gives up the choice.
        if (under != i) i = kNoSegment;
    }
    pressed_ = kNoSegment;
    Control::touchesEnded(touches, event);
    setNeedsDisplay();
    if (i == kNoSegment) return;
    // An action may release the last other reference to the control, and the momentary path still
    // writes selected_ afterwards.
    ViewPtr keep = shared_from_this();
    if (momentary_) {
        // The index is set only while the event is sent, so handlers can read which segment was
        // tapped.
        selected_ = i;
        sendActionsForControlEvents(ControlEventValueChanged, event);
        selected_ = kNoSegment;
        return;
    }
    // Tapping the segment already selected is no change and sends no event.
    if (i == selected_) return;
    selected_ = i;
    sendActionsForControlEvents(ControlEventValueChanged, event);
}

// Drops the highlight and leaves the selection as it was.
void SegmentedControl::touchesCancelled(const TouchSet& touches, const Event* event) {
    pressed_ = kNoSegment;
    Control::touchesCancelled(touches, event);
    setNeedsDisplay();
}

void SegmentedControl::drawRect(gfx::Context& ctx, const Rect&) {
    // The outline is 1 wide and centred on its path, so the half point inset keeps it inside the
    // bounds.
    const Rect b = bounds().inset(0.5, 0.5);
    const Color tint = isEnabled() ? tint_ : tint_.withAlpha(0.4);
    ctx.save();
    ctx.beginPath();
    ctx.addRoundedRect(b, kCornerRadius);
    // Clips the square fills of the end segments to the rounded corners.
    ctx.clip();
    for (int i = 0; i < numberOfSegments(); ++i) {
        const Segment& s = segments_[size_t(i)];
        const Rect r = segmentRect(i);
        const bool selected = i == selected_;
        if (selected) {
            ctx.setFillColor(tint);
            ctx.fillRect(r);
        } else if (i == pressed_) {
            ctx.setFillColor(tint.withAlpha(0.2));
            ctx.fillRect(r);
        }
        // On the tint the title is white, or dark when the tint itself is light.
        const double light = 0.3 * tint.r + 0.59 * tint.g + 0.11 * tint.b;
        Color ink = selected ? (light > 0.75 ? Color::white(0.1) : Color::whiteColor()) : tint;
        // Dims the title only; an image is drawn without the ink colour.
        if (!s.enabled) ink = ink.withAlpha(0.35);
        if (s.image) {
            const Size is = s.image->size();
            ctx.drawImage(*s.image,
                          {r.midX() - is.width / 2, r.midY() - is.height / 2, is.width, is.height});
        } else if (s.title) {
            ctx.setFillColor(ink);
            const double h = font_.lineHeight();
            ctx.drawText(*s.title, font_, {r.x() + 2, r.midY() - h / 2, r.width() - 4, h},
                         TextAlignment::Center, LineBreakMode::TruncateTail, 1);
        }
        // Each segment but the first draws the divider on its left, after its own fill so that the
        // fill does not cover it. Rounding centres the line on a whole coordinate: 106.67 becomes
        // 107, and the line runs from 106.5 to 107.5.
        if (i > 0) {
            ctx.setFillColor(tint);
            ctx.fillRect({std::round(r.x()) - 0.5, r.y(), 1, r.height()});
        }
    }
    // The clip ends before the outline is stroked; it follows the same path and would cut off the
    // outer half of the line.
    ctx.restore();
    ctx.setStrokeColor(tint);
    ctx.setLineWidth(1);
    ctx.beginPath();
    ctx.addRoundedRect(b, kCornerRadius);
    ctx.strokePath();
}

void SegmentedControl::describe(std::string& out) const {
    Control::describe(out);
    out += " segments=" + std::to_string(numberOfSegments()) +
           " selected=" + std::to_string(selected_);
}

}  // namespace ui
