// The size a picture declares, read from its header alone (no pixel is
// decoded): a PNG's IHDR, a JPEG's frame marker, a GIF's logical screen and
// every image descriptor. The decoders look here first and refuse a picture
// whose size is out of bounds before any memory is given to its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace gfx {

enum class PictureFormat { Png, Jpeg, Gif };

struct PictureHeader {
    PictureFormat format = PictureFormat::Png;
    int64_t width = 0;
    int64_t height = 0;
    // GIF: the image descriptors found, the largest side any of them
    // declares and the sum of their pixels (what the decoder allocates for
    // their indices). A PNG or JPEG is one frame of its own size.
    int64_t frames = 1;
    int64_t largestFrameSide = 0;
    int64_t framePixels = 0;
};

// Nullopt for data that is none of the three formats or whose header is cut
// short or malformed.
std::optional<PictureHeader> readPictureHeader(const uint8_t* data, size_t size);

}  // namespace gfx
