#include "model/text/TimeTexts.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "model/text/DateCategory.h"
#include "model/text/StringCategory.h"

namespace model {
namespace {

struct tm localTime(int64_t seconds) {
    auto t = static_cast<time_t>(seconds);
    struct tm local {};
    localtime_r(&t, &local);
    return local;
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int secondOfDay(const struct tm& t) {
    return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

// Whole days and whole months from `then` to `now` (now later), counted on
// the local calendar as a calendar's date components are.
void wholeSpans(int64_t then, int64_t now, int64_t* days, int64_t* months) {
    struct tm a = localTime(then);
    struct tm b = localTime(now);
    int64_t d = daysFromCivil(b.tm_year + 1900, static_cast<unsigned>(b.tm_mon + 1),
                              static_cast<unsigned>(b.tm_mday)) -
                daysFromCivil(a.tm_year + 1900, static_cast<unsigned>(a.tm_mon + 1),
                              static_cast<unsigned>(a.tm_mday));
    if (secondOfDay(b) < secondOfDay(a)) --d;
    int64_t m = (int64_t{b.tm_year} - a.tm_year) * 12 + (b.tm_mon - a.tm_mon);
    bool beforeInMonth =
        b.tm_mday < a.tm_mday || (b.tm_mday == a.tm_mday && secondOfDay(b) < secondOfDay(a));
    if (beforeInMonth) --m;
    *days = d;
    *months = m < 0 ? 0 : m;
}

std::string printed(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::string printed(const char* format, long long value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

std::string currentDate2(const platform::Clock& clock) {
    return dateDayString(clock.wallMs());
}

std::string currentDateMonth(const platform::Clock& clock) {
    return dateMonthString(clock.wallMs());
}

std::string currentDate(const platform::Clock& clock) {
    return dateString(clock.wallMs());
}

std::string currentTime(const platform::Clock& clock) {
    return timeString(clock.wallMs());
}

std::string timeStringWithTimeStamp(std::string_view seconds, const platform::Clock& clock) {
    if (seconds.empty()) return "未知时间";
    int64_t then = textLongLongValue(seconds);
    int64_t nowMs = clock.wallMs();
    double d = static_cast<double>(nowMs) / 1000.0 - static_cast<double>(then);
    if (d < 60) return "刚刚";
    if (d < 3600) return printed("%.0f分钟前", d / 60);
    if (d < 86400) return printed("%.0f小时前", d / 3600);
    int64_t days = 0;
    int64_t months = 0;
    wholeSpans(then, nowMs / 1000, &days, &months);
    if (days <= 29) return printed("%lld天前", static_cast<long long>(days));
    // From 365 days on while no whole year has passed yet (across a 29
    // February), the months still read right; "0年前" would not.
    if (days > 364 && months >= 12) return printed("%lld年前", static_cast<long long>(months / 12));
    // From 30 days on while no whole month has passed yet (a 31-day month),
    // the days still read right; "0月前" would not.
    if (months == 0) return printed("%lld天前", static_cast<long long>(days));
    return printed("%lld月前", static_cast<long long>(months));
}

float deleteFraction(float value) {
    return std::trunc(value);
}

std::string peerLevelTitle(int level, const LocalizedLookup& lookup) {
    static const char* const kDefaults[] = {"紫金皇冠", "黄金皇冠", "宝石皇冠", "钻石皇冠",
                                            "王者皇冠"};
    if (level < 1 || level > 5) return std::string();
    std::string key = "PEER_LEVEL_TITLE" + std::to_string(level);
    std::string fallback = kDefaults[level - 1];
    return lookup ? lookup(key, fallback) : fallback;
}

}  // namespace model
