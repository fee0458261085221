// The gallery's shell page: a base screen inside the application's navigation
// controller (title, detail line, bar buttons), with each of its overlays, a
// popover and the room password alert, rendered headless.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/Image.h"

namespace gallery {

// The shell screens by name.
const std::vector<std::string>& shellScreens();
// Null for an unknown name.
gfx::ImagePtr renderShell(const std::string& screen);

}  // namespace gallery
