// A colour as RGBA components in 0..1.
#pragma once

#include <string>

namespace gfx {

struct Color {
    double r = 0, g = 0, b = 0, a = 0;

    static Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static Color white(double w, double a = 1) { return {w, w, w, a}; }
    static Color clear() { return {0, 0, 0, 0}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color grayColor() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static Color darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }
    static Color redColor() { return {1, 0, 0, 1}; }
    static Color blueColor() { return {0, 0, 1, 1}; }
    // "#RRGGBB" or "#RRGGBBAA"; black for anything else.
    static Color fromHex(const std::string& text);

    bool operator==(const Color&) const = default;
    bool isClear() const { return a <= 0; }
    Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    // "#rrggbbaa", rounded to bytes: the form dumps show.
    std::string hex() const;
};

}  // namespace gfx
