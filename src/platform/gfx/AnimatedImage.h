// The frames of an animated picture with their display times: what the
// platform's image source gives for an animated GIF. Each frame is the whole
// logical screen as it looks while that frame is shown (earlier frames'
// pixels composed under it by their disposal modes), upright RGBA.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/Image.h"

namespace gfx {

struct ImageFrame {
    ImagePtr image;
    double duration = 0;  // seconds
};

// GIF delays are in hundredths; a shorter one (0 included) is raised to this.
inline constexpr double kMinimumFrameDelay = 0.01;
// Guards against hostile files: frames read at most, and pixels of all frames.
inline constexpr size_t kMaxGifFrames = 1000;
inline constexpr int64_t kMaxGifFramePixels = int64_t(64) << 20;

// Every frame of a GIF; empty (with a log line) for data that is no GIF or
// cannot be read. Frames past the guards are dropped with a log line.
std::vector<ImageFrame> decodeGifFrames(const std::vector<uint8_t>& bytes);

// The frames of any picture: a GIF's, or one frame (duration 0) for a still
// PNG or JPEG; empty for data that is no picture.
std::vector<ImageFrame> imageFramesFromData(const std::vector<uint8_t>& bytes);

}  // namespace gfx
