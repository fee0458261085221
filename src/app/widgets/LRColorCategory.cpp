#include "app/widgets/LRColorCategory.h"

namespace {

int pairAt(std::string_view text, size_t at) {
    if (text.size() < at + 2) return 255;
    int value = 0;
    for (size_t i = at; i < at + 2; ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return 255;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

int colorTextBlue(std::string_view text) {
    return pairAt(text, 0);
}
int colorTextGreen(std::string_view text) {
    return pairAt(text, 2);
}
int colorTextRed(std::string_view text) {
    return pairAt(text, 4);
}

gfx::Color LRColorCategory::getColorFromRGBString(std::string_view text) {
    int r = colorTextRed(text), g = colorTextGreen(text), b = colorTextBlue(text);
    if (r == 255 && g == 255 && b == 255) return {0, 0, 0, 1};
    return {r / 255.0, g / 255.0, b / 255.0, 1};
}
