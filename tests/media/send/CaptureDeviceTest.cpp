// The capture devices' rules on a manual clock, with a recording codec and
// channel in place of the encoder and the network: the 40 ms capture gap,
// the frame interval, the key-frame interval, the encode buffer size, the
// adapter steering the device; and the audio device's silence, mute and
// frames-per-packet handling.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/engine/codecs/CCodec.h"
#include "media/engine/send/CAudioInputDevice.h"
#include "media/engine/send/CSendChannel.h"
#include "media/engine/send/CVideoInputDevice.h"
#include "platform/foundation/Clock.h"

namespace {

// Writes a unit of `unit` bytes per call that brings input; remembers what
// it was given.
class RecordingCodec : public CAudioCodec {
  public:
    int Open(int) override { return 1; }
    int Close() override { return 1; }
    int Decode(const uint8_t*, int, uint8_t*, int, int*, int) override { return 0; }
    int Encode(const uint8_t* input, int length, uint8_t* output, int value, int* outputLength,
               int* outValue) override {
        if (input == nullptr) {
            *outputLength = 0;
            return 1;
        }
        inputs.emplace_back(input, input + length);
        keys.push_back(value);
        if (fail) return 0;
        std::memset(output, 0x5A, size_t(unit));
        *outputLength = unit;
        if (outValue) *outValue = 0;
        return 1;
    }
    int unit = 10;
    bool fail = false;
    std::vector<std::vector<uint8_t>> inputs;
    std::vector<int> keys;
};

struct SentFrame {
    int length;
    bool key;
    uint32_t timestamp;
};

class RecordingSender : public IFrameSender {
  public:
    int SendFrame(const uint8_t*, int length, bool key, uint32_t timestamp) override {
        frames.push_back({length, key, timestamp});
        return 1;
    }
    std::vector<SentFrame> frames;
};

struct Draws {
    static int Draw(void* ctx, const uint8_t*, uint32_t length, uint32_t w, uint32_t h) {
        auto* self = static_cast<Draws*>(ctx);
        ++self->count;
        self->lastLength = length;
        self->lastWidth = w;
        self->lastHeight = h;
        return 0;
    }
    int count = 0;
    uint32_t lastLength = 0, lastWidth = 0, lastHeight = 0;
};

class VideoDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(device.SetCaptureSize(32, 16), 1);
        device.SetFrameRate(15);  // 1000 / 15 - 10 = 56 ms
        device.SetKeyFrameInterval(3);
        device.SetDrawProc(&Draws::Draw, &draws);
        ASSERT_EQ(device.Open(), 1);
        device.SetCodecPtr(&codec);
        device.SetChannelPtr(&sender);
    }
    platform::ManualClock clock;
    CVideoInputDevice device{clock};
    RecordingCodec codec;
    RecordingSender sender;
    Draws draws;
    std::vector<uint8_t> picture = std::vector<uint8_t>(32 * 16 * 3, 7);
};

TEST_F(VideoDevice, CaptureGapFrameIntervalAndKeyFrames) {
    struct Step {
        int advance;
        bool drawn;
        bool sent;
        bool key;
    };
    const Step steps[] = {
        {0, true, true, true},      // frame 0: a key frame
        {30, false, false, false},  // 30 ms after the last capture
        {10, true, false, false},   // 40 ms: captured, but 40 < 56 since the last sent
        {20, false, false, false},  // 20 ms after that capture
        {20, true, true, false},    // 80 ms since the last sent: frame 1
        {60, true, true, false},    // frame 2
        {60, true, true, true},     // frame 3 of interval 3
        {56, true, true, false},    // exactly the interval
    };
    int drawn = 0;
    size_t sent = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        clock.advance(s.advance);
        EXPECT_EQ(device.SendFrame(picture.data(), int(picture.size())), s.sent ? 1 : 0);
        drawn += s.drawn;
        EXPECT_EQ(draws.count, drawn);
        if (s.sent) {
            ASSERT_EQ(sender.frames.size(), ++sent);
            EXPECT_EQ(sender.frames.back().key, s.key);
            EXPECT_EQ(codec.keys.back(), s.key ? 1 : 0);
            EXPECT_EQ(sender.frames.back().timestamp, uint32_t(clock.nowMs()));
        }
        EXPECT_EQ(sender.frames.size(), sent);
    }
    EXPECT_EQ(draws.lastWidth, 32u);
    EXPECT_EQ(draws.lastHeight, 16u);
    EXPECT_EQ(device.FrameCount(), 5u);
}

TEST_F(VideoDevice, FailedEncodeIsCountedButNotSent) {
    codec.fail = true;
    EXPECT_EQ(device.SendFrame(picture.data(), int(picture.size())), 0);
    EXPECT_TRUE(sender.frames.empty());
    EXPECT_EQ(device.FrameCount(), 1u);
    codec.fail = false;
    clock.advance(60);
    EXPECT_EQ(device.SendFrame(picture.data(), int(picture.size())), 1);
    EXPECT_FALSE(sender.frames.back().key);  // frame 1 of interval 3
}

TEST_F(VideoDevice, SendStateOffShowsButDoesNotEncode) {
    device.ChgSendState(0);
    EXPECT_EQ(device.SendFrame(picture.data(), int(picture.size())), 0);
    EXPECT_EQ(draws.count, 1);
    EXPECT_TRUE(codec.inputs.empty());
    device.ChgSendState(1);
    clock.advance(60);
    EXPECT_EQ(device.SendFrame(picture.data(), int(picture.size())), 1);
}

TEST(VideoDeviceRules, FrameRateAndKeyFrameIntervalValues) {
    CVideoInputDevice d;
    const std::pair<int, int> rates[] = {{15, 56}, {25, 30}, {1, 990}, {100, 0}, {30, 23}};
    for (auto [fps, interval] : rates) {
        EXPECT_EQ(d.SetFrameRate(fps), 1);
        EXPECT_EQ(d.FrameInterval(), interval) << fps;
    }
    EXPECT_EQ(d.SetFrameRate(0), 0);
    EXPECT_EQ(d.FrameInterval(), 23);
    const std::pair<int, int> keys[] = {{0, 5}, {1, 1}, {20, 20}, {21, 5}, {-3, 5}, {30, 5}};
    for (auto [value, interval] : keys) {
        d.SetKeyFrameInterval(value);
        EXPECT_EQ(d.KeyFrameInterval(), interval) << value;
    }
    EXPECT_EQ(CVideoInputDevice().KeyFrameInterval(), 15);
}

TEST(VideoDeviceRules, EncodeBufferBySize) {
    struct Case {
        int w, h;
        size_t bytes;
    };
    const Case cases[] = {{176, 144, 24 * 3168},
                          {320, 240, 24 * 3168},
                          {352, 288, 352 * 288 * 3},
                          {640, 480, 640 * 480 * 3}};
    for (const Case& c : cases) {
        CVideoInputDevice d;
        ASSERT_EQ(d.SetCaptureSize(c.w, c.h), 1);
        ASSERT_EQ(d.Open(), 1);
        EXPECT_EQ(d.EncodeBufferSize(), c.bytes) << c.w << "x" << c.h;
    }
    CVideoInputDevice none;
    EXPECT_EQ(none.SetCaptureSize(0, 240), 0);
    EXPECT_EQ(none.Open(), 0);
}

TEST(VideoDeviceRules, ChannelRaisesTheKeyFrameValueToTwiceTheRate) {
    struct Case {
        int fps, keyValue, interval;
    };
    // The raised value lies outside 1..20 for 15 fps (30: interval 5); at
    // 5 fps a value of 8 becomes 10 and stands.
    const Case cases[] = {{15, 30, 5}, {5, 8, 10}, {4, 3, 8}, {10, 25, 5}};
    for (const Case& c : cases) {
        CSendChannel channel(nullptr);
        STRU_SEND_CHANNEL_PARAMS p;
        p.video.mbyCodec = 29;
        p.video.miCaptureWidth = 64;
        p.video.miCaptureHeight = 48;
        p.video.miFrameRate = uint16_t(c.fps);
        p.video.miKeyFrame = uint16_t(c.keyValue);
        ASSERT_EQ(channel.CreateChannel(1, p), 1);
        auto* d = static_cast<CVideoInputDevice*>(channel.CaptureDevice());
        EXPECT_EQ(d->KeyFrameInterval(), c.interval) << c.fps << " fps, " << c.keyValue;
        EXPECT_EQ(d->FrameInterval(), 1000 / c.fps - 10);
    }
}

TEST_F(VideoDevice, AdapterSteersRateAndKeyFrameInterval) {
    EXPECT_EQ(device.AdaptRate(900), 0);  // not enabled
    device.SetAdapterEnabled(true);
    EXPECT_EQ(device.AdaptRate(10), 1);
    EXPECT_EQ(device.FrameInterval(), 56);
    EXPECT_EQ(device.AdaptRate(10), 1);  // period ends: 3 -> 9
    EXPECT_EQ(device.FrameInterval(), 1000 / 9 - 10);
    EXPECT_EQ(device.KeyFrameInterval(), 9);
}

// Quiet: low noise that changes sign often.
std::vector<uint8_t> quiet() {
    std::vector<int16_t> b(1764);
    for (size_t i = 0; i < b.size(); ++i) b[i] = ((i / 2) % 2 ? 1 : -1) * int16_t(1 + (i % 10));
    return {reinterpret_cast<uint8_t*>(b.data()), reinterpret_cast<uint8_t*>(b.data() + b.size())};
}
std::vector<uint8_t> loud(int16_t level = 3000) {
    std::vector<int16_t> b(1764);
    // +level, -level and 0 in runs of 40: the squares spread from 0 to
    // level^2. The block ends in a long silence, so the pre-filter has
    // settled when the next block comes.
    for (size_t i = 0; i < 400; ++i) {
        const size_t run = (i / 40) % 3;
        b[i] = int16_t(run == 0 ? level : run == 1 ? -level : 0);
    }
    return {reinterpret_cast<uint8_t*>(b.data()), reinterpret_cast<uint8_t*>(b.data() + b.size())};
}

class AudioDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        device.SetFormat(2, 44100, 16);
        device.SetCodecPtr(&codec);
        device.SetChannelPtr(&sender);
        device.SetDrawProc(&Draws::Draw, &draws);
    }
    platform::ManualClock clock;
    CAudioInputDevice device{clock};
    RecordingCodec codec;
    RecordingSender sender;
    Draws draws;
};

TEST_F(AudioDevice, SilenceSendsPendingAndMarksTheNextFrame) {
    enum Kind { Q, L };
    struct Step {
        Kind block;
        int sentLength;  // 0: nothing sent on this block
        bool key;
    };
    // Frames per packet 2 from the third step on.
    const Step steps[] = {
        {Q, 0, false},   // silent from the start: nothing to send
        {L, 10, true},   // speech: one unit per frame, the first marked
        {L, 10, false},  //
        {L, 0, false},   // now two units per frame: one pending
        {Q, 20, false},  // a quiet block in speech is still encoded: two units go
        {Q, 0, false},   // one pending
        {Q, 10, false},  // third quiet in a row: silence sends the pending unit
        {L, 0, false},   // speech again, one pending
        {L, 20, true},   // the frame after silence is marked
    };
    size_t sent = 0;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (i == 3) device.SetFramesPerPacket(2);
        const auto block = steps[i].block == Q ? quiet() : loud();
        EXPECT_EQ(device.SendAudioFrame(block.data(), int(block.size())), 1);
        if (steps[i].sentLength > 0) {
            ASSERT_EQ(sender.frames.size(), ++sent);
            EXPECT_EQ(sender.frames.back().length, steps[i].sentLength);
            EXPECT_EQ(sender.frames.back().key, steps[i].key);
        }
        EXPECT_EQ(sender.frames.size(), sent);
    }
    EXPECT_EQ(draws.count, int(std::size(steps)));
    EXPECT_EQ(draws.lastLength, 1764u * 2);
    // The codec got the blocks as captured, not the analyser's filtered copy.
    ASSERT_FALSE(codec.inputs.empty());
    EXPECT_EQ(codec.inputs[0], loud());
}

TEST_F(AudioDevice, TimestampsFollowTheSamplesOfATalkSpurt) {
    const uint32_t start = uint32_t(clock.nowMs());
    for (int i = 0; i < 3; ++i) device.SendAudioFrame(loud().data(), int(loud().size()));
    ASSERT_EQ(sender.frames.size(), 3u);
    // 1024 samples per unit at 44100 Hz.
    EXPECT_EQ(sender.frames[0].timestamp, start);
    EXPECT_EQ(sender.frames[1].timestamp, start + 1024u * 1000u / 44100u);
    EXPECT_EQ(sender.frames[2].timestamp, start + 2048u * 1000u / 44100u);
    // Silence, then a new spurt takes the clock again.
    for (int i = 0; i < 3; ++i) device.SendAudioFrame(quiet().data(), int(quiet().size()));
    clock.advance(5000);
    device.SendAudioFrame(loud().data(), int(loud().size()));
    EXPECT_EQ(sender.frames.back().timestamp, start + 5000u);
}

TEST_F(AudioDevice, MutedAndSendStateOffOnlyShow) {
    device.SetMute(1);
    EXPECT_EQ(device.SendAudioFrame(loud().data(), int(loud().size())), 1);
    device.SetMute(0);
    device.ChgSendState(0);
    EXPECT_EQ(device.SendAudioFrame(loud().data(), int(loud().size())), 1);
    EXPECT_EQ(draws.count, 2);
    EXPECT_TRUE(codec.inputs.empty());
    EXPECT_TRUE(sender.frames.empty());
    EXPECT_EQ(device.SendAudioFrame(nullptr, 100), 0);
    EXPECT_EQ(device.SendAudioFrame(loud().data(), 3), 0);  // less than one sample frame
}

TEST_F(AudioDevice, FirStageRunsBeforeTheDrawAndTheCodec) {
    const int32_t half[] = {32768};  // one tap of 0.5
    ASSERT_EQ(device.FilterStage().SetCoefficients(half, 1, 2), 1);
    const auto block = loud(3000);
    device.SendAudioFrame(block.data(), int(block.size()));
    ASSERT_EQ(codec.inputs.size(), 1u);
    int16_t first;
    std::memcpy(&first, codec.inputs[0].data(), 2);
    EXPECT_EQ(first, 1500);
}

}  // namespace
