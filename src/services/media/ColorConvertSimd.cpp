#include "services/media/ColorConvertSimd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace services::media::simd {

#if defined(__x86_64__) || defined(__i386__)

namespace {

// 76309 = 65536 + 10773: the luma sum is 65536 * (Y + hi) + lo with hi, lo
// the two halves of 10773 * Y.
constexpr int16_t kLumaLow = 10773;
// The chroma terms with the luma offset 76309 * 16 folded in.
constexpr int32_t kLumaOffset = 76309 * 16;
constexpr int32_t kRedBias = -104597 * 128 - kLumaOffset;
constexpr int32_t kGreenBias = (25675 + 53279) * 128 - kLumaOffset;
constexpr int32_t kBlueBias = -132201 * 128 - kLumaOffset;

// Byte k of RGB24 chunk `chunk` (16 bytes) of 16 pixels takes channel
// `channel` of pixel (16 * chunk + k) / 3 when that is its channel.
struct InterleaveMasks {
    alignas(16) uint8_t m[3][3][16];  // [chunk][channel][byte]
    constexpr InterleaveMasks() : m{} {
        for (int chunk = 0; chunk < 3; ++chunk)
            for (int ch = 0; ch < 3; ++ch)
                for (int k = 0; k < 16; ++k) {
                    const int j = chunk * 16 + k;
                    m[chunk][ch][k] = j % 3 == ch ? uint8_t(j / 3) : uint8_t(0x80);
                }
    }
};
constexpr InterleaveMasks kMasks;

// A channel's sum is 76309 * Y + C with C a chroma term (bias included).
// With 10773 * Y = 65536 * hi + lo and C = 65536 * h + l (lo, l in
// 0..65535) its value shifted by 16 is Y + hi + h, plus 1 when lo + l
// carries out of 16 bits, i.e. when lo > ~l unsigned.
//
// The chroma part of one channel for 8 pixels: upper half (h) and the biased
// complement of the lower half (n), so that a pixel's lower half lo carries
// exactly when (lo ^ 0x8000) > n as signed 16-bit values.
struct ChromaTerm16 {
    __m128i h, n;
};

__attribute__((target("sse4.1"))) inline ChromaTerm16 split4x2(__m128i a, __m128i b) {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    ChromaTerm16 t;
    t.h = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
    t.n = _mm_xor_si128(_mm_packus_epi32(_mm_and_si128(a, low), _mm_and_si128(b, low)),
                        _mm_set1_epi16(0x7FFF));
    return t;
}

__attribute__((target("sse4.1"))) inline __m128i channel(__m128i base, __m128i loBiased, __m128i h,
                                                         __m128i n) {
    return _mm_sub_epi16(_mm_add_epi16(base, h), _mm_cmpgt_epi16(loBiased, n));
}

__attribute__((target("sse4.1"))) inline void store48(uint8_t* o, __m128i r, __m128i g, __m128i b) {
#pragma GCC unroll 3
    for (int chunk = 0; chunk < 3; ++chunk) {
        const auto* m = kMasks.m[chunk];
        const __m128i x = _mm_or_si128(
            _mm_or_si128(
                _mm_shuffle_epi8(r, _mm_load_si128(reinterpret_cast<const __m128i*>(m[0]))),
                _mm_shuffle_epi8(g, _mm_load_si128(reinterpret_cast<const __m128i*>(m[1])))),
            _mm_shuffle_epi8(b, _mm_load_si128(reinterpret_cast<const __m128i*>(m[2]))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + chunk * 16), x);
    }
}

// 16 pixels of one luma row with the chroma terms of its 16 pixels (two
// halves of 8).
__attribute__((target("sse4.1"))) inline void row16Sse41(const uint8_t* y, uint8_t* o,
                                                         const ChromaTerm16 (&c)[3][2]) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    const __m128i mul = _mm_set1_epi16(kLumaLow);
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
    __m128i out[3][2];
#pragma GCC unroll 3
    for (int half = 0; half < 2; ++half) {
        const __m128i y16 =
            half == 0 ? _mm_cvtepu8_epi16(bytes) : _mm_unpackhi_epi8(bytes, _mm_setzero_si128());
        const __m128i base = _mm_add_epi16(y16, _mm_mulhi_epu16(y16, mul));
        const __m128i lo = _mm_xor_si128(_mm_mullo_epi16(y16, mul), bias);
#pragma GCC unroll 3
        for (int ch = 0; ch < 3; ++ch)
            out[ch][half] = channel(base, lo, c[ch][half].h, c[ch][half].n);
    }
    store48(o, _mm_packus_epi16(out[0][0], out[0][1]), _mm_packus_epi16(out[1][0], out[1][1]),
            _mm_packus_epi16(out[2][0], out[2][1]));
}

// The chroma terms of 8 chroma samples, each repeated for its two pixels.
__attribute__((target("sse4.1"))) inline void chroma8Sse41(const uint8_t* u, const uint8_t* v,
                                                           ChromaTerm16 (&c)[3][2]) {
    const __m128i u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u));
    const __m128i v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v));
    __m128i terms[3][2];
#pragma GCC unroll 3
    for (int q = 0; q < 2; ++q) {
        const __m128i u32 = _mm_cvtepu8_epi32(q == 0 ? u8 : _mm_srli_si128(u8, 4));
        const __m128i v32 = _mm_cvtepu8_epi32(q == 0 ? v8 : _mm_srli_si128(v8, 4));
        terms[0][q] =
            _mm_add_epi32(_mm_mullo_epi32(v32, _mm_set1_epi32(104597)), _mm_set1_epi32(kRedBias));
        terms[1][q] = _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(u32, _mm_set1_epi32(-25675)),
                                                  _mm_mullo_epi32(v32, _mm_set1_epi32(-53279))),
                                    _mm_set1_epi32(kGreenBias));
        terms[2][q] =
            _mm_add_epi32(_mm_mullo_epi32(u32, _mm_set1_epi32(132201)), _mm_set1_epi32(kBlueBias));
    }
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch) {
        const ChromaTerm16 t = split4x2(terms[ch][0], terms[ch][1]);
        c[ch][0] = {_mm_unpacklo_epi16(t.h, t.h), _mm_unpacklo_epi16(t.n, t.n)};
        c[ch][1] = {_mm_unpackhi_epi16(t.h, t.h), _mm_unpackhi_epi16(t.n, t.n)};
    }
}

// ---- AVX2: 32 pixels per step ----

struct ChromaTerm32 {
    __m256i h, n;
};

__attribute__((target("avx2"))) inline __m256i channel(__m256i base, __m256i loBiased, __m256i h,
                                                       __m256i n) {
    return _mm256_sub_epi16(_mm256_add_epi16(base, h), _mm256_cmpgt_epi16(loBiased, n));
}

// The AVX2 steps keep 32 pixels as two sets of 16-bit lanes, pixels 0-7,
// 16-23 (set 0) and 8-15, 24-31 (set 1): that is how in-lane unpacks of
// the bytes split them, and the in-lane pack of set 0 with set 1 gives the
// pixels back in order.
__attribute__((target("avx2"))) inline void chroma16Avx2(const uint8_t* u, const uint8_t* v,
                                                         ChromaTerm32 (&c)[3][2]) {
    const __m256i zero = _mm256_setzero_si256();
    // Samples 0-7 | 8-15 as 16 bits, then 0-3 | 8-11 and 4-7 | 12-15 as 32.
    const __m256i u16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u)));
    const __m256i v16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
    __m256i terms[3][2];
#pragma GCC unroll 3
    for (int q = 0; q < 2; ++q) {
        const __m256i u32 =
            q == 0 ? _mm256_unpacklo_epi16(u16, zero) : _mm256_unpackhi_epi16(u16, zero);
        const __m256i v32 =
            q == 0 ? _mm256_unpacklo_epi16(v16, zero) : _mm256_unpackhi_epi16(v16, zero);
        terms[0][q] = _mm256_add_epi32(_mm256_mullo_epi32(v32, _mm256_set1_epi32(104597)),
                                       _mm256_set1_epi32(kRedBias));
        terms[1][q] =
            _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(u32, _mm256_set1_epi32(-25675)),
                                              _mm256_mullo_epi32(v32, _mm256_set1_epi32(-53279))),
                             _mm256_set1_epi32(kGreenBias));
        terms[2][q] = _mm256_add_epi32(_mm256_mullo_epi32(u32, _mm256_set1_epi32(132201)),
                                       _mm256_set1_epi32(kBlueBias));
    }
    const __m256i low = _mm256_set1_epi32(0xFFFF);
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch) {
        // Samples 0-7 | 8-15 in order; doubled, the low unpack covers
        // pixels 0-7 | 16-23 and the high one 8-15 | 24-31.
        const __m256i h = _mm256_packs_epi32(_mm256_srai_epi32(terms[ch][0], 16),
                                             _mm256_srai_epi32(terms[ch][1], 16));
        const __m256i n = _mm256_xor_si256(_mm256_packus_epi32(_mm256_and_si256(terms[ch][0], low),
                                                               _mm256_and_si256(terms[ch][1], low)),
                                           _mm256_set1_epi16(0x7FFF));
        c[ch][0] = {_mm256_unpacklo_epi16(h, h), _mm256_unpacklo_epi16(n, n)};
        c[ch][1] = {_mm256_unpackhi_epi16(h, h), _mm256_unpackhi_epi16(n, n)};
    }
}

__attribute__((target("avx2"))) inline void row32Avx2(const uint8_t* y, uint8_t* o,
                                                      const ChromaTerm32 (&c)[3][2]) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
    const __m256i mul = _mm256_set1_epi16(kLumaLow);
    const __m256i bias = _mm256_set1_epi16(int16_t(0x8000));
    const __m256i zero = _mm256_setzero_si256();
    __m256i out[3][2];
#pragma GCC unroll 3
    for (int set = 0; set < 2; ++set) {
        const __m256i y16 =
            set == 0 ? _mm256_unpacklo_epi8(bytes, zero) : _mm256_unpackhi_epi8(bytes, zero);
        const __m256i base = _mm256_add_epi16(y16, _mm256_mulhi_epu16(y16, mul));
        const __m256i lo = _mm256_xor_si256(_mm256_mullo_epi16(y16, mul), bias);
#pragma GCC unroll 3
        for (int ch = 0; ch < 3; ++ch) out[ch][set] = channel(base, lo, c[ch][set].h, c[ch][set].n);
    }
    // Pixels 0-15 | 16-31 per channel.
    __m256i px[3];
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch) px[ch] = _mm256_packus_epi16(out[ch][0], out[ch][1]);
#pragma GCC unroll 3
    for (int chunk = 0; chunk < 3; ++chunk) {
        const auto* m = kMasks.m[chunk];
        const __m256i mr =
            _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m[0])));
        const __m256i mg =
            _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m[1])));
        const __m256i mb =
            _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m[2])));
        const __m256i x = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(px[0], mr), _mm256_shuffle_epi8(px[1], mg)),
            _mm256_shuffle_epi8(px[2], mb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + chunk * 16), _mm256_castsi256_si128(x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 48 + chunk * 16),
                         _mm256_extracti128_si256(x, 1));
    }
}

}  // namespace

__attribute__((target("sse4.1"))) size_t blockRowSse41(const uint8_t* y0, const uint8_t* y1,
                                                       const uint8_t* u, const uint8_t* v,
                                                       uint8_t* o0, uint8_t* o1, size_t chroma) {
    size_t bx = 0;
    ChromaTerm16 c[3][2];
    for (; bx + 8 <= chroma; bx += 8) {
        chroma8Sse41(u + bx, v + bx, c);
        row16Sse41(y0 + 2 * bx, o0 + 6 * bx, c);
        row16Sse41(y1 + 2 * bx, o1 + 6 * bx, c);
    }
    return bx;
}

__attribute__((target("avx2"))) size_t blockRowAvx2(const uint8_t* y0, const uint8_t* y1,
                                                    const uint8_t* u, const uint8_t* v, uint8_t* o0,
                                                    uint8_t* o1, size_t chroma) {
    size_t bx = 0;
    ChromaTerm32 c[3][2];
    for (; bx + 16 <= chroma; bx += 16) {
        chroma16Avx2(u + bx, v + bx, c);
        row32Avx2(y0 + 2 * bx, o0 + 6 * bx, c);
        row32Avx2(y1 + 2 * bx, o1 + 6 * bx, c);
    }
    return bx + blockRowSse41(y0 + 2 * bx, y1 + 2 * bx, u + bx, v + bx, o0 + 6 * bx, o1 + 6 * bx,
                              chroma - bx);
}

bool hasSse41() {
    return __builtin_cpu_supports("sse4.1");
}
bool hasAvx2() {
    return __builtin_cpu_supports("avx2");
}

#else

size_t blockRowSse41(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*,
                     uint8_t*, size_t) {
    return 0;
}
size_t blockRowAvx2(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, uint8_t*,
                    uint8_t*, size_t) {
    return 0;
}
bool hasSse41() {
    return false;
}
bool hasAvx2() {
    return false;
}

#endif

}  // namespace services::media::simd
