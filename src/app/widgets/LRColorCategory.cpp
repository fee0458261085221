/*
 * Turns a message's colour text into an opaque colour by dividing each component by 255.0, so that
 * 51 becomes 0.2.
 */
#include "app/widgets/LRColorCategory.h"

#include "model/text/StringCategory.h"

namespace {
constexpr int kFullComponent = 255;
}  // namespace

gfx::Color LRColorCategory::getColorFromRGBString(std::string_view text) {
    const int r = model::getRGBr(text), g = model::getRGBg(text), b = model::getRGBb(text);
    if (r == kFullComponent && g == kFullComponent && b == kFullComponent) return {0, 0, 0, 1};
    return {r / 255.0, g / 255.0, b / 255.0, 1};
}
