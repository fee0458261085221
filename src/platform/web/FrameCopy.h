// The engine's rendered frames: a frame exported in shared memory becomes a
// picture the view tree draws. Any thread (pure copies).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gfx/Image.h"

namespace platform::web {

// The shared-memory pixel layouts the engine's compositor hands over (their
// wire values): 32-bit pixels, blue first in memory, alpha premultiplied or
// none.
enum class ShmFormat : uint32_t { ARGB8888 = 0, XRGB8888 = 1 };

// A picture of the frame, or null when the layout is not one of the above or
// the sizes do not fit the bytes (stride * height > length, stride < width * 4).
gfx::ImagePtr copyFrame(const uint8_t* pixels, size_t length, int width, int height, int stride,
                        uint32_t format);

}  // namespace platform::web
