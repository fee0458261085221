/*
 * Measures a share text in halves and wholes and turns that count into what is left of the limit.
 */
#include "app/hall/side/LRShareWordCount.h"

#include "platform/foundation/TextCodec.h"

namespace sidepages {

namespace {
constexpr char16_t kLastAscii = 127;
bool isBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}
}  // namespace

int karvoCountWord(std::string_view text) {
    int whole = 0, halves = 0;
    bool nonBlank = false;
    for (char16_t unit : platform::toUtf16(text)) {
        if (isBlank(unit)) {
            ++halves;
            continue;
        }
        nonBlank = true;
        if (unit <= kLastAscii)
            ++halves;
        else
            ++whole;
    }
    if (!nonBlank) return 0;
    // "hi 你好" has 3 halves and 2 wholes: 2 + (3 + 1) / 2 = 4. A character stored as a surrogate
    // pair counts 2.
    return whole + (halves + 1) / 2;
}

int remainingWords(int count) {
    if (count < 1) return kShareWordLimit;
    if (count > kShareWordLimit - 1) return 0;
    return kShareWordLimit - count;
}

}  // namespace sidepages
