// Colours from the colour texts of messages ("BBGGRR" hexadecimal).
#pragma once

#include <string_view>

#include "platform/gfx/Color.h"

class LRColorCategory {
  public:
    // All three components 255 (white, or a text too short) gives black.
    static gfx::Color getColorFromRGBString(std::string_view text);
};
