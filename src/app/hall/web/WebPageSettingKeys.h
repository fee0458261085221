// Setting keys of the in-app web pages (config/webpage.json) and their
// defaults. The service's own sites are the web area's "site" role (the
// main web site) and "mobile" role (the site of the room's backpack page);
// the pay server's result pages are under its "payServer" role
// (WebSettingKeys.h).
#pragma once

#include <cstdint>

namespace webpage::keys {

// The constants of the scrambled password the script bridge hands the
// service's pages; the pages decode it with the same values.
inline constexpr const char* kScrambleSeed = "/webPage/scrambleSeed";
inline constexpr int64_t kScrambleSeedDefault = 0x5A3C;
inline constexpr const char* kScrambleMultiplier = "/webPage/scrambleMultiplier";
inline constexpr int64_t kScrambleMultiplierDefault = 0x6F1D;
inline constexpr const char* kScrambleAddend = "/webPage/scrambleAddend";
inline constexpr int64_t kScrambleAddendDefault = 0x3B97;

}  // namespace webpage::keys
