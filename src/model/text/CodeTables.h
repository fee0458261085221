// GB2312 <-> Big5 conversion, character by character through two code tables
// generated at build time: simplified characters become their traditional
// forms and back. A code without a counterpart becomes two blanks (0x2020).
//
// The texts are byte strings without terminator; the result never grows.
// No state: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace model {

constexpr size_t kGbToBig5Count = 8178;     // rows A1-F7, 94 cells each
constexpr size_t kBig5ToGbCount = 14758;    // leads A1-FE, 157 trails each
constexpr uint16_t kUnmappedCode = 0x2020;  // two ASCII blanks

extern const uint16_t kGbToBig5Table[kGbToBig5Count];
extern const uint16_t kBig5ToGbTable[kBig5ToGbCount];

// The table index of the first two bytes, or -1 when there are fewer than two
// or (Big5) the second byte lies outside both trail ranges.
long GbPairIndex(std::string_view pair);
int IsBig5Pair(std::string_view pair);
long Big5PairIndex(std::string_view pair);

// A GB2312 code: lead A1-F7 and trail A1-FE.
bool isGb2312Pair(unsigned char lead, unsigned char trail);

// GB2312 to Big5. Only a true GB2312 pair goes through the table; every other
// GB 18030 character (two or four bytes) is copied whole, so a character
// outside GB2312 is never read as some other one. Bytes below 0x80 pass alone.
// Returns 1.
int GbToBig5Append(std::string_view text, std::string* out);
// Big5 to GB2312: a Big5 pair in the table becomes its entry; any other
// double-byte code is copied whole. Returns 1.
int Big5ToGbAppend(std::string_view text, std::string* out);
// The same, converting the caller's text.
std::string& GbToBig5InPlace(std::string& text);
std::string& Big5ToGbInPlace(std::string& text);

}  // namespace model
