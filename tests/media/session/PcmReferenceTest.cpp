// The PCM checks of the end-to-end tests must tell a faithful delivery from
// a faulty one: block sequences cut from the reference itself, with the
// faults a receive path can make (a sample off, blocks swapped, dropped or
// twice, a gap without its concealment, a place going back).
#include <gtest/gtest.h>

#include <functional>

#include "PcmReference.h"

using namespace sessiontest;

namespace {

constexpr size_t kFrame = 1024;  // samples a channel in one block

const PcmReference& Reference() {
    static const PcmReference ref(std::string(RC_MEDIA_FIXTURES) + "/aac_44100_nopns_loop.pcm", 2);
    return ref;
}

PcmBlock Cut(size_t frameIndex) {
    PcmBlock b = Reference().Slice(frameIndex * kFrame, kFrame);
    EXPECT_FALSE(b.empty());
    return b;
}

// Stands for a frame decoded without its predecessor: its place's samples,
// but not within a step of anything in the reference.
PcmBlock Garbled(size_t frameIndex) {
    PcmBlock b = Cut(frameIndex);
    for (auto& s : b) s = int16_t(s / 2);
    return b;
}

PcmBlock Scaled(const PcmBlock& b) {
    PcmBlock out(b);
    for (auto& s : out) s = int16_t(float(s) * 0.616581f);
    return out;
}

struct Case {
    const char* name;
    std::function<std::vector<PcmBlock>()> blocks;
    bool inOrderPasses;
    bool wholeBlocksPasses;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<PcmBlock> Blocks(size_t from, size_t n) {
    std::vector<PcmBlock> v;
    for (size_t k = from; k < from + n; ++k) v.push_back(Cut(k));
    return v;
}

const Case kCases[] = {
    {"InOrderFromTheStart", [] { return Blocks(0, 30); }, true, true},
    {"InOrderFromLaterOn", [] { return Blocks(2, 30); }, true, true},
    {"Empty", [] { return std::vector<PcmBlock>{}; }, false, false},
    {"OneSampleOneStepOff",
     [] {
         auto v = Blocks(0, 30);
         v[12][77] = int16_t(v[12][77] + 1);
         return v;
     },
     true, true},
    {"OneSampleTwoStepsOff",
     [] {
         auto v = Blocks(0, 30);
         v[12][77] = int16_t(v[12][77] + 2);
         return v;
     },
     false, false},
    {"TwoBlocksSwapped",
     [] {
         auto v = Blocks(0, 30);
         std::swap(v[10], v[11]);
         return v;
     },
     false, false},
    {"ABlockTwice",
     [] {
         auto v = Blocks(0, 30);
         v.insert(v.begin() + 10, v[9]);
         return v;
     },
     false, true},  // a repeat is what the concealment plays
    {"ABlockTwiceThenAPlaceGoingBack",
     [] {
         auto v = Blocks(0, 30);
         v.insert(v.begin() + 10, v[9]);
         v.insert(v.begin() + 11, Garbled(3));  // decoded after the gap
         v.insert(v.begin() + 12, Cut(8));      // a place before the gap
         return v;
     },
     false, false},
    {"ABlockDroppedSilently",
     [] {
         auto v = Blocks(0, 30);
         v.erase(v.begin() + 10);
         return v;
     },
     false, false},
    {"GapWithoutConcealment",
     [] {
         auto v = Blocks(0, 30);
         v[10] = Garbled(20);  // out of place, nothing concealed before it
         return v;
     },
     false, false},
    {"GapConcealedThenResumed",
     [] {
         // Frame 10 lost: block 9 again, frame 11 decoded without its
         // predecessor, then frames 12 on.
         auto v = Blocks(0, 10);
         v.push_back(v.back());
         v.push_back(Garbled(11));
         for (auto& b : Blocks(12, 20)) v.push_back(b);
         return v;
     },
     false, true},
    {"LongGapConcealedQuieterEachTime",
     [] {
         auto v = Blocks(0, 10);
         v.push_back(v.back());
         v.push_back(Scaled(v.back()));
         v.push_back(Scaled(v.back()));
         v.push_back(Garbled(17));
         for (auto& b : Blocks(18, 20)) v.push_back(b);
         return v;
     },
     false, true},
    {"OpeningFramesMissing",
     [] {
         auto v = Blocks(6, 30);
         v[0] = Garbled(5);  // the first decoded frame, without its predecessor
         return v;
     },
     false, true},
    {"ConcealedGapThenAnEarlierBlock",
     [] {
         auto v = Blocks(0, 10);
         v.push_back(v.back());
         v.push_back(Cut(4));  // played again, not the frame after the gap
         for (auto& b : Blocks(12, 20)) v.push_back(b);
         return v;
     },
     false, false},
    {"ConcealmentThatIsNotTheLastBlock",
     [] {
         auto v = Blocks(0, 10);
         v.push_back(Scaled(Cut(3)));
         v.push_back(Garbled(11));
         for (auto& b : Blocks(12, 20)) v.push_back(b);
         return v;
     },
     false, false},
};

class PcmChecks : public ::testing::TestWithParam<Case> {};

TEST_P(PcmChecks, TellFaithfulFromFaulty) {
    ASSERT_GT(Reference().Frames(), 100 * kFrame);
    const auto blocks = GetParam().blocks();
    const PcmCheck inOrder = CheckInOrder(Reference(), blocks, 4 * kFrame, 1);
    EXPECT_EQ(inOrder.fault.empty(), GetParam().inOrderPasses) << inOrder.fault;
    const PcmCheck whole = CheckWholeBlocks(Reference(), blocks, 64 * kFrame, 1, 64);
    EXPECT_EQ(whole.fault.empty(), GetParam().wholeBlocksPasses) << whole.fault;
    if (whole.fault.empty()) {
        EXPECT_GE(whole.matched, 20u);
    }
}

TEST(PcmSilentGaps, AStreamResumedFurtherOnPassesOnlyWhenGapsMayBeSilent) {
    // Frames 10 to 19 not sent; frame 20 decoded without its predecessor.
    auto v = Blocks(0, 10);
    v.push_back(Garbled(20));
    for (auto& b : Blocks(21, 20)) v.push_back(b);
    EXPECT_NE(CheckWholeBlocks(Reference(), v, 64 * kFrame, 1, 64).fault, "");
    const PcmCheck c = CheckWholeBlocks(Reference(), v, 64 * kFrame, 1, 64, true);
    EXPECT_EQ(c.fault, "");
    EXPECT_EQ(c.afterGap, 1u);
    EXPECT_EQ(c.matched, 30u);
    // Going back is still a fault.
    v.push_back(Cut(5));
    EXPECT_NE(CheckWholeBlocks(Reference(), v, 64 * kFrame, 1, 64, true).fault, "");
}

TEST(PcmGaps, UnmatchedFramesAreTheLostOnesAndTheOneAfterEach) {
    // Frames 10 and 11 lost (one concealment), 12 decoded without 11;
    // frame 25 lost (two concealments), 26 decoded without it.
    auto v = Blocks(0, 10);
    v.push_back(v.back());
    v.push_back(Garbled(12));
    for (auto& b : Blocks(13, 12)) v.push_back(b);
    v.push_back(v.back());
    v.push_back(Scaled(v.back()));
    v.push_back(Garbled(26));
    for (auto& b : Blocks(27, 10)) v.push_back(b);
    const PcmCheck c = CheckWholeBlocks(Reference(), v, 64 * kFrame, 1, 64);
    EXPECT_EQ(c.fault, "");
    EXPECT_EQ(c.concealed, 3u);
    EXPECT_EQ(c.afterGap, 2u);
    EXPECT_EQ(UnmatchedFrames(c, kFrame), (std::set<size_t>{10, 11, 12, 25, 26}));
}

INSTANTIATE_TEST_SUITE_P(Cases, PcmChecks, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
