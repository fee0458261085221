// The application's font sizes.
#pragma once

#include "platform/gfx/Font.h"

// Names the app's four text sizes, 16, 14, 12 and 10, each in a regular and a bold system font.
// Each call asks gfx::Font again; nothing is kept here.
class LRFontCategory {
  public:
    static gfx::Font maxFont() { return gfx::Font::systemFont(16); }
    static gfx::Font middleFont() { return gfx::Font::systemFont(14); }
    static gfx::Font minFont() { return gfx::Font::systemFont(12); }
    static gfx::Font minMinFont() { return gfx::Font::systemFont(10); }
    static gfx::Font maxBoldFont() { return gfx::Font::boldSystemFont(16); }
    static gfx::Font middleBoldFont() { return gfx::Font::boldSystemFont(14); }
    static gfx::Font minBoldFont() { return gfx::Font::boldSystemFont(12); }
    static gfx::Font minMinBoldFont() { return gfx::Font::boldSystemFont(10); }
};
