/*
 * Turns I420 pictures into RGB24, one 2x2 block of pixels per pair of chroma samples. The public
 * conversions end in convert(), which walks the block rows, lets a vector kernel take the front of
 * a row and finishes the row with blockRowTables(). The kernel is picked by what the processor
 * supports and is used only with the shared tables, since it never reads a table. Those tables are
 * the one large state kept here, and they don't change once built.
 */
#include "services/media/ColorTables.h"

#include <cstring>

#include "services/media/ColorConvertSimd.h"

namespace services::media {

namespace {

ColorTables build() {
    ColorTables t{};
    for (int s = 0; s < 256; ++s) {
        // A shade s adds c * (s - offset) in 16.16, so the parts can be summed before a single
        // shift. Y = 16 gives 0; Y = 235 gives 76309 * 219 = 16711671, which shifts down to 254
        // because the fraction is cut, not rounded.
        t.luma[s] = 76309 * (s - 16);
        t.vToRed[s] = 104597 * (s - 128);
        t.uToGreen[s] = 25675 * (s - 128);
        t.vToGreen[s] = 53279 * (s - 128);
        t.uToBlue[s] = 132201 * (s - 128);
    }
    // Blue reaches furthest: Y = U = 0 comes to -277 after the shift and Y = U = 255 to 534. Entry
    // 0 stands for -384, so a reader must move the pointer on by 384 first.
    for (int i = -384; i < 640; ++i)
        t.clamp[i + 384] = static_cast<uint8_t>(i < 0 ? 0 : i > 255 ? 255 : i);
    return t;
}

}  // namespace

const ColorTables& ColorTables::shared() {
    static const ColorTables tables = build();
    return tables;
}

size_t i420Size(int width, int height) {
    // Checked before the casts, as a negative int would turn into a huge size_t. Chroma sides
    // round down: 5 x 3 needs 15 + 2 * (2 * 1) = 19 bytes.
    if (width <= 0 || height <= 0) return 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    return w * h + 2 * ((w / 2) * (h / 2));
}

namespace {

// Blocks bx from `from` to `to` of one block row, by the tables.
void blockRowTables(const ColorTables& t, const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
                    const uint8_t* v, uint8_t* o0, uint8_t* o1, size_t from, size_t to) {
    // The sums stay within -384..639 << 16, so the shifted index is in range.
    const uint8_t* clamp = t.clamp + 384;
    // A chroma sample covers two pixels of three bytes, so after 16 samples done by a kernel the
    // output goes on at byte 96.
    o0 += from * 6;
    o1 += from * 6;
    for (size_t bx = from; bx < to; ++bx) {
        const int32_t r = t.vToRed[v[bx]];
        const int32_t g = t.vToGreen[v[bx]] + t.uToGreen[u[bx]];
        const int32_t b = t.uToBlue[u[bx]];
        const size_t x = bx * 2;
        int32_t l = t.luma[y0[x]];
        // The shift rounds towards minus infinity, so a sum of -1 gives index -1, a valid entry
        // before the moved pointer that holds 0.
        o0[0] = clamp[(l + r) >> 16];
        o0[1] = clamp[(l - g) >> 16];
        o0[2] = clamp[(l + b) >> 16];
        l = t.luma[y0[x + 1]];
        o0[3] = clamp[(l + r) >> 16];
        o0[4] = clamp[(l - g) >> 16];
        o0[5] = clamp[(l + b) >> 16];
        l = t.luma[y1[x]];
        o1[0] = clamp[(l + r) >> 16];
        o1[1] = clamp[(l - g) >> 16];
        o1[2] = clamp[(l + b) >> 16];
        l = t.luma[y1[x + 1]];
        o1[3] = clamp[(l + r) >> 16];
        o1[4] = clamp[(l - g) >> 16];
        o1[5] = clamp[(l + b) >> 16];
        o0 += 6;
        o1 += 6;
    }
}

using VectorRow = size_t (*)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                             uint8_t*, uint8_t*, size_t);

// One pass over the 2x2 blocks; the vector kernel (if any) takes the front
// of each block row and the tables the rest.
void convert(const uint8_t* const plane[3], const int stride[3], int width, int height,
             uint8_t* out, const ColorTables& t, VectorRow vector) {
    if (width <= 0 || height <= 0) return;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t cw = w / 2, ch = h / 2;
    const size_t outStride = w * 3;
    // The blocks leave an odd last row or column unwritten, so the whole output is cleared first.
    if ((w & 1) || (h & 1)) std::memset(out, 0, outStride * h);
    const size_t ys = static_cast<size_t>(stride[0]), us = static_cast<size_t>(stride[1]),
                 vs = static_cast<size_t>(stride[2]);
    for (size_t by = 0; by < ch; ++by) {
        const size_t y = by * 2;
        const uint8_t* y0 = plane[0] + y * ys;
        const uint8_t* y1 = y0 + ys;
        const uint8_t* u = plane[1] + by * us;
        const uint8_t* v = plane[2] + by * vs;
        // With h = 4 the first block row goes to output rows 3 and 2, the second to 1 and 0.
        uint8_t* o0 = out + (h - 1 - y) * outStride;
        uint8_t* o1 = out + (h - 2 - y) * outStride;
        // With 20 chroma samples the AVX2 kernel does 16 and the tables do numbers 16 to 19.
        const size_t done = vector ? vector(y0, y1, u, v, o0, o1, cw) : 0;
        blockRowTables(t, y0, y1, u, v, o0, o1, done, cw);
    }
}

// The planes of a tightly packed picture.
void convertPacked(const uint8_t* i420, int width, int height, uint8_t* out, const ColorTables& t,
                   VectorRow vector) {
    if (width <= 0 || height <= 0) return;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t cw = w / 2, ch = h / 2;
    const uint8_t* plane[3] = {i420, i420 + w * h, i420 + w * h + cw * ch};
    const int stride[3] = {width, width / 2, width / 2};
    convert(plane, stride, width, height, out, t, vector);
}

VectorRow kernelOf(ConversionPath path) {
    switch (path) {
        case ConversionPath::Sse41:
            return simd::blockRowSse41;
        case ConversionPath::Avx2:
            return simd::blockRowAvx2;
        case ConversionPath::Tables:
            break;
    }
    return nullptr;
}

}  // namespace

bool conversionPathAvailable(ConversionPath path) {
    switch (path) {
        case ConversionPath::Tables:
            return true;
        case ConversionPath::Sse41:
            return simd::hasSse41();
        case ConversionPath::Avx2:
            return simd::hasAvx2();
    }
    return false;
}

ConversionPath bestConversionPath() {
    static const ConversionPath best =
        conversionPathAvailable(ConversionPath::Avx2)    ? ConversionPath::Avx2
        : conversionPathAvailable(ConversionPath::Sse41) ? ConversionPath::Sse41
                                                         : ConversionPath::Tables;
    return best;
}

void convertI420ToRgb24BottomUp(const uint8_t* i420, int width, int height, uint8_t* out,
                                const ColorTables& t) {
    // The vector paths compute the shared tables' formulas; other tables
    // can only be walked.
    const bool shared = &t == &ColorTables::shared();
    convertPacked(i420, width, height, out, t, shared ? kernelOf(bestConversionPath()) : nullptr);
}

void convertI420ToRgb24BottomUpWith(ConversionPath path, const uint8_t* i420, int width, int height,
                                    uint8_t* out) {
    // A kernel run on a processor without its instructions would end the process.
    if (!conversionPathAvailable(path)) path = ConversionPath::Tables;
    convertPacked(i420, width, height, out, ColorTables::shared(), kernelOf(path));
}

void convertI420PlanesToRgb24BottomUp(const uint8_t* const plane[3], const int stride[3], int width,
                                      int height, uint8_t* out) {
    convert(plane, stride, width, height, out, ColorTables::shared(),
            kernelOf(bestConversionPath()));
}

}  // namespace services::media
