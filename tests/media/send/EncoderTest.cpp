// The encoder modes of the codecs: AAC frames that the engine's own decoder
// reads back (raw where the receiving configuration is AAC-LC, ADTS where it
// would assume HE-AAC), and H.264 pictures through libx264 in both frame
// formats.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SendFixture.h"
#include "media/engine/codecs/CAACCodec.h"
#include "media/engine/codecs/CAacEncoder.h"
#include "media/engine/codecs/CX264Codec.h"
#include "media/engine/codecs/CX264CodecNew.h"

using namespace sendtest;

namespace {

// The fields run rate, channels, kbit/s, while SetParameters takes the bit rate first. The adts
// flag is the framing the encoder is expected to pick by itself, since no call in the test asks
// for one.
struct AacCase {
    int rate, channels, kbps;
    bool adts;
};

class AacRoundTrip : public ::testing::TestWithParam<AacCase> {};

// Encoder and decoder get identical parameters, so both must come to the same framing from them.
// Each unit is decoded as soon as it is produced, and the first channel is gathered for the tone
// measurement at the end.
TEST_P(AacRoundTrip, EngineFramesDecodeToTheTone) {
    const AacCase c = GetParam();
    CAACCodec encoder;
    encoder.SetParameters(c.kbps, c.rate, c.channels, 16);
    ASSERT_EQ(encoder.Open(CCodec::kEncoder), 1);
    CAACCodec decoder;
    decoder.SetParameters(c.kbps, c.rate, c.channels, 16);
    ASSERT_EQ(decoder.Open(CCodec::kDecoder), 1);

    Tone tone;
    tone.rate = c.rate;
    tone.channels = c.channels;
    std::vector<float> left;
    std::vector<uint8_t> frame(2048), pcm(65536);
    int frames = 0;
    // 60 blocks of 20 ms give 1.2 s of sound. At 48000 Hz a block holds 960 samples per channel,
    // less than the 1024 of one AAC frame, so a call may produce nothing.
    for (int block = 0; block < 60; ++block) {
        const auto in = tone.block(c.rate / 50);  // 20 ms
        const uint8_t* input = in.data();
        int length = int(in.size());
        // The first pass hands over the block; later passes give a null input and only fetch units
        // still held. The loop ends when no unit comes out or none is waiting.
        for (;;) {
            // Encode reads bytes as the room in the output buffer and overwrites it with the
            // unit's size, so it must be set again on every pass.
            int bytes = int(frame.size()), waiting = 0;
            ASSERT_EQ(encoder.Encode(input, length, frame.data(), 0, &bytes, &waiting), 1);
            input = nullptr;
            length = 0;
            if (bytes == 0) break;
            ++frames;
            // 6C 67 | payload length (native) | 0 0 0 0 | unit
            ASSERT_EQ(frame[0], 0x6C);
            ASSERT_EQ(frame[1], 0x67);
            uint16_t size;
            std::memcpy(&size, &frame[2], 2);
            // The stored size leaves out the 8 bytes in front of the unit.
            ASSERT_EQ(size + 8, bytes);
            ASSERT_EQ(frame[4] | frame[5] | frame[6] | frame[7], 0);
            // An ADTS header starts with twelve set bits: all of the first byte and the upper half
            // of the second.
            const bool isAdts = frame[8] == 0xFF && (frame[9] & 0xF0) == 0xF0;
            ASSERT_EQ(isAdts, c.adts);
            int out = 0;
            // A decode that yields nothing is not an error here, as a decoder may need some frames
            // before it delivers. The check on the number of collected samples catches one that
            // stays silent.
            if (decoder.Decode(frame.data(), bytes, pcm.data(), int(pcm.size()), &out, 1) == 1) {
                for (int s = 0; s < out / 2; s += c.channels) {
                    int16_t v;
                    std::memcpy(&v, &pcm[size_t(s) * 2], 2);
                    left.push_back(float(v));
                }
            }
            if (waiting == 0) break;
        }
    }
    // At 48000 Hz, 57600 samples make 56 whole frames, so at least 53 must come out. The 3 allow
    // for what the encoder still holds, as it is not flushed.
    EXPECT_GE(frames, 60 * c.rate / 50 / 1024 - 3);
    ASSERT_GT(left.size(), size_t(c.rate) / 2);
    // Past the encoder's start-up, the tone dominates its neighbours.
    std::vector<float> tail(left.begin() + long(left.size() / 3), left.end());
    const double at = tonePower(tail, 1000, c.rate);
    for (double other : {500.0, 1500.0, 2000.0, 3000.0})
        EXPECT_GT(at, 100 * tonePower(tail, other, c.rate)) << other;
    double energy = 0;
    for (float v : tail) energy += double(v) * v;
    // A sine with peak 8000 has an RMS of about 5657; the tolerance is 1200 either way.
    EXPECT_NEAR(std::sqrt(energy / double(tail.size())), 8000 / std::sqrt(2.0), 8000 * 0.15);
}

INSTANTIATE_TEST_SUITE_P(Framings, AacRoundTrip,
                         ::testing::Values(AacCase{48000, 2, 320, false},  // LC by the rule
                                           AacCase{44100, 2, 128, true},   // HE-AAC by the rule
                                           AacCase{44100, 1, 64, true},
                                           AacCase{32000, 2, 96, true}));

TEST(AacEncoder, AdtsHeaderByHand) {
    uint8_t h[7];
    // The length field counts the 7 header bytes too: 371 + 7 = 378. Its 13 bits straddle three
    // bytes: 00 ends the fourth, 00101111 is the fifth (0x2F), and 010 followed by five fullness
    // bits gives 0x5F.
    CAacEncoder::WriteAdtsHeader(h, 44100, 2, 371);
    // FFF | ID 0, layer 0, no CRC | profile LC(1), rate index 4, channels 2,
    // frame length 378 = 0b00101111010, fullness 0x7FF, one block.
    const uint8_t expected[7] = {0xFF, 0xF1, 0x50, 0x80, 0x2F, 0x5F, 0xFC};
    EXPECT_EQ(0, std::memcmp(h, expected, 7));
}

// Each set of parameters has one bad value: three channels, 8-bit samples, then a rate AAC has no
// index for.
TEST(AacEncoder, RefusesWhatItCannotEncode) {
    CAACCodec codec;
    codec.SetParameters(64, 44100, 3, 16);
    EXPECT_EQ(codec.Open(CCodec::kEncoder), 0);
    codec.SetParameters(64, 44100, 2, 8);
    EXPECT_EQ(codec.Open(CCodec::kEncoder), 0);
    codec.SetParameters(64, 12345, 2, 16);
    EXPECT_EQ(codec.Open(CCodec::kEncoder), 0);
    int bytes = 100;
    uint8_t out[100];
    EXPECT_EQ(codec.Encode(out, 100, out, 0, &bytes, nullptr), 0);  // not open
}

// Mean absolute difference of the decoded luma from the picture's.
double lumaError(const std::vector<uint8_t>& i420, const std::vector<uint8_t>& bgr, int w, int h) {
    // The Y plane comes first in I420, so indexing up to the reference's size leaves the chroma
    // out.
    const auto ref = referenceLuma(bgr, w, h);
    double sum = 0;
    for (size_t i = 0; i < ref.size(); ++i) sum += std::abs(double(i420[i]) - ref[i]);
    return sum / double(ref.size());
}

TEST(X264CodecNewEncoder, PicturesDecodeBackAndKeyFramesAreAsked) {
    const int w = 96, h = 64;
    char settings[1024];
    CSendChannel::ComposeX264Settings(settings, sizeof settings, w, h, 15, 800);
    CX264CodecNew encoder(w, h, 24);
    encoder.SetEncoderSettings(settings, 15, 800);
    ASSERT_EQ(encoder.Open(CCodec::kEncoder), 1);
    EXPECT_EQ(encoder.EncoderSettings(), settings);
    CX264CodecNew decoder(w, h, 24);
    ASSERT_EQ(decoder.Open(CCodec::kDecoder), 1);
    std::vector<uint8_t> unit(200000), picture(size_t(w) * h * 3);
    // Five pictures stay well below the key-frame interval in the settings, so a key frame is due
    // only where one is asked for.
    const bool asked[] = {true, false, false, true, false};
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const auto bgr = testPicture(w, h, n);
        // The -1 makes the test fail if Encode leaves the key flag unwritten.
        int bytes = int(unit.size()), key = -1;
        ASSERT_EQ(encoder.Encode(bgr.data(), int(bgr.size()), unit.data(), asked[n] ? 1 : 0, &bytes,
                                 &key),
                  1);
        ASSERT_GT(bytes, 4);
        EXPECT_EQ(key, asked[n] ? 1 : 0);
        int out = 0;
        ASSERT_EQ(decoder.Decode(unit.data(), bytes, picture.data(), int(picture.size()), &out, 1),
                  1);
        // The decoder delivers I420, 9216 bytes for 96 x 64, though the buffer has room for 24-bit
        // pixels.
        EXPECT_EQ(out, w * h * 3 / 2);
        EXPECT_LT(lumaError(picture, bgr, w, h), 4.0);
    }
    // Too small an output buffer fails instead of writing past it.
    const auto bgr = testPicture(w, h, 9);
    // Encode is told of 16 bytes; the 8 behind them are guards that must keep their pattern.
    std::vector<uint8_t> small(16 + 8, 0xA5);
    int bytes = 16;
    EXPECT_EQ(encoder.Encode(bgr.data(), int(bgr.size()), small.data(), 1, &bytes, nullptr), 0);
    for (size_t i = 16; i < small.size(); ++i) EXPECT_EQ(small[i], 0xA5);
    // A short picture is refused.
    bytes = int(unit.size());
    EXPECT_EQ(encoder.Encode(bgr.data(), int(bgr.size()) - 1, unit.data(), 0, &bytes, nullptr), 0);
}

TEST(X264CodecNewEncoder, CallbackTakesTheConvertedPicture) {
    struct Seen {
        int bytes = 0, zero = -1, value = -1;
        uint8_t firstY = 0;
        // A static function, as the codec takes a plain function pointer; the context pointer
        // leads back to the object.
        static int Take(void* ctx, const uint8_t* picture, int bytes, int zero, uint8_t*, int value,
                        int* outputLength, int*) {
            auto* s = static_cast<Seen*>(ctx);
            s->bytes = bytes;
            s->zero = zero;
            s->value = value;
            s->firstY = picture[0];
            *outputLength = 0;
            return 1;
        }
    } seen;
    CX264CodecNew codec(4, 2, 24);
    codec.SetEncoderCallback(&Seen::Take, &seen);
    ASSERT_EQ(codec.Open(CCodec::kEncoder), 1);
    std::vector<uint8_t> bgr(4 * 2 * 3, 255);  // white
    uint8_t out[64];
    int bytes = sizeof out;
    EXPECT_EQ(codec.Encode(bgr.data(), int(bgr.size()), out, 1, &bytes, nullptr), 1);
    // 4 x 2 pixels in I420: 8 luma bytes and 2 for each chroma plane.
    EXPECT_EQ(seen.bytes, 12);
    EXPECT_EQ(seen.zero, 0);
    EXPECT_EQ(seen.value, 1);
    // White in video range: (255 * 220 >> 8) + 16 = 235.
    EXPECT_EQ(seen.firstY, 235);
}

TEST(X264CodecEncoder, FrameFormatCarriesKeyFlagAndSequence) {
    const int w = 64, h = 48;
    CX264Codec codec(w, h, 24);
    codec.SetEncoderParameters(10, 300);
    ASSERT_EQ(codec.Open(CCodec::kEncoder), 1);
    // The 300 passed above does not stand at this width.
    EXPECT_EQ(codec.EncoderBitRate(), 64);  // narrower than 352
    CX264CodecNew decoder(w, h, 24);
    ASSERT_EQ(decoder.Open(CCodec::kDecoder), 1);
    std::vector<uint8_t> unit(100000), picture(size_t(w) * h * 3);
    for (int n = 0; n < 4; ++n) {
        const auto bgr = testPicture(w, h, n);
        int bytes = int(unit.size());
        ASSERT_EQ(
            codec.Encode(bgr.data(), int(bgr.size()), unit.data(), n == 0 ? 1 : 0, &bytes, nullptr),
            1);
        ASSERT_GT(bytes, 6);
        EXPECT_EQ(unit[0], n == 0 ? 1 : 0) << n;
        // The sequence byte starts at 1, not 0.
        EXPECT_EQ(unit[1], n + 1) << n;
        // Annex B behind the two bytes.
        EXPECT_EQ(unit[2] | unit[3], 0);
        // The decoder belongs to the other format and expects a bare stream, so the flag and
        // sequence bytes are cut off first.
        std::vector<uint8_t> body(unit.begin() + 2, unit.begin() + bytes);
        int out = 0;
        EXPECT_EQ(decoder.Decode(body.data(), int(body.size()), picture.data(), int(picture.size()),
                                 &out, 1),
                  1);
    }
    CX264Codec wrongBits(w, h, 16);
    EXPECT_EQ(wrongBits.Open(CCodec::kEncoder), 0);
}

}  // namespace
