/*
 * Formats a moment through one helper that turns milliseconds into local calendar time, with a
 * pattern for each kind of text. The time of day is cut from the full date text, and days are
 * compared by their day texts.
 */
#include "model/text/DateCategory.h"

#include <ctime>

namespace model {
namespace {

std::string format(int64_t wallMs, const char* pattern) {
    // Floor division, so a moment before 1970 falls in the right second.
    int64_t seconds = wallMs / 1000 - (wallMs % 1000 < 0 ? 1 : 0);
    // For example, -1 ms gives 0 - 1 = -1, the last second before 1970, while -1000 ms divides
    // evenly and also gives -1.
    auto t = static_cast<time_t>(seconds);
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr) return std::string();
    char buf[64];
    size_t n = std::strftime(buf, sizeof buf, pattern, &local);
    return std::string(buf, n);
}

}  // namespace

std::string dateDayString(int64_t wallMs) {
    return format(wallMs, "%Y-%m-%d");
}

std::string datYearString(int64_t wallMs) {
    return format(wallMs, "%Y");
}

std::string dateMonthString(int64_t wallMs) {
    return format(wallMs, "%Y-%m");
}

std::string dateString(int64_t wallMs) {
    return format(wallMs, "%Y-%m-%d %H:%M:%S");
}

std::string timeString(int64_t wallMs) {
    std::string s = dateString(wallMs);
    // In "2024-05-06 07:08:09" the time starts at index 11 and fills 8 of the 19 characters; the
    // size test covers the empty text of a failed conversion.
    return s.size() >= 19 ? s.substr(11, 8) : std::string();
}

bool isCurrentDay(int64_t wallMs, const platform::Clock& clock) {
    return dateDayString(wallMs) == dateDayString(clock.wallMs());
}

bool isSameDay(int64_t wallMs, int64_t otherWallMs) {
    return dateDayString(wallMs) == dateDayString(otherWallMs);
}

}  // namespace model
