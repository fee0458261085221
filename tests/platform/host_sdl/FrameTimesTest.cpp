// The host's record of its frames' times: percentiles as the scroll bench
// takes them, the ring of the latest frames, and a turn's clocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_sdl/FrameTimes.h"

namespace {

using host::FrameTimes;

struct PercentileCase {
    const char* name;
    std::vector<double> values;
    double p;
    double expected;
};

class FramePercentile : public ::testing::TestWithParam<PercentileCase> {};

TEST_P(FramePercentile, IsTheSortedValueAtFloorPN) {
    EXPECT_DOUBLE_EQ(FrameTimes::percentile(GetParam().values, GetParam().p), GetParam().expected);
}

std::vector<double> oneToHundred() {
    std::vector<double> v;
    for (int i = 100; i >= 1; --i) v.push_back(i);  // unsorted on purpose
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FramePercentile,
    ::testing::Values(PercentileCase{"Empty", {}, 0.5, 0}, PercentileCase{"One", {7}, 0.99, 7},
                      PercentileCase{"MedianOfFourIsTheUpper", {4, 1, 3, 2}, 0.5, 3},
                      PercentileCase{"MaxIsTheLast", {4, 1, 9, 2}, 1.0, 9},
                      PercentileCase{"P99OfHundredIsTheLast", oneToHundred(), 0.99, 100},
                      PercentileCase{"P50OfHundred", oneToHundred(), 0.5, 51},
                      PercentileCase{"P99OfTwoHundredLeavesTwo",
                                     [] {
                                         std::vector<double> v(198, 1);
                                         v.push_back(50);
                                         v.push_back(60);
                                         return v;
                                     }(),
                                     0.99, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameTimes, SummarisesCpuAndWallApart) {
    FrameTimes t;
    for (int i = 1; i <= 100; ++i) t.add(i, 10.0 * i);
    const FrameTimes::Summary s = t.summary();
    EXPECT_EQ(s.frames, 100);
    EXPECT_EQ(s.kept, 100u);
    EXPECT_DOUBLE_EQ(s.cpuP50Ms, 51);
    EXPECT_DOUBLE_EQ(s.cpuP99Ms, 100);
    EXPECT_DOUBLE_EQ(s.cpuMaxMs, 100);
    EXPECT_DOUBLE_EQ(s.wallP50Ms, 510);
    EXPECT_DOUBLE_EQ(s.wallP99Ms, 1000);
    EXPECT_EQ(t.line(),
              "100 frames, CPU ms p50 51.00 p99 100.00 max 100.00, wall ms from the turn's "
              "start p50 510.00 p99 1000.00 max 1000.00");
}

TEST(FrameTimes, KeepsTheLatestFramesAndRestarts) {
    FrameTimes t;
    // A slow start falls out of the ring once it has gone round.
    for (size_t i = 0; i < 10; ++i) t.add(100, 100);
    for (size_t i = 0; i < FrameTimes::kCapacity; ++i) t.add(1, 2);
    FrameTimes::Summary s = t.summary();
    EXPECT_EQ(s.frames, int64_t(FrameTimes::kCapacity) + 10);
    EXPECT_EQ(s.kept, FrameTimes::kCapacity);
    EXPECT_DOUBLE_EQ(s.cpuMaxMs, 1);
    EXPECT_DOUBLE_EQ(s.wallMaxMs, 2);
    EXPECT_NE(t.line().find("(figures of the last 8192)"), std::string::npos);
    t.restart();
    EXPECT_EQ(t.summary().frames, 0);
    t.add(3, 4);
    s = t.summary();
    EXPECT_EQ(s.kept, 1u);
    EXPECT_DOUBLE_EQ(s.cpuP50Ms, 3);
}

TEST(FrameTimes, ATurnCountsOnlyWhenItsFrameIsPresented) {
    FrameTimes t;
    t.framePresented();  // no turn begun
    t.beginTurn();
    t.endTurn();
    EXPECT_EQ(t.frames(), 0);
    t.beginTurn();
    t.beginTurn();  // the turn that begun goes on
    // Some work on this thread, so that both clocks move.
    volatile double sink = 0;
    for (int i = 0; i < 200000; ++i) sink = sink + i * 0.5;
    t.framePresented();
    t.framePresented();  // the turn has ended
    const FrameTimes::Summary s = t.summary();
    EXPECT_EQ(s.frames, 1);
    EXPECT_GT(s.cpuMaxMs, 0);
    // The wall clock's reads enclose the CPU clock's (float rounding aside).
    EXPECT_GE(s.wallMaxMs, s.cpuMaxMs * 0.999);
}

}  // namespace
