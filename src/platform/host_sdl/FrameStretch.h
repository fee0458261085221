// One video frame's rows stretched across window rows by nearest pixels:
// each window pixel takes the frame pixel under its centre.
//
// The frame comes as the engine hands it over (RGB24: red, green, blue
// bytes); the window's rows are xRGB words. Which frame pixel each window
// column takes is worked out once for a place and kept while the place and
// the frame's width stay. Where the CPU has AVX2 and every eight window
// columns take their pixels from within sixteen frame pixels (any stretch
// down to half the size), a row is widened to xRGB once and its window
// pixels are picked eight at a time; otherwise pixel by pixel.
//
// Thread: the owner's (the host keeps one per video surface it draws).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class FrameStretch {
  public:
    // The window columns [x0, x1) of a frame frameWidth pixels wide stretched
    // over [dstX, dstX + dstWidth) (x0 >= dstX, x1 <= dstX + dstWidth).
    void plan(int frameWidth, int dstX, int dstWidth, int x0, int x1);
    // The number of window columns planned, and the byte offset in a frame
    // row of the pixel that column i (from x0) takes.
    int columns() const { return int(offsets_.size()); }
    uint32_t offsetOf(int i) const { return offsets_[size_t(i)]; }
    // Whether the planned rows are picked eight pixels at a time.
    bool vectorised() const { return !blocks_.empty(); }
    // One frame row (frameWidth RGB24 pixels) into the planned window
    // columns, out[0] being column x0; fill is or-ed into each word.
    void row(const uint8_t* frameRow, uint32_t* out, uint32_t fill);
    // One RGB24 pixel as an xRGB word (its top byte zero).
    static uint32_t xrgbOf(const uint8_t* rgb) {
        return (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
    }

  private:
    // Eight window columns: the first frame pixel they take, and each one's
    // distance from it (below sixteen).
    struct Block {
        uint32_t first;
        int32_t lane[8];
    };

    int frameWidth_ = -1, dstX_ = 0, dstWidth_ = 0, x0_ = 0, x1_ = 0;
    std::vector<uint32_t> offsets_;  // three bytes a frame pixel
    std::vector<Block> blocks_;
    std::vector<uint32_t> wide_;  // the row widened to xRGB, padded
};

}  // namespace host
