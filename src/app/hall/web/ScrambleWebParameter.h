// The scrambled form of a secret handed to the service's own web pages
// (the logged-in user's password on the script bridge): a three-digit prefix
// taken from the time of day, scrambled with a 16-bit running state that
// starts at the seed, then the secret scrambled with a state that starts at
// the prefix number, all written as lowercase hexadecimal. The pages undo it
// with the same three constants, which are settings shared with the web
// site (WebPageSettingKeys.h). The prefix makes the text differ from call to
// call.
//
// Any thread (pure functions).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct LRScrambleConstants {
    uint16_t seed = 0;
    uint16_t multiplier = 0;
    uint16_t addend = 0;
};

// The three-digit prefix number (100 to 999) for a microsecond part of the
// time of day: its milliseconds folded into the range.
int ScramblePrefixNumber(int64_t microseconds);

// Scrambles bytes in place, the running state starting at `state`.
void ScrambleBytes(std::string& bytes, uint16_t state, const LRScrambleConstants& k);

// 2 (n + 3) lowercase hexadecimal characters for n source bytes.
std::string ScrambleWebParameter(std::string_view source, int64_t microseconds,
                                 const LRScrambleConstants& k);
