// Simplified <-> traditional conversion through the GB2312/Big5 code tables.
//
// A character is converted only when the tables know it: a character without
// a counterpart, or one outside GB2312 (for example a traditional character
// already written in GB 18030), is kept as it is, never shown as blanks or as
// an unrelated character. No lock is taken; the first call builds the
// character maps once (thread-safe). Any thread.
#pragma once

#include <string>
#include <string_view>

namespace model {

// UTF-8 text in, UTF-8 text out: each ideograph U+4E00-U+9FA5 goes through
// its GB2312 (Big5) code and the table; every other character is unchanged.
std::string gbToBig5(std::string_view text);
std::string big5ToGb(std::string_view text);

// Place names (the province and city list): gbToBig5, except the words whose
// characters take another traditional form in a name than the tables give
// (海淀 keeps 淀, 松江 keeps 松, 沈阳 becomes 瀋陽).
std::string gbToBig5PlaceName(std::string_view text);

// Byte texts: GB 18030 (Big5) bytes through the table, answered as UTF-8.
// Codes the table knows come out in their other form; every other character
// is decoded from its own encoding. Bytes that do not decode are dropped.
std::string gbToBig5Bytes(std::string_view gbBytes);
std::string big5ToGbBytes(std::string_view big5Bytes);

}  // namespace model
