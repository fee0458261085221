// Date texts in the device's time zone (the TZ of the process), with the
// "en_US" digits and Gregorian calendar. A date is wall-clock milliseconds
// since 1970 (platform::Clock::wallMs()). No state: any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Clock.h"

namespace model {

std::string dateDayString(int64_t wallMs);    // "yyyy-MM-dd"
std::string datYearString(int64_t wallMs);    // "yyyy"
std::string dateMonthString(int64_t wallMs);  // "yyyy-MM"
std::string dateString(int64_t wallMs);       // "yyyy-MM-dd HH:mm:ss"
std::string timeString(int64_t wallMs);       // "HH:mm:ss"
bool isCurrentDay(int64_t wallMs, const platform::Clock& clock = platform::steadyClock());
bool isSameDay(int64_t wallMs, int64_t otherWallMs);

}  // namespace model
