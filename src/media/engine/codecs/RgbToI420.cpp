/*
 * Makes two passes over the picture, one for Y at every pixel and one that averages each 2 x 2
 * block into a U and a V sample; refused arguments leave the output untouched.
 */
#include "media/engine/codecs/RgbToI420.h"

namespace media {

int RgbToI420(const uint8_t* in, int width, int height, uint8_t* out) {
    if (in == nullptr || out == nullptr || width <= 0 || height <= 0 || (width & 1) || (height & 1))
        return 0;
    const int stride = width * 3;
    uint8_t* yPlane = out;
    uint8_t* uPlane = out + width * height;
    uint8_t* vPlane = uPlane + (width / 2) * (height / 2);
    // The last stored row is the top one, so y = 0 starts at (height - 1) * stride.
    auto row = [&](int y) { return in + (height - 1 - y) * stride; };  // top-down row y
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = row(y);
        for (int x = 0; x < width; ++x, p += 3)
            yPlane[y * width + x] = uint8_t(((66 * p[2] + 129 * p[1] + 25 * p[0]) >> 8) + 16);
    }
    for (int y = 0; y < height; y += 2) {
        const uint8_t* a = row(y);
        const uint8_t* b = row(y + 1);
        for (int x = 0; x < width; x += 2) {
            const int o = x * 3;
            const int b4 = a[o] + a[o + 3] + b[o] + b[o + 3];
            const int g4 = a[o + 1] + a[o + 4] + b[o + 1] + b[o + 4];
            const int r4 = a[o + 2] + a[o + 5] + b[o + 2] + b[o + 5];
            const int i = (y / 2) * (width / 2) + x / 2;
            // Shifting by 10 divides by 4 for the four summed pixels and by 256 for the
            // coefficients' scale: pure blue gives 114240 >> 10 = 111, so U = 239.
            uPlane[i] = uint8_t(((112 * b4 - 74 * g4 - 38 * r4) >> 10) + 128);
            vPlane[i] = uint8_t(((112 * r4 - 94 * g4 - 18 * b4) >> 10) + 128);
        }
    }
    return 1;
}

}  // namespace media
