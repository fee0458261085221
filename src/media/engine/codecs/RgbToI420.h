// Converts a captured picture (rows bottom-up, pixels B, G, R) to planar
// YUV 4:2:0 (I420, top-down) with the integer BT.601 formulas:
//   Y = ((66 R + 129 G + 25 B) >> 8) + 16 per pixel;
//   per 2 x 2 block with sums R4, G4, B4:
//   U = ((112 B4 - 74 G4 - 38 R4) >> 10) + 128,
//   V = ((112 R4 - 94 G4 - 18 B4) >> 10) + 128.
// Width and height must be even.
#pragma once

#include <cstdint>

namespace media {

// out holds width x height x 3 / 2 bytes. 1, or 0 for odd or empty sizes.
int RgbToI420(const uint8_t* bgrBottomUp, int width, int height, uint8_t* out);

}  // namespace media
