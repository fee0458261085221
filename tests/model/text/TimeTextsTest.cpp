/*
 * Checks the relative time texts ("2 minutes ago"), the texts for the present moment, the date
 * strings, and two small helpers for fractions and level titles. Where the present matters, a
 * ManualClock set to a chosen instant is passed in, so the results do not depend on the day of the
 * run. Stamps for the relative texts are seconds written as text, while the clock and the date
 * functions count milliseconds, hence the factor 1000. A global environment sets the time zone
 * before the first test runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "model/text/DateCategory.h"
#include "model/text/TimeTexts.h"

using namespace model;

namespace {

// Date texts read the process's time zone: this program runs in UTC.
class UtcZone : public ::testing::Environment {
  public:
    void SetUp() override {
        // The last argument replaces a TZ that is already set, and tzset makes the C library read
        // the new value.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};
// googletest takes ownership of the environment and deletes it itself. The variable exists so that
// the registration runs during static initialisation.
const auto* const kUtc = ::testing::AddGlobalTestEnvironment(new UtcZone);

constexpr int64_t kDay = 86400;
// 2026-01-01 00:00:00 UTC
constexpr int64_t kNewYear2026 = 1767225600;

struct AgoCase {
    const char* name;
    // Both moments are in seconds since 1970. A value of then that is later than now stands for a
    // stamp in the future.
    int64_t then;
    int64_t now;
    std::string text;
};

class RelativeTime : public ::testing::TestWithParam<AgoCase> {};

TEST_P(RelativeTime, Reads) {
    platform::ManualClock clock(0, GetParam().now * 1000);
    EXPECT_EQ(timeStringWithTimeStamp(std::to_string(GetParam().then), clock), GetParam().text);
}

// Two hundred days after New Year is 20 July 2026, so 45 days earlier is 5 June, one whole
// calendar month back.
constexpr int64_t kNow = kNewYear2026 + 200 * kDay;
// 2027-03-01 00:00:00 UTC
constexpr int64_t kMarch2027 = kNewYear2026 + (365 + 31 + 28) * kDay;

// Started minutes count as whole ones: 90 seconds read as 2 minutes and 3599 seconds as 60
// minutes. Stamps in the future read like the present. The longer spans go by the calendar and not
// by fixed lengths, so 30 days can be "30 days" or "1 month", and 365 days "11 months" or "1
// year".
INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeTime,
    ::testing::Values(
        AgoCase{"Seconds59", kNow - 59, kNow, "刚刚"}, AgoCase{"Future", kNow + 500, kNow, "刚刚"},
        AgoCase{"Seconds90", kNow - 90, kNow, "2分钟前"},
        AgoCase{"Minutes59", kNow - 3599, kNow, "60分钟前"},
        AgoCase{"Hours2", kNow - 7200, kNow, "2小时前"},
        AgoCase{"Day1", kNow - kDay, kNow, "1天前"},
        AgoCase{"Days29", kNow - 29 * kDay, kNow, "29天前"},
        AgoCase{"Days45", kNow - 45 * kDay, kNow, "1月前"},
        AgoCase{"Days400", kNow - 400 * kDay, kNow, "1年前"},
        AgoCase{"Days800", kNow - 800 * kDay, kNow, "2年前"},
        // January 1st to 31st: 30 days and no whole month yet.
        AgoCase{"Days30InALongMonth", kNewYear2026, kNewYear2026 + 30 * kDay, "30天前"},
        // February 1st to March 3rd: 30 days and one whole month.
        AgoCase{"Days30AcrossFebruary", kNewYear2026 + 31 * kDay, kNewYear2026 + 61 * kDay,
                "1月前"},
        // 2027-03-01 to 2028-02-29: 365 days and no whole year yet.
        AgoCase{"Days365AcrossALeapDay", kMarch2027, kMarch2027 + 365 * kDay, "11月前"},
        // 2027-01-01 to 2028-01-01: 365 days and one whole year.
        AgoCase{"Days365AWholeYear", kNewYear2026 + 365 * kDay, kNewYear2026 + 730 * kDay,
                "1年前"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty stamp must not be taken for 0, which would read as a span of many years.
TEST(TimeTexts, EmptyStampIsUnknown) {
    EXPECT_EQ(timeStringWithTimeStamp(""), "未知时间");
}

TEST(TimeTexts, PresentMoment) {
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds. The extra 999 milliseconds must be cut
    // off, as rounding would show 01:02:04.
    platform::ManualClock clock(0, (kNewYear2026 + 3723) * 1000 + 999);
    EXPECT_EQ(currentDate2(clock), "2026-01-01");
    EXPECT_EQ(currentDateMonth(clock), "2026-01");
    EXPECT_EQ(currentDate(clock), "2026-01-01 01:02:03");
    EXPECT_EQ(currentTime(clock), "01:02:03");
}

// The steps of one millisecond test the border of the day: ms - 1 still belongs to 2025, and ms +
// 86399999 is the last millisecond of 1 January.
TEST(DateCategory, DayComparisons) {
    int64_t ms = kNewYear2026 * 1000;
    EXPECT_EQ(dateDayString(ms), "2026-01-01");
    EXPECT_EQ(datYearString(ms), "2026");
    EXPECT_EQ(dateMonthString(ms), "2026-01");
    EXPECT_EQ(dateString(ms - 1), "2025-12-31 23:59:59");
    EXPECT_EQ(timeString(ms), "00:00:00");
    EXPECT_TRUE(isSameDay(ms, ms + 86399999));
    EXPECT_FALSE(isSameDay(ms, ms - 1));
    platform::ManualClock clock(0, ms + 5000);
    EXPECT_TRUE(isCurrentDay(ms, clock));
    EXPECT_FALSE(isCurrentDay(ms - 1, clock));
}

// The cut goes towards zero: -3.75 gives -3, where rounding down would give -4. These values are
// exact in binary, so an equality check is fit for floats.
TEST(TimeTexts, DeleteFractionTruncates) {
    EXPECT_EQ(deleteFraction(3.75f), 3.0f);
    EXPECT_EQ(deleteFraction(-3.75f), -3.0f);
    EXPECT_EQ(deleteFraction(0.5f), 0.0f);
}

// Levels 1 to 5 have titles and the neighbours 0 and 6 give an empty text. The lookup that returns
// its key makes the key itself visible: a fixed prefix with the level at its end.
TEST(TimeTexts, PeerLevelTitles) {
    EXPECT_EQ(peerLevelTitle(1), "紫金皇冠");
    EXPECT_EQ(peerLevelTitle(5), "王者皇冠");
    EXPECT_EQ(peerLevelTitle(0), "");
    EXPECT_EQ(peerLevelTitle(6), "");
    auto lookup = [](const std::string& key, const std::string&) { return key; };
    EXPECT_EQ(peerLevelTitle(3, lookup), "PEER_LEVEL_TITLE3");
}

}  // namespace
