// Video frames for tests: packed RGB24, rows bottom-up (the first row in
// memory is the picture's bottom row), as the media bridge hands them over;
// and a pixel read back as three bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/Color.h"

namespace rctest {

using Rgb = std::array<int, 3>;

// One colour, with the picture's top row (the last in memory) in `top`.
inline std::vector<uint8_t> videoFrame(int width, int height, Rgb fill, Rgb top) {
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 3);
    for (int row = 0; row < height; ++row) {
        const Rgb& c = row == height - 1 ? top : fill;
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                bytes[(size_t(row) * size_t(width) + size_t(x)) * 3 + size_t(k)] = uint8_t(c[k]);
    }
    return bytes;
}

inline std::vector<uint8_t> videoFrame(int width, int height, Rgb fill) {
    return videoFrame(width, height, fill, fill);
}

inline Rgb rgbOf(const gfx::Color& c) {
    return {int(c.r * 255 + 0.5), int(c.g * 255 + 0.5), int(c.b * 255 + 0.5)};
}

}  // namespace rctest
