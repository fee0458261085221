// Colours from the colour texts of messages ("BBGGRR" hexadecimal).
#pragma once

#include <string_view>

#include "platform/gfx/Color.h"

class LRColorCategory {
  public:
    // All three components 255 (white, or a text too short) gives black.
    static gfx::Color getColorFromRGBString(std::string_view text);
};

// The components of a "BBGGRR" text, 255 when the text does not hold the pair
// (or the pair is not hexadecimal).
int colorTextRed(std::string_view text);
int colorTextGreen(std::string_view text);
int colorTextBlue(std::string_view text);
