/*
 * Turns hex text into a colour of 0..1 components and back, with eight bits per component.
 */
#include "platform/gfx/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace gfx {

namespace {
// Clamps first, so 1.2 gives 255; 0.5 gives 127.5, which rounds to 128.
int toByte(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}
}  // namespace

Color Color::fromHex(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t[0] == '#') t.erase(0, 1);
    if ((t.size() != 6 && t.size() != 8) ||
        t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return blackColor();
    // i counts hex digits, two per byte: "80" gives 128 / 255, about 0.502.
    auto byteAt = [&](size_t i) {
        return std::strtol(t.substr(i, 2).c_str(), nullptr, 16) / 255.0;
    };
    return {byteAt(0), byteAt(2), byteAt(4), t.size() == 8 ? byteAt(6) : 1.0};
}

std::string Color::hex() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", toByte(r), toByte(g), toByte(b), toByte(a));
    return buf;
}

}  // namespace gfx
