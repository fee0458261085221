// The send side's arithmetic on its own: the frame-rate adapter's steps, the
// voice-activity analyser's state machine, the random channel id, the RGB to
// I420 conversion, the pre-filter, the FIR stage, the saturating mix and the
// x264 settings text.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "media/engine/codecs/CH264Encoder.h"
#include "media/engine/codecs/RgbToI420.h"
#include "media/engine/common/SendRandom.h"
#include "media/engine/mic/CSendDevice.h"
#include "media/engine/send/CAudioPreFilter.h"
#include "media/engine/send/CFirStage.h"
#include "media/engine/send/CFrameRateAdapter.h"
#include "media/engine/send/CSendChannel.h"
#include "media/engine/send/CVoiceActivityAnalyser.h"

namespace {

TEST(FrameRateAdapter, TargetsByMean) {
    const std::pair<uint32_t, int> table[] = {
        {0, 15},   {60, 15}, {61, 14}, {100, 14}, {101, 12}, {150, 12}, {151, 10},
        {350, 10}, {351, 8}, {500, 8}, {501, 5},  {800, 5},  {801, 2},  {100000, 2}};
    for (auto [mean, target] : table) EXPECT_EQ(CFrameRateAdapter::TargetFor(mean), target) << mean;
}

TEST(FrameRateAdapter, StepsHalfWayEveryPeriod) {
    // Worked by hand: starts at 3, period 2 until the 12th figure, then 6.
    CFrameRateAdapter a;
    struct Step {
        uint32_t value;
        bool ends;
        int current;
        int period;
    };
    const Step steps[] = {
        {10, false, 3, 2},   {10, true, 9, 2},   // mean 10 -> 15: 3 + 12/2
        {10, false, 9, 2},   {10, true, 12, 2},  // 9 + 6/2
        {900, false, 12, 2}, {900, true, 7, 2},  // mean 900 -> 2: 12 + (-10)/2
        {900, false, 7, 2},  {900, true, 5, 2},  // 7 + (-5)/2 = 7 - 2
        {400, false, 5, 2},  {400, true, 6, 2},  // mean 400 -> 8: 5 + 3/2
        {400, false, 6, 2},  {400, true, 7, 6},  // 12th: 6 + 2/2, then period 6
        {0, false, 7, 6},    {0, false, 7, 6},  {0, false, 7, 6},
        {0, false, 7, 6},    {0, false, 7, 6},  {120, true, 11, 6},  // mean 20 -> 15: 7 + 8/2
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(a.Feed(s.value), s.ends);
        EXPECT_EQ(a.Current(), s.current);
        EXPECT_EQ(a.Period(), s.period);
    }
}

std::vector<int16_t> constantBlock(int16_t v, size_t n = 1764) {
    return std::vector<int16_t>(n, v);
}
// Loud: a square wave of +-1000 (squares 0..1e6 spread).
std::vector<int16_t> loudBlock() {
    std::vector<int16_t> b(1764);
    for (size_t i = 0; i < b.size(); ++i) b[i] = (i / 20) % 2 ? 1000 : -1000;
    b[0] = 0;
    return b;
}
// Quiet: low noise that changes sign often (squares 1..400, many crossings).
std::vector<int16_t> quietBlock() {
    std::vector<int16_t> b(1764);
    for (size_t i = 0; i < b.size(); ++i) b[i] = ((i / 2) % 2 ? 1 : -1) * int16_t(1 + (i % 20));
    return b;
}
// Neither: a constant murmur (spread 0, no crossings).
std::vector<int16_t> otherBlock() {
    return constantBlock(50);
}

TEST(VoiceActivityAnalyser, MeasuresCrossingsPerChannelAndEnergySpread) {
    // Left channel + - + -, right channel always +: 3 crossings, all left.
    const int16_t s[] = {10, 5, -10, 5, 10, 5, -30, 5};
    const auto f = CVoiceActivityAnalyser::Measure(s, 8);
    EXPECT_EQ(f.crossings, 3);
    EXPECT_DOUBLE_EQ(f.energyRange, 900.0 - 25.0);
    const auto q = CVoiceActivityAnalyser::Measure(quietBlock().data(), 1764);
    EXPECT_LE(q.energyRange, 500.0);
    EXPECT_GE(q.crossings, 35);
    EXPECT_GT(CVoiceActivityAnalyser::Measure(loudBlock().data(), 1764).energyRange, 8000.0);
}

TEST(VoiceActivityAnalyser, StateMachine) {
    enum Kind { L, Q, O };
    struct Case {
        const char* name;
        std::vector<Kind> blocks;
        std::vector<int> states;  // after each block
    };
    const Case cases[] = {
        {"starts silent, loud speaks", {Q, L}, {1, 0}},
        {"three others speak", {O, O, O}, {1, 1, 0}},
        {"others with three quiet stay silent", {Q, Q, Q, O, O, O, O}, {1, 1, 1, 1, 1, 1, 1}},
        {"two quiet do not hold it", {Q, Q, O, O, O}, {1, 1, 1, 1, 0}},
        {"third quiet in a row ends speech", {L, Q, Q, Q}, {0, 0, 0, 1}},
        {"a loud block resets the quiet run", {L, Q, Q, L, Q, Q, O, Q}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"window starts over", {Q, Q, Q, O, O, O, O, O, O}, {1, 1, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVoiceActivityAnalyser vad;
        EXPECT_EQ(vad.State(), 1);
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const auto b = c.blocks[i] == L   ? loudBlock()
                           : c.blocks[i] == Q ? quietBlock()
                                              : otherBlock();
            EXPECT_EQ(vad.Analyse(b.data(), b.size()), c.states[i]) << "block " << i;
        }
    }
}

TEST(RandomChannelId, FoldsThreeScaledDraws) {
    struct Case {
        int r1, r2, r3;
        uint32_t id;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {INT_MAX, 0, 0, 0xFFFF},                                      // 2^31 - 1 scales to 65535
        {0, INT_MAX, 0, 0xFFFF00},                                    // shifted by 8
        {0, 0, INT_MAX, 0xFFFF0000},                                  // shifted by 16
        {1 << 30, 1 << 30, 1 << 30, 0x8000 ^ 0x800000 ^ 0x80000000},  // 0.5 -> 32768
        {32768, 65536, 98304, 1 ^ (2 << 8) ^ (3 << 16)},              // r / 32768
        {INT_MAX, INT_MAX, INT_MAX, 0xFFFF ^ 0xFFFF00 ^ 0xFFFF0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(media::ChannelIdFromDraws(c.r1, c.r2, c.r3), c.id)
            << c.r1 << " " << c.r2 << " " << c.r3;
}

TEST(RgbToI420, SmallPictureByHand) {
    // 4 x 2, rows bottom-up: the bottom row first. Pixels B, G, R.
    // Top row:    white, black, red,  green
    // Bottom row: blue,  white, red,  green
    const uint8_t bgr[] = {
        255, 0,   0,   255, 255, 255, 0, 0, 255, 0, 255, 0,  // bottom
        255, 255, 255, 0,   0,   0,   0, 0, 255, 0, 255, 0,  // top
    };
    uint8_t out[4 * 2 * 3 / 2] = {};
    ASSERT_EQ(media::RgbToI420(bgr, 4, 2, out), 1);
    // Y = ((66 R + 129 G + 25 B) >> 8) + 16:
    // white (255*220 = 56100) >> 8 = 219 -> 235; black 16; red 16830 >> 8 = 65 -> 81;
    // green 32895 >> 8 = 128 -> 144; blue 6375 >> 8 = 24 -> 40.
    const uint8_t y[8] = {235, 16, 81, 144, 40, 235, 81, 144};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], y[i]) << "Y " << i;
    // Left block: R4 = 510, G4 = 510, B4 = 765.
    // U = ((112*765 - 74*510 - 38*510) >> 10) + 128 = (28560 >> 10) + 128 = 155
    // V = ((112*510 - 94*510 - 18*765) >> 10) + 128 = (-4590 >> 10) + 128 = 123
    // Right block: R4 = 510, G4 = 510, B4 = 0.
    // U = (-57120 >> 10) + 128 = -56 + 128 = 72;  V = (9180 >> 10) + 128 = 136
    EXPECT_EQ(out[8], 155);
    EXPECT_EQ(out[9], 72);
    EXPECT_EQ(out[10], 123);
    EXPECT_EQ(out[11], 136);
}

TEST(RgbToI420, RefusesOddAndEmptySizes) {
    uint8_t in[27] = {}, out[27] = {};
    EXPECT_EQ(media::RgbToI420(in, 3, 2, out), 0);
    EXPECT_EQ(media::RgbToI420(in, 2, 3, out), 0);
    EXPECT_EQ(media::RgbToI420(in, 0, 2, out), 0);
    EXPECT_EQ(media::RgbToI420(nullptr, 2, 2, out), 0);
}

TEST(AudioPreFilter, RateClassesAndRows) {
    const std::pair<uint32_t, int> classes[] = {{16000, 1}, {32000, 2}, {44100, 3},
                                                {48000, 4}, {8000, 0},  {22050, 0}};
    for (auto [rate, k] : classes) EXPECT_EQ(CAudioPreFilter::RateClass(rate), k) << rate;
    // Every high-pass row blocks DC: the numerator sums to zero.
    for (int k = 1; k <= 4; ++k) {
        const auto& r = CAudioPreFilter::TableRow(k);
        EXPECT_NEAR(r.c0 + r.c1 + r.c2, 0.0, 1e-9) << k;
    }
}

TEST(AudioPreFilter, EmphasisByHandCarriedAcrossBlocks) {
    // Row 0 passes the second stage, so only y = x[n] - 0.45 x[n-1] remains.
    CAudioPreFilter f;
    f.Configure(8000, 2);
    int16_t a[] = {1000, 100, 2000, 200};  // L R L R
    f.Process(a, 4);
    EXPECT_EQ(a[0], 1000);
    EXPECT_EQ(a[1], 100);
    EXPECT_EQ(a[2], 2000 - 450);  // 1550
    EXPECT_EQ(a[3], 200 - 45);    // 155
    int16_t b[] = {-1000, 11};
    f.Process(b, 2);
    EXPECT_EQ(b[0], -1000 - 900);  // carried: 0.45 x 2000
    EXPECT_EQ(b[1], 11 - 90);      // 0.45 x 200
}

TEST(AudioPreFilter, HighPassRemovesDcAndKeepsSpeechBand) {
    CAudioPreFilter f;
    f.Configure(44100, 1);
    std::vector<int16_t> dc(44100, 10000);
    f.Process(dc.data(), dc.size());
    EXPECT_LT(std::abs(dc.back()), 5);
    CAudioPreFilter g;
    g.Configure(44100, 1);
    std::vector<int16_t> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(4000 * std::sin(2 * M_PI * 1000 * i / 44100.0));
    g.Process(tone.data(), tone.size());
    int peak = 0;
    for (size_t i = 22050; i < tone.size(); ++i) peak = std::max(peak, std::abs(int(tone[i])));
    // |1 - 0.45 e^-jw| at 1 kHz is about 0.56; the high-pass keeps it.
    EXPECT_NEAR(peak, 4000 * 0.5555, 120);
}

TEST(FirStage, WithoutCoefficientsPassesUnchanged) {
    CFirStage s;
    int16_t a[] = {1, -2, 3, 32767, -32768};
    s.Process(a, 5);
    EXPECT_EQ(a[3], 32767);
    EXPECT_EQ(a[4], -32768);
    EXPECT_FALSE(s.Active());
    const int32_t none[] = {0};
    EXPECT_EQ(s.SetCoefficients(none, 0, 1), 0);
    EXPECT_EQ(s.SetCoefficients(none, 513, 1), 0);
}

TEST(FirStage, SymmetricTapsInFixedPointAcrossBlocks) {
    // Three taps 0.25, 0.5, 0.25 given by their first two; mono.
    CFirStage s;
    const int32_t half[] = {16384, 32768};
    ASSERT_EQ(s.SetCoefficients(half, 3, 1), 1);
    int16_t a[] = {400, 0};
    s.Process(a, 2);
    EXPECT_EQ(a[0], 100);
    EXPECT_EQ(a[1], 200);
    int16_t b[] = {0, 800};
    s.Process(b, 2);
    EXPECT_EQ(b[0], 100);  // the history carries the impulse
    EXPECT_EQ(b[1], 200);
    // Stereo: each channel has its own history.
    CFirStage t;
    ASSERT_EQ(t.SetCoefficients(half, 3, 2), 1);
    int16_t c[] = {400, -400, 0, 0, 0, 0};
    t.Process(c, 6);
    const int16_t expected[] = {100, -100, 200, -200, 100, -100};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c[i], expected[i]) << i;
}

TEST(SendDevice, MixSaturatesAtTheEdges) {
    int16_t a[] = {32000, -32000, 100, 16384, -16384};
    const int16_t b[] = {1000, -1000, -50, 16384, -16384};
    CSendDevice::MixSaturating(a, b, 5);
    EXPECT_EQ(a[0], 32767);
    EXPECT_EQ(a[1], -32767);  // -32768 or less gives -32767
    EXPECT_EQ(a[2], 50);
    EXPECT_EQ(a[3], 32767);  // 32768 exactly
    EXPECT_EQ(a[4], -32767);
}

TEST(SendDevice, AudioFilterAddsTheMixSourceAndZeroFillsWhatItMissed) {
    CSendDevice device;
    STRU_AUDIO_BLOCK block;
    int16_t pcm[4] = {100, -100, 32000, 7};
    block.miChannelId = 1;
    block.mpData = reinterpret_cast<uint8_t*>(pcm);
    block.miLength = sizeof pcm;
    EXPECT_EQ(device.AudioFilter(&block), 1);  // no stage, no source: unchanged
    EXPECT_EQ(pcm[2], 32000);
    int asked = 0;
    device.SetMixSource([&](uint8_t* buffer, int bytes) {
        asked = bytes;
        const int16_t from[2] = {5, -5};
        std::memcpy(buffer, from, sizeof from);
        return int(sizeof from);  // half of what was asked
    });
    EXPECT_EQ(device.AudioFilter(&block), 1);
    EXPECT_EQ(asked, 8);
    EXPECT_EQ(pcm[0], 105);
    EXPECT_EQ(pcm[1], -105);
    EXPECT_EQ(pcm[2], 32000);  // the rest was zero-filled
    EXPECT_EQ(pcm[3], 7);
}

TEST(X264Settings, ComposedTextAndTheOptionsItBecomes) {
    char text[1024];
    ASSERT_GT(CSendChannel::ComposeX264Settings(text, sizeof text, 320, 240, 15, 300), 0);
    EXPECT_STREQ(text,
                 "input-res:320x240 \r\nfps:15 \r\ndeblock:-1:-2 \r\ncrf:23 \r\ncrf-max:30 \r\n"
                 "vbv-maxrate:300 \r\nvbv-bufsize:20 \r\nref:3 \r\nweightp:1 \r\nmbtree:1 \r\n"
                 "8x8dct:1 \r\nbframes:0 \r\nsync-lookahead:0 \r\nrc-lookahead:0 \r\nkeyint:45 \r\n"
                 "min-keyint:15 \r\nscenecut:40 \r\n");
    EXPECT_EQ(CH264Encoder::X264Params(text),
              "deblock=-1,-2:crf=23:crf-max=30:vbv-maxrate=300:vbv-bufsize=20:ref=3:weightp=1:"
              "mbtree=1:8x8dct=1:bframes=0:sync-lookahead=0:rc-lookahead=0:keyint=45:"
              "min-keyint=15:scenecut=40");
    // 160 kbit/s or less takes crf 25.
    ASSERT_GT(CSendChannel::ComposeX264Settings(text, sizeof text, 176, 144, 10, 160), 0);
    EXPECT_NE(std::string(text).find("crf:25 \r\n"), std::string::npos);
    EXPECT_NE(std::string(text).find("vbv-bufsize:16 \r\n"), std::string::npos);
}

}  // namespace
