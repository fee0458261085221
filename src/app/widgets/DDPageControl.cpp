/*
 * Keeps a page count and a current page, and paints one picture per page in a centred row.
 * drawRect and sizeForNumberOfPages share diameter() and space(), which fall back to 4 and 12 for
 * values not above zero, so the measured width matches the drawn one for one or more pages. A
 * finished touch goes through setCurrentPage and then announces the change.
 */
#include "app/widgets/DDPageControl.h"

#include <algorithm>

using ui::Rect;

DDPageControl::DDPageControl() : DDPageControl(Rect{}) {}

DDPageControl::DDPageControl(const Rect&) : Control(Rect{}) {
    setBackgroundColor(gfx::Color::clear());
}

void DDPageControl::setNumberOfPages(int32_t n) {
    numberOfPages_ = std::max(n, 0);
    // With no pages the upper bound is -1, so the current page becomes -1; the next positive count
    // brings it back to 0.
    currentPage_ = std::min(std::max(currentPage_, 0), numberOfPages_ - 1);
    setNeedsDisplay();
    setHidden(hidesForSinglePage_ && n <= 1);
}

void DDPageControl::setCurrentPage(int32_t page) {
    if (page == currentPage_) return;
    currentPage_ = std::min(std::max(page, 0), numberOfPages_ - 1);
    // When display is deferred, the redraw is left to updateCurrentPageDisplay.
    if (!defersCurrentPageDisplay_) setNeedsDisplay();
}

void DDPageControl::setSelectedImage(gfx::ImagePtr image) {
    selectedImage_ = std::move(image);
}
void DDPageControl::setUnselectedImage(gfx::ImagePtr image) {
    unselectedImage_ = std::move(image);
}

void DDPageControl::setHidesForSinglePage(bool on) {
    hidesForSinglePage_ = on;
    if (on && numberOfPages_ <= 1) setHidden(true);
}

void DDPageControl::setIndicatorDiameter(double d) {
    indicatorDiameter_ = d;
    setNeedsDisplay();
}

void DDPageControl::setIndicatorSpace(double s) {
    indicatorSpace_ = s;
    setNeedsDisplay();
}

void DDPageControl::updateCurrentPageDisplay() {
    if (defersCurrentPageDisplay_) setNeedsDisplay();
}

ui::Size DDPageControl::sizeForNumberOfPages(int32_t n) const {
    double d = diameter(), s = space();
    // Gaps lie only between pictures: three pages at the fallback sizes need 3 * 4 + 2 * 12 = 36
    // points across and 4 + 4 = 8 down.
    return {n * d + (n - 1) * s, std::max(0.0, d + 4)};
}

void DDPageControl::drawRect(gfx::Context& ctx, const Rect&) {
    ctx.save();
    ctx.setShouldAntialias(true);
    const double d = diameter(), s = space();
    const int32_t n = numberOfPages_;
    const double w = n * d + std::max(0, n - 1) * s;
    double x = bounds().midX() - w / 2;
    const double y = bounds().midY() - d / 2;
    for (int32_t i = 0; i < n; ++i) {
        const gfx::ImagePtr& image = i == currentPage_ ? selectedImage_ : unselectedImage_;
        if (image) ctx.drawImage(*image, {x, y, d, d});
        x += d + s;
    }
    ctx.restore();
}

void DDPageControl::touchesEnded(const ui::TouchSet& touches, const ui::Event* event) {
    endTrackingQuietly();
    if (touches.empty()) return;
    ui::Point p = touches[0]->locationInView(this);
    int32_t page = p.x < bounds().width() / 2 ? std::max(currentPage_ - 1, 0)
                                              : std::min(currentPage_ + 1, numberOfPages_ - 1);
    setCurrentPage(page);
    // Sent even when the step was clamped at the first or last page, so a listener can hear the
    // same page twice.
    sendActionsForControlEvents(ui::ControlEventValueChanged, event);
}

void DDPageControl::describe(std::string& out) const {
    out += " pages=" + std::to_string(numberOfPages_) + " current=" + std::to_string(currentPage_);
}
