/*
 * Copies a shared-memory frame into a new image that owns its pixels, so the frame's memory is not
 * needed afterwards. The layout and sizes are checked before any pixel is read.
 */
#include "platform/web/FrameCopy.h"

#include <cairo.h>

#include <cstring>

#include "platform/foundation/Log.h"

namespace platform::web {

gfx::ImagePtr copyFrame(const uint8_t* pixels, size_t length, int width, int height, int stride,
                        uint32_t format) {
    const bool opaque = format == static_cast<uint32_t>(ShmFormat::XRGB8888);
    if (!opaque && format != static_cast<uint32_t>(ShmFormat::ARGB8888)) {
        RC_LOGW("copyFrame: pixel layout %u is not handled", format);
        return nullptr;
    }
    // A stride of at least width * 4 is also positive, so the casts keep its value, and the 64-bit
    // product cannot overflow. 100x50 with stride 400 needs 20000 bytes.
    if (pixels == nullptr || width <= 0 || height <= 0 || width > gfx::Image::kMaxSide ||
        height > gfx::Image::kMaxSide || stride < width * 4 ||
        static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) > length) {
        RC_LOGW("copyFrame: a %dx%d frame (stride %d) does not fit %zu bytes", width, height,
                stride, length);
        return nullptr;
    }
    auto image = gfx::Image::create(width, height);
    cairo_surface_t* surface = image->surface();
    // Cairo wants a flush before its pixels are touched directly and mark_dirty after.
    cairo_surface_flush(surface);
    uint8_t* out = cairo_image_surface_get_data(surface);
    const int outStride = cairo_image_surface_get_stride(surface);
    const size_t row = static_cast<size_t>(width) * 4;
    // Cairo's ARGB32 is the same premultiplied, blue-first layout.
    for (int y = 0; y < height; ++y) {
        uint8_t* dst = out + static_cast<size_t>(y) * outStride;
        std::memcpy(dst, pixels + static_cast<size_t>(y) * stride, row);
        if (opaque) {
            // Cairo's rows are 4-byte aligned: set the alpha byte a pixel at a time.
            auto* px = reinterpret_cast<uint32_t*>(dst);
            // The unused byte may hold anything: 0x00123456 becomes 0xff123456, fully opaque.
            for (int x = 0; x < width; ++x) px[x] |= 0xff000000u;
        }
    }
    cairo_surface_mark_dirty(surface);
    return image;
}

}  // namespace platform::web
