// Rectangles the window's dirty regions are worked out with (Window.cpp and
// WindowBackdrop.cpp).
//
// Thread: the main thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/ui/View.h"

namespace ui::windowrects {

// The view's rectangle in the window, where it is only scaled and moved.
inline std::optional<Rect> axisAlignedWindowRect(const View& v) {
    const AffineTransform t = v.transformToWindow();
    if (t.b != 0 || t.c != 0) return std::nullopt;
    return v.convertRectToView(v.bounds(), nullptr);
}

inline bool holds(const Rect& outer, const Rect& r) {
    return r.minX() >= outer.minX() && r.minY() >= outer.minY() && r.maxX() <= outer.maxX() &&
           r.maxY() <= outer.maxY();
}

// The whole pixels r touches and one more on each side (for antialiased
// edges), inside bounds; empty when r lies outside.
inline Rect markedPixels(const Rect& r, const Rect& bounds) {
    const Rect c = r.intersection(bounds);
    if (c.isEmpty()) return {};
    const double x0 = std::max(bounds.minX(), std::floor(c.minX()) - 1);
    const double y0 = std::max(bounds.minY(), std::floor(c.minY()) - 1);
    const double x1 = std::min(bounds.maxX(), std::ceil(c.maxX()) + 1);
    const double y1 = std::min(bounds.maxY(), std::ceil(c.maxY()) + 1);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace ui::windowrects
