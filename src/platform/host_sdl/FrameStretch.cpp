#include "platform/host_sdl/FrameStretch.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define RC_STRETCH_AVX2 1
#endif

namespace host {

namespace {

constexpr int kLanes = 8;
constexpr int kReach = 16;  // the frame pixels two loads cover from a block's first

#if RC_STRETCH_AVX2
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The frame row into xRGB words, four pixels a shuffle; the last ones one
// by one, as a sixteen-byte load there would pass the row's end.
__attribute__((target("avx2"))) void widen(const uint8_t* from, int width, uint32_t* to) {
    const __m128i order =
        _mm_setr_epi8(2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128);
    int i = 0;
    for (; i + 6 <= width; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + size_t(i) * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_shuffle_epi8(v, order));
    }
    for (; i < width; ++i) to[i] = FrameStretch::xrgbOf(from + size_t(i) * 3);
}

// Each block's eight pixels from the sixteen at its first: both halves
// permuted by the lane (whose low three bits pick within a half), the
// upper half's taken where the lane is eight or more.
template <typename Block>
__attribute__((target("avx2"))) void pick(const uint32_t* wide, const Block* blocks, size_t count,
                                          uint32_t* out, uint32_t fill) {
    const __m256i words = _mm256_set1_epi32(int(fill));
    const __m256i seven = _mm256_set1_epi32(7);
    for (size_t b = 0; b < count; ++b) {
        const uint32_t* p = wide + blocks[b].first;
        const __m256i lane = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks[b].lane));
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + kLanes));
        const __m256i v = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, lane),
                                             _mm256_permutevar8x32_epi32(high, lane),
                                             _mm256_cmpgt_epi32(lane, seven));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + b * kLanes),
                            _mm256_or_si256(v, words));
    }
}
#endif

}  // namespace

void FrameStretch::plan(int frameWidth, int dstX, int dstWidth, int x0, int x1) {
    if (frameWidth == frameWidth_ && dstX == dstX_ && dstWidth == dstWidth_ && x0 == x0_ &&
        x1 == x1_)
        return;
    frameWidth_ = frameWidth, dstX_ = dstX, dstWidth_ = dstWidth, x0_ = x0, x1_ = x1;
    const int n = x1 > x0 && frameWidth > 0 && dstWidth > 0 ? x1 - x0 : 0;
    offsets_.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int64_t sx =
            (int64_t(2 * (x0 + i - dstX) + 1) * frameWidth) / (int64_t(2) * dstWidth);
        offsets_[size_t(i)] = uint32_t(sx) * 3;
    }
    blocks_.clear();
#if RC_STRETCH_AVX2
    if (!hasAvx2() || n < kLanes) return;
    blocks_.resize(size_t(n / kLanes));
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const uint32_t first = offsets_[b * kLanes] / 3;
        blocks_[b].first = first;
        for (int k = 0; k < kLanes; ++k) {
            const uint32_t d = offsets_[b * kLanes + size_t(k)] / 3 - first;
            if (d >= uint32_t(kReach)) {
                // Shrunk to under half: eight columns reach too far.
                blocks_.clear();
                return;
            }
            blocks_[b].lane[k] = int32_t(d);
        }
    }
    // The blocks' loads may reach kReach pixels past the row's last.
    wide_.assign(size_t(frameWidth) + kReach, 0);
#endif
}

void FrameStretch::row(const uint8_t* frameRow, uint32_t* out, uint32_t fill) {
    const int n = columns();
#if RC_STRETCH_AVX2
    if (!blocks_.empty()) {
        widen(frameRow, frameWidth_, wide_.data());
        pick(wide_.data(), blocks_.data(), blocks_.size(), out, fill);
        for (int i = int(blocks_.size()) * kLanes; i < n; ++i)
            out[i] = wide_[offsets_[size_t(i)] / 3] | fill;
        return;
    }
#endif
    // Four bytes read at each pixel, byte-swapped, on little-endian machines;
    // the row's last pixel (whose read would pass the row) byte by byte.
    const uint32_t last = uint32_t(frameWidth_ - 1) * 3;
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i < n && offsets_[size_t(i)] != last; ++i) {
            uint32_t v;
            std::memcpy(&v, frameRow + offsets_[size_t(i)], sizeof v);
            out[i] = (__builtin_bswap32(v) >> 8) | fill;
        }
    }
    for (; i < n; ++i) out[i] = fill | xrgbOf(frameRow + offsets_[size_t(i)]);
}

}  // namespace host
