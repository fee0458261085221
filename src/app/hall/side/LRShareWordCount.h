// The share page's counting of a text: over its UTF-16 units, a blank (space
// or tab) or an ASCII unit counts a half, any other unit a whole; halves are
// rounded up; a text without a non-blank unit counts 0. And what the page
// shows of the 140 it allows.
#pragma once

#include <string_view>

namespace sidepages {

inline constexpr int kShareWordLimit = 140;

int karvoCountWord(std::string_view text);
// 140 below 1, 0 above 139, else 140 - count.
int remainingWords(int count);

}  // namespace sidepages
