/*
 * Keeps one Wheel record per component and moves it by touch, mouse wheel or call. The records are
 * filled lazily: getters, touch handlers and drawing go through ensureLoaded(), which runs load()
 * after a new data source is set. A drag writes the fractional position directly, while releases,
 * taps, notches and animated selectRow() calls go through settle(), which fixes the selected row
 * at once and lets the position catch up. One repeating timer drives step() for all moving wheels
 * and is cancelled when none is left. finished() is where the delegate hears of a row, and only if
 * settle() marked the change for report.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animation.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// Rows drawn above and below the band.
constexpr int kRowsAround = 4;
// A touch that moves less than this is a tap.
constexpr double kTapSlop = 4;
const Color kBandLine = Color::white(0.78);
}  // namespace

// An empty frame keeps its origin and becomes 320 by 216.
PickerView::PickerView(const Rect& frame)
    : View(frame.isEmpty() ? Rect{frame.origin, {320, kDefaultHeight}} : frame) {
    // Drawn rows reach 4.5 x 32 = 144 points from the centre at the default row height, past the
    // 108 points of half the default height.
    setClipsToBounds(true);
}

PickerView::~PickerView() {
    if (timer_) mainLoop().cancelTimer(timer_);
}

// The rows are not asked for here; clearing loaded_ makes the next getter, touch or draw fetch
// them.
void PickerView::setDataSource(const std::shared_ptr<PickerViewDataSource>& d) {
    dataSource_ = d;
    loaded_ = false;
    markDirty();
}

void PickerView::setDelegate(const std::shared_ptr<PickerViewDelegate>& d) {
    delegate_ = d;
    markDirty();
}

void PickerView::setShowsSelectionIndicator(bool on) {
    showsIndicator_ = on;
    markDirty();
}

// Lets const getters trigger the first load; wheels_ is not mutable, hence the cast.
void PickerView::ensureLoaded() const {
    if (!loaded_) const_cast<PickerView*>(this)->load();
}

void PickerView::load() {
    // Set before the data source is called, so that a source which asks the picker for its counts
    // from inside the callback does not start load() again.
    loaded_ = true;
    auto ds = dataSource_.lock();
    const int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
    // Wheels that remain keep their state, so a reload preserves each selection as far as the new
    // rows allow. Without a data source n is 0 and the picker has no wheels.
    wheels_.resize(size_t(n));
    for (int c = 0; c < n; ++c) {
        Wheel& w = wheels_[size_t(c)];
        w.rows = std::max(0, ds->pickerViewNumberOfRowsInComponent(*this, c));
        // Row 7 of 10 becomes row 4 when only 5 rows are left. The inner max keeps the upper bound
        // at 0 for an empty component, since clamp needs its bounds in order.
        w.selected = std::clamp(w.selected, 0, std::max(0, w.rows - 1));
        // A wheel in motion keeps its fractional position, or it would jump in the middle of its
        // settle.
        if (!w.settling) w.position = w.selected;
    }
    markDirty();
}

void PickerView::reloadAllComponents() {
    loaded_ = false;
    load();
}

void PickerView::reloadComponent(int component) {
    ensureLoaded();
    auto ds = dataSource_.lock();
    if (!ds || component < 0 || component >= numberOfComponents()) return;
    Wheel& w = wheels_[size_t(component)];
    w.rows = std::max(0, ds->pickerViewNumberOfRowsInComponent(*this, component));
    w.selected = std::clamp(w.selected, 0, std::max(0, w.rows - 1));
    if (!w.settling) w.position = w.selected;
    markDirty();
}

int PickerView::numberOfComponents() const {
    ensureLoaded();
    return int(wheels_.size());
}

int PickerView::numberOfRowsInComponent(int component) const {
    ensureLoaded();
    if (component < 0 || component >= numberOfComponents()) return 0;
    return wheels_[size_t(component)].rows;
}

// The row changes as soon as a settle starts, so during the animation this is already the target,
// while wheelPosition() still lags behind.
int PickerView::selectedRowInComponent(int component) const {
    ensureLoaded();
    if (component < 0 || component >= numberOfComponents()) return -1;
    const Wheel& w = wheels_[size_t(component)];
    return w.rows > 0 ? w.selected : -1;
}

double PickerView::wheelPosition(int component) const {
    ensureLoaded();
    if (component < 0 || component >= numberOfComponents()) return 0;
    return wheels_[size_t(component)].position;
}

bool PickerView::isSettling(int component) const {
    return component >= 0 && component < numberOfComponents() &&
           wheels_[size_t(component)].settling;
}

double PickerView::rowHeight(int component) const {
    auto d = delegate_.lock();
    const double h =
        d ? d->pickerViewRowHeightForComponent(const_cast<PickerView&>(*this), component) : 0;
    // Zero or negative heights, and a missing delegate, give the default of 32, so callers can
    // divide by the result.
    return h > 0 ? h : kDefaultRowHeight;
}

// Widths the delegate leaves at 0 share what the fixed ones, the gaps and a margin at either side
// leave over. With a width of 320 and two automatic components, each gets (320 - 10 - 5) / 2 =
// 152.5; the total is 310, so the first starts at x = 5 and the second at 162.5.
Rect PickerView::componentRect(int component) const {
    ensureLoaded();
    const int n = numberOfComponents();
    if (component < 0 || component >= n) return {};
    const Rect b = bounds();
    auto d = delegate_.lock();
    std::vector<double> widths(size_t(n), 0);
    double fixed = 0;
    int automatic = 0;
    for (int c = 0; c < n; ++c) {
        const double w = d ? d->pickerViewWidthForComponent(const_cast<PickerView&>(*this), c) : 0;
        widths[size_t(c)] = w;
        if (w > 0)
            fixed += w;
        else
            ++automatic;
    }
    const double gaps = kComponentGap * (n - 1);
    const double share =
        automatic > 0 ? std::max(0.0, b.width() - 2 * kComponentGap - fixed - gaps) / automatic : 0;
    double total = gaps;
    for (double& w : widths) {
        if (w <= 0) w = share;
        total += w;
    }
    // The wheels are centred together, as UIKit lays them out.
    double x = b.x() + (b.width() - total) / 2;
    for (int c = 0; c < component; ++c) x += widths[size_t(c)] + kComponentGap;
    return {x, b.y(), widths[size_t(component)], b.height()};
}

Size PickerView::rowSizeForComponent(int component) const {
    return {componentRect(component).width(), rowHeight(component)};
}

// The band spans the whole picker and takes its height from component 0. At the default sizes its
// top is (216 - 32) / 2 = 92.
Rect PickerView::selectionBand() const {
    const double h = rowHeight(0);
    const Rect b = bounds();
    return {b.x(), b.y() + (b.height() - h) / 2, b.width(), h};
}

// Each rectangle is widened by half a gap on both sides, so a touch between two wheels still finds
// one of them. -1 means no wheel is there.
int PickerView::componentAt(Point p) const {
    for (int c = 0; c < numberOfComponents(); ++c)
        if (componentRect(c).inset(-kComponentGap / 2, 0).contains(p)) return c;
    return -1;
}

void PickerView::selectRow(int row, int component, bool animated) {
    ensureLoaded();
    if (component < 0 || component >= numberOfComponents()) return;
    Wheel& w = wheels_[size_t(component)];
    if (w.rows == 0) return;
    row = std::clamp(row, 0, w.rows - 1);
    if (animated) {
        // The false keeps the delegate from being told, as the unanimated path below does by never
        // reaching finished().
        settle(component, row, false);
        return;
    }
    w.selected = row;
    w.position = row;
    w.settling = false;
    markDirty();
}

void PickerView::settle(int component, int row, bool notify) {
    Wheel& w = wheels_[size_t(component)];
    if (w.rows == 0) return;
    row = std::clamp(row, 0, w.rows - 1);
    // Compared with the previous selection, not the position: a wheel dragged away and released on
    // its old row reports nothing.
    const bool changed = row != w.selected;
    w.selected = row;
    // Starts from wherever the wheel is now, so a new target given in mid-turn continues without a
    // jump.
    w.from = w.position;
    w.to = row;
    w.startMs = nowMs();
    w.notify = notify && changed;
    // Already in place, for instance after a drag that ended exactly on a row. There is nothing to
    // animate, so the delegate hears of a changed row at once.
    if (w.from == w.to) {
        w.settling = false;
        markWheelDirty(component);
        finished(component);
        return;
    }
    w.settling = true;
    startTimer();
}

void PickerView::markWheelDirty(int component) {
    // Only the wheel that turned is drawn again.
    if (Window* w = window())
        w->markDirtyRect(convertRectToView(componentRect(component), nullptr));
}

void PickerView::startTimer() {
    // All wheels share one timer; a wheel that starts later joins the steps already running.
    if (timer_) return;
    // A weak reference, so the timer does not keep the picker alive. It needs the picker to be
    // owned by a shared_ptr, otherwise lock() fails and the wheels never move.
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = mainLoop().addRepeatingTimer(kStepMs, [weak] {
        if (auto v = weak.lock()) static_cast<PickerView*>(v.get())->step();
    });
}

void PickerView::step() {
    // A delegate called from finished() may drop the last other reference to the picker.
    ViewPtr keep = shared_from_this();
    const int64_t now = nowMs();
    bool any = false;
    std::vector<int> done;
    for (int c = 0; c < numberOfComponents(); ++c) {
        Wheel& w = wheels_[size_t(c)];
        if (!w.settling) continue;
        // Taken from the clock and not from a count of steps, so late timer calls do not lengthen
        // the settle: 125 ms after the start gives 0.5.
        const double f = double(now - w.startMs) / (kSettleSeconds * 1000);
        if (f >= 1) {
            // Lands on the whole row exactly, free of rounding from the interpolation.
            w.position = w.to;
            w.settling = false;
            done.push_back(c);
        } else {
            // Going from row 2 to row 5, a progress of 0.5 gives position 3.5.
            w.position = w.from + (w.to - w.from) * animationProgress(AnimationCurve::EaseOut, f);
            any = true;
        }
        markWheelDirty(c);
    }
    // The timer is dropped before the delegate is called. If the delegate then starts another
    // settle, startTimer() must find timer_ at 0 to make a new one.
    if (!any && timer_) {
        mainLoop().cancelTimer(timer_);
        timer_ = 0;
    }
    for (int c : done) finished(c);
}

void PickerView::finished(int component) {
    Wheel& w = wheels_[size_t(component)];
    if (!w.notify) return;
    // Cleared before the call, so one settle is reported once even if the delegate calls back into
    // the picker.
    w.notify = false;
    if (auto d = delegate_.lock()) d->pickerViewDidSelectRow(*this, w.selected, component);
}

bool PickerView::mouseWheel(Point location, Point delta) {
    ensureLoaded();
    const int c = componentAt(location);
    if (c < 0 || delta.y == 0) return false;
    Wheel& w = wheels_[size_t(c)];
    // Counts from the selected row, not the position, so quick notches add up: two from row 3 lead
    // to row 5. The size of the delta is ignored, and settle() stops at the ends.
    settle(c, w.selected + (delta.y > 0 ? 1 : -1), true);
    return true;
}

void PickerView::touchesBegan(const TouchSet& touches, const Event*) {
    ensureLoaded();
    if (touches.empty()) return;
    const Point p = touches[0]->locationInView(this);
    dragging_ = componentAt(p);
    if (dragging_ < 0) return;
    Wheel& w = wheels_[size_t(dragging_)];
    // A touch catches a turning wheel: step() now skips it, and its position stays where the
    // finger found it.
    w.settling = false;
    w.notify = false;
    dragStart_ = p;
    dragFrom_ = w.position;
    moved_ = false;
}

void PickerView::touchesMoved(const TouchSet& touches, const Event*) {
    if (dragging_ < 0 || touches.empty()) return;
    const Point p = touches[0]->locationInView(this);
    // Once the slop is passed moved_ stays true, so a finger that returns to its start is still
    // dragging.
    if (!moved_ && std::abs(p.y - dragStart_.y) < kTapSlop) return;
    moved_ = true;
    Wheel& w = wheels_[size_t(dragging_)];
    // Moving up turns towards later rows. From row 3, 48 points up at a row height of 32 is -1.5
    // rows, giving position 4.5.
    const double rows = (p.y - dragStart_.y) / rowHeight(dragging_);
    // Past either end the wheel gives at half the rate.
    double pos = dragFrom_ - rows;
    const double last = std::max(0, w.rows - 1);
    // One row past the start shows as -0.5. With 10 rows, a raw 11 shows as 9 + 2 / 2 = 10.
    if (pos < 0) pos /= 2;
    if (pos > last) pos = last + (pos - last) / 2;
    w.position = pos;
    markWheelDirty(dragging_);
}

void PickerView::touchesEnded(const TouchSet& touches, const Event*) {
    if (dragging_ < 0) return;
    const int c = dragging_;
    dragging_ = -1;
    Wheel& w = wheels_[size_t(c)];
    int row = int(std::lround(w.position));
    if (!moved_ && !touches.empty()) {
        // A tap off the band moves to the row tapped.
        const Point p = touches[0]->locationInView(this);
        const Rect band = selectionBand();
        // With the band's top at 92 and rows of 32, a tap at y = 130 gives floor(1.19) = 1, the
        // next row, and one at 80 gives floor(-0.375) = -1, the row above. A tap in the band gives
        // 0.
        row = w.selected + int(std::floor((p.y - band.y()) / rowHeight(c)));
    }
    settle(c, row, true);
}

void PickerView::touchesCancelled(const TouchSet&, const Event*) {
    if (dragging_ < 0) return;
    const int c = dragging_;
    dragging_ = -1;
    // A cancelled touch settles on the nearest row like a release, and a changed row is reported;
    // it is never treated as a tap.
    settle(c, int(std::lround(wheels_[size_t(c)].position)), true);
}

void PickerView::layoutSubviews() {
    // Drawing works out its geometry from the bounds each time, so a new size needs only a redraw.
    markDirty();
}

void PickerView::drawContent(gfx::Context& ctx) {
    ensureLoaded();
    auto d = delegate_.lock();
    const Rect band = selectionBand();
    const Font font = Font::systemFont(21);
    for (int c = 0; c < numberOfComponents(); ++c) {
        const Wheel& w = wheels_[size_t(c)];
        const Rect cr = componentRect(c);
        const double rh = rowHeight(c);
        ctx.save();
        ctx.clipToRect(cr);
        const int centre = int(std::lround(w.position));
        for (int r = centre - kRowsAround; r <= centre + kRowsAround; ++r) {
            if (r < 0 || r >= w.rows) continue;
            const double offset = double(r) - w.position;
            const Rect row{cr.x(), band.y() + offset * rh, cr.width(), rh};
            // Rows fade as they turn away from the band.
            const double fade = std::max(0.15, 1 - std::abs(offset) * 0.22);
            ctx.save();
            ctx.setAlpha(fade);
            if (ViewPtr v = d ? d->pickerViewViewForRow(*this, r, c) : nullptr) {
                // The row's view is placed at the origin and the context is moved instead, inside
                // the save and restore that also hold the row's alpha.
                v->setFrame({0, 0, row.width(), row.height()});
                ctx.translate(row.x(), row.y());
                v->render(ctx);
            } else if (d) {
                if (auto title = d->pickerViewTitleForRow(*this, r, c)) {
                    // Only a row within half a row of the band's centre is black: the one a
                    // release would choose.
                    ctx.setFillColor(std::abs(offset) < 0.5 ? Color::blackColor()
                                                            : Color::white(0.45));
                    const double th = font.lineHeight();
                    ctx.drawText(*title, font,
                                 {row.x() + 4, row.midY() - th / 2, row.width() - 8, th},
                                 TextAlignment::Center, LineBreakMode::TruncateTail, 1);
                }
            }
            ctx.restore();
        }
        ctx.restore();
    }
    if (showsIndicator_) {
        ctx.setFillColor(kBandLine);
        ctx.fillRect({band.x(), band.y(), band.width(), 1});
        ctx.fillRect({band.x(), band.maxY() - 1, band.width(), 1});
    }
}

void PickerView::describe(std::string& out) const {
    ensureLoaded();
    out += " components=" + std::to_string(numberOfComponents()) + " selected=";
    for (int c = 0; c < numberOfComponents(); ++c) {
        if (c) out += ",";
        out += std::to_string(selectedRowInComponent(c));
    }
}

}  // namespace ui
