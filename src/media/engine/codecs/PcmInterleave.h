// The decoder's float samples to interleaved 16-bit PCM: each sample scaled
// by 32768, rounded to nearest (ties to even) and limited to 16 bits. The
// stereo form works eight sample pairs at a time and writes to any address.
#pragma once

#include <cstdint>

namespace media {

inline int16_t FloatToS16(float x) {
    float v = __builtin_rintf(x * 32768.0f);
    v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
    return int16_t(v);
}

// out receives samples x 2 values (4 x samples bytes), left first.
void InterleaveStereoS16(const float* left, const float* right, int samples, uint8_t* out);

}  // namespace media
