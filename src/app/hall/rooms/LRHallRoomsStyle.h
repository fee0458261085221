// The colours the room pages share, and their text lookup.
#pragma once

#include <string>

#include "platform/foundation/StringsTable.h"
#include "platform/gfx/Color.h"

namespace hallrooms {

// A colour of red, green and blue out of 255.
inline gfx::Color rgb(int r, int g, int b) {
    return gfx::Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1);
}
// The lists' background.
inline gfx::Color listBackground() {
    return rgb(248, 244, 236);
}
inline std::string text(const char* key, const char* defaultText) {
    return platform::localizedString(key, defaultText);
}

}  // namespace hallrooms
