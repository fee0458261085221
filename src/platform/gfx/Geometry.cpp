/*
 * Formats geometry values as short text, each coordinate going through formatNumber.
 */
#include "platform/gfx/Geometry.h"

#include <cstdio>

namespace gfx {

std::string formatNumber(double v) {
    if (std::abs(v) < 5e-7) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    // The printed point stops the stripping of zeros, so 100.000 ends as 100, not 1, and 12.500
    // ends as 12.5.
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string toString(Point p) {
    return "(" + formatNumber(p.x) + "," + formatNumber(p.y) + ")";
}

std::string toString(Size s) {
    return formatNumber(s.width) + "x" + formatNumber(s.height);
}

std::string toString(const Rect& r) {
    return "(" + formatNumber(r.origin.x) + "," + formatNumber(r.origin.y) + "," +
           formatNumber(r.size.width) + "," + formatNumber(r.size.height) + ")";
}

}  // namespace gfx
