// A second connection to an X server for the smoke test: kept apart because
// Xlib's macros clash with C++ names.
#pragma once

#include <string>

#include "platform/gfx/Image.h"

namespace xscreen {

// Opens the display; false while the server is not up yet.
bool connect(const std::string& display);
void disconnect();
// The window's pixels as an opaque picture, or null.
gfx::ImagePtr grab(unsigned long window, int width, int height);

}  // namespace xscreen
