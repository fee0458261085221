// Vector kernels of the I420 -> RGB24 conversion. They compute the colour
// tables' sums directly: each table entry is c * (s - k) with an integer c,
// so a pixel's 16.16 sum is 76309 * Y + C(U, V). Splitting both parts into
// their upper and lower 16 bits gives the same shifted value as the tables
// (the carry of the lower halves is added back), and the saturating packs
// clamp to 0..255 exactly as the clamp table does. The results are bit for
// bit those of the table walk.
//
// Thread: any (no state).
#pragma once

#include <cstddef>
#include <cstdint>

namespace services::media::simd {

// One block row: luma rows y0 and y1 share the chroma rows u and v; o0 and o1
// are the output rows they go to. Converts whole steps of chroma samples
// (8 for SSE4.1, 16 then 8 for AVX2) up to `chroma` and returns how many
// chroma samples it did; the caller converts the rest.
size_t blockRowSse41(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                     uint8_t* o0, uint8_t* o1, size_t chroma);
size_t blockRowAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
                    uint8_t* o0, uint8_t* o1, size_t chroma);

// What the processor running us offers.
bool hasSse41();
bool hasAvx2();

}  // namespace services::media::simd
