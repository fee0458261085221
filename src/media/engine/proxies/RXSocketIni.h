// The reader of the relay's small configuration file ("./RXSocket.ini"):
// sections in square brackets, "key = value" lines, ";" comments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/engine/common/TransportSettingKeys.h"

// The default path, relative to the working directory.
constexpr const char* kRXSocketIniPath = media::transportkeys::kRelayIniDefault;

// The value of key in section (both compared without regard to case), or
// the default; trimmed, one pair of enclosing quotes removed, cut to size - 1.
// With no key, every key of the section; with no section, every section name
// (each zero-terminated, the list ended by an extra zero). Returns the
// number of characters placed in buffer.
int RXIniReadText(const char* section, const char* key, const char* fallback, char* buffer,
                  int size, const char* path);

// The unsigned number of key in section (names compared exactly), decimal,
// 0x hexadecimal or 0 octal; 0, a missing key or file give the default.
uint32_t RXIniReadNumber(const char* section, const char* key, uint32_t fallback, const char* path);

// The same over the file's text, already read.
int RXIniReadTextIn(std::string_view text, const char* section, const char* key,
                    const char* fallback, char* buffer, int size);
uint32_t RXIniReadNumberIn(std::string_view text, const char* section, const char* key,
                           uint32_t fallback);
