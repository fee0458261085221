#include "media/engine/codecs/PcmInterleave.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace media {

void InterleaveStereoS16(const float* left, const float* right, int samples, uint8_t* out) {
    int s = 0;
#if defined(__SSE2__)
    // The conversion rounds by the current mode (nearest, ties to even), as
    // rintf does; the limits are applied on the floats first, so the 32-bit
    // conversion never overflows.
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    auto convert = [&](const float* p) {
        const __m128 v = _mm_mul_ps(_mm_loadu_ps(p), scale);
        return _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(v, high), low));
    };
    for (; s + 8 <= samples; s += 8) {
        const __m128i l = _mm_packs_epi32(convert(left + s), convert(left + s + 4));
        const __m128i r = _mm_packs_epi32(convert(right + s), convert(right + s + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(s) * 4), _mm_unpacklo_epi16(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(s) * 4 + 16),
                         _mm_unpackhi_epi16(l, r));
    }
#endif
    for (; s < samples; ++s) {
        const int16_t pair[2] = {FloatToS16(left[s]), FloatToS16(right[s])};
        std::memcpy(out + size_t(s) * 4, pair, sizeof pair);
    }
}

}  // namespace media
