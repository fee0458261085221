/*
 * Writes a secret as lowercase hex: the time picks a three-digit number, whose digits are
 * scrambled from the seed, and that number is the starting state for the secret itself. A reader
 * therefore has to undo the first three bytes before the rest.
 */
#include "app/hall/web/ScrambleWebParameter.h"

namespace {
constexpr int kPrefixLow = 100;
constexpr int kPrefixSpan = 900;  // 100 ... 999: never a leading zero
constexpr int64_t kMicrosPerMilli = 1000;
}  // namespace

int ScramblePrefixNumber(int64_t microseconds) {
    int64_t millis = (microseconds / kMicrosPerMilli) % 1000;
    // The remainder keeps the sign of the time, so -999 to -1 is lifted to 1 to 999.
    if (millis < 0) millis += 1000;
    // 950 ms folds to 50 and gives 150.
    return kPrefixLow + int(millis % kPrefixSpan);
}

void ScrambleBytes(std::string& bytes, uint16_t state, const LRScrambleConstants& k) {
    for (char& c : bytes) {
        const uint8_t scrambled = uint8_t(uint8_t(c) ^ uint8_t(state >> 8));
        c = char(scrambled);
        // The scrambled byte feeds the next state, so bytes must go in order.
        state = uint16_t((uint32_t(state) + scrambled) * k.multiplier + k.addend);
    }
}

std::string ScrambleWebParameter(std::string_view source, int64_t microseconds,
                                 const LRScrambleConstants& k) {
    const int prefixNumber = ScramblePrefixNumber(microseconds);
    std::string prefix = std::to_string(prefixNumber);
    ScrambleBytes(prefix, k.seed, k);
    std::string body(source);
    ScrambleBytes(body, uint16_t(prefixNumber), k);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * (prefix.size() + body.size()));
    for (const std::string* part : {&prefix, &body})
        for (char c : *part) {
            out.push_back(kHex[uint8_t(c) >> 4]);
            out.push_back(kHex[uint8_t(c) & 0xF]);
        }
    return out;
}
