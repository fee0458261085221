// I420 -> RGB24 conversion of the engine's decoded frames: BT.601 studio
// range in 16.16 fixed point, rows written bottom-up. The tables are built
// once per process and read-only afterwards, so any thread may convert.
#pragma once

#include <cstddef>
#include <cstdint>

namespace services::media {

struct ColorTables {
    int32_t luma[256];
    int32_t vToRed[256];
    int32_t uToGreen[256];
    int32_t vToGreen[256];
    int32_t uToBlue[256];
    // Indexed by (sum >> 16) + 384 for sums from -384 to 639.
    uint8_t clamp[1024];

    // The one set of tables of the process (built on first use).
    static const ColorTables& shared();
};

// Bytes an I420 picture of that size needs; 0 for a non-positive size.
size_t i420Size(int width, int height);

// Ways to convert. `Tables` walks the tables and is the reference; the
// vector paths compute the same sums and give the same bytes.
enum class ConversionPath { Tables, Sse41, Avx2 };

// Whether this processor can run the path (`Tables` always).
bool conversionPathAvailable(ConversionPath path);
// The fastest available path, chosen once per process.
ConversionPath bestConversionPath();

// Converts one I420 picture (Y, then U, then V, tightly packed) into packed
// RGB24 with the picture's bottom row first. `out` holds width * height * 3
// bytes. Even sizes only: a last odd row or column is left black. With the
// shared tables the fastest path is taken; other tables are walked.
void convertI420ToRgb24BottomUp(const uint8_t* i420, int width, int height, uint8_t* out,
                                const ColorTables& tables = ColorTables::shared());

// The same conversion on the given path with the shared tables; a path the
// processor lacks falls back to `Tables`.
void convertI420ToRgb24BottomUpWith(ConversionPath path, const uint8_t* i420, int width, int height,
                                    uint8_t* out);

// The same conversion from separate planes, rows stride bytes apart (a
// decoder's own planes), on the fastest path with the shared tables.
void convertI420PlanesToRgb24BottomUp(const uint8_t* const plane[3], const int stride[3], int width,
                                      int height, uint8_t* out);

}  // namespace services::media
