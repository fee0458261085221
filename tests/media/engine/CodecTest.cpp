/*
 * Checks the AAC and H.264 codecs by decoding stored streams and comparing the result with stored
 * raw output. A stream is split into units that go one at a time through an opened codec, and the
 * joined output must match exactly for video and within one sample step for audio. Two tables
 * first fix the AAC configuration bytes and object types that the audio tests later expect from a
 * decoder. Other tests cover size changes, tight buffers and refused input. The codec needs its
 * parameters before Open, and Open before Decode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "media/engine/codecs/AacConfig.h"
#include "media/engine/codecs/CAACCodec.h"
#include "media/engine/codecs/CAacDecoder.h"
#include "media/engine/codecs/CX264Codec.h"
#include "media/engine/codecs/CX264CodecNew.h"
#include "platform/foundation/Log.h"
#include "tests/media/engine/MediaFixtures.h"

using namespace mediatest;

namespace {

// AudioSpecificConfig bytes written by hand from ISO/IEC 14496-3 1.6.2.1:
// objectType(5) rateIndex(4) [rate(24)] channels(4) [extRateIndex(4)
// objectType(5)] frameLength(1) dependsOnCore(1) extension(1).
struct AscCase {
    // Stream parameters and the bytes they must give. Empty bytes mean that the combination is
    // refused.
    int objectType, rate, channels;
    Bytes golden;
};

class AudioSpecificConfig : public ::testing::TestWithParam<AscCase> {};

TEST_P(AudioSpecificConfig, MatchesHandWrittenBits) {
    const AscCase& c = GetParam();
    EXPECT_EQ(aac::BuildAudioSpecificConfig(c.objectType, c.rate, c.channels), c.golden);
}

// The bits are packed from the top and padded with zeros to whole bytes. Types 5 and 29 name half
// the output rate first, as the core runs at 22050 for 44100, and take 25 bits, so a fourth byte
// holds only padding. 50000 is not in the rate table, so index 15 is followed by the rate in 24
// bits. Channel counts 0 and 7 give nothing.
INSTANTIATE_TEST_SUITE_P(Iso14496, AudioSpecificConfig,
                         ::testing::Values(
                             // 00010 0100 0010 000
                             AscCase{2, 44100, 2, {0x12, 0x10}},
                             // 00010 0011 0010 000
                             AscCase{2, 48000, 2, {0x11, 0x90}},
                             // 00010 1011 0001 000
                             AscCase{2, 8000, 1, {0x15, 0x88}},
                             // 00101 0111(22050) 0010 0100(44100) 00010 000
                             AscCase{5, 44100, 2, {0x2B, 0x92, 0x08, 0x00}},
                             // 00101 0110(24000) 0010 0011(48000) 00010 000
                             AscCase{5, 48000, 2, {0x2B, 0x11, 0x88, 0x00}},
                             // 11101 0111 0001(mono core) 0100 00010 000
                             AscCase{29, 44100, 2, {0xEB, 0x8A, 0x08, 0x00}},
                             // 00010 1111 000000001100001101010000(50000) 0010 000
                             AscCase{2, 50000, 2, {0x17, 0x80, 0x61, 0xA8, 0x10}},
                             AscCase{2, 44100, 0, {}}, AscCase{2, 44100, 7, {}}));

struct AotCase {
    int rate, channels, bitRate, objectType;
};

class AacObjectType : public ::testing::TestWithParam<AotCase> {};

TEST_P(AacObjectType, FollowsTheRateChannelAndBitRateRule) {
    const AotCase& c = GetParam();
    EXPECT_EQ(aac::ChooseObjectType(c.rate, c.channels, c.bitRate), c.objectType);
}

// The rows stand on both sides of the limits. Stereo at 44100 takes type 29 from 16000 to 44000
// bit/s and type 5 outside that range. Stereo at 48000 takes 29 below 64000, 5 from there, and 2
// from 320000 up. The mono rows and 22050 stay at 5 whatever the bit rate.
INSTANTIATE_TEST_SUITE_P(
    Rule, AacObjectType,
    ::testing::Values(AotCase{44100, 2, 64000, 5}, AotCase{44100, 2, 32000, 29},
                      AotCase{44100, 2, 16000, 29}, AotCase{44100, 2, 44000, 29},
                      AotCase{44100, 2, 15999, 5}, AotCase{44100, 2, 44001, 5},
                      AotCase{44100, 1, 32000, 5}, AotCase{48000, 2, 63999, 29},
                      AotCase{48000, 2, 64000, 5}, AotCase{48000, 2, 319999, 5},
                      AotCase{48000, 2, 320000, 2}, AotCase{48000, 1, 320000, 5},
                      AotCase{22050, 2, 320000, 5}));

// Decodes every access unit of a stream into I420, frames back to back.
Bytes decodeAll(CX264CodecNew& codec, const std::vector<AccessUnit>& units, int capacity) {
    // A unit that does not decode adds nothing to the output, so callers find a failure as a size
    // that differs from the reference.
    Bytes out;
    Bytes picture(static_cast<size_t>(capacity));
    for (const auto& au : units) {
        int length = 0;
        if (codec.Decode(au.bytes.data(), int(au.bytes.size()), picture.data(), capacity, &length,
                         1) == 1) {
            out.insert(out.end(), picture.begin(), picture.begin() + length);
        }
    }
    return out;
}

class H264Fixture : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(H264Fixture, DecodesIdenticalToFfmpeg) {
    const auto [w, h] = GetParam();
    const std::string base = "h264_" + std::to_string(w) + "x" + std::to_string(h);
    const auto units = splitAccessUnits(readFixture(base + ".h264"));
    const Bytes reference = readFixture(base + ".yuv");
    ASSERT_EQ(units.size(), 60u);
    // The decoder has no earlier picture to refer to, so the stream has to begin with a key unit.
    ASSERT_TRUE(units[0].key);
    CX264CodecNew codec(w, h, 24);
    ASSERT_EQ(codec.Open(CCodec::kDecoder), 1);
    // An I420 picture takes w x h x 3 / 2 bytes, so this capacity is twice what is needed and
    // Decode never has to refuse for space.
    const Bytes decoded = decodeAll(codec, units, w * h * 3);
    // The size is checked first, so a lost picture is told apart from a wrong one.
    ASSERT_EQ(decoded.size(), reference.size());
    EXPECT_TRUE(decoded == reference);
    int rw = 0, rh = 0, bits = 0;
    codec.GetPictureInfo(&rw, &rh, &bits);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
}

// 264x216 is the size that is not a multiple of 16 either way: H.264 codes it as 272x224 and the
// decoder must crop it. A decoder that ignored the cropping would pass with the other sizes.
INSTANTIATE_TEST_SUITE_P(SizeClasses, H264Fixture,
                         ::testing::Values(std::pair{128, 96}, std::pair{176, 144},
                                           std::pair{352, 288}, std::pair{264, 216},
                                           std::pair{576, 432}, std::pair{320, 240}),
                         [](const auto& info) {
                             // The test framework accepts only letters, digits and underscores in
                             // these names, so the two sizes are joined with an x.
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

TEST(X264CodecNew, FollowsAResolutionChangeWithoutOverrunningTheBuffer) {
    const auto units = splitAccessUnits(readFixture("h264_change.h264"));
    ASSERT_EQ(units.size(), 120u);
    Bytes reference = readFixture("h264_176x144.yuv");
    const Bytes second = readFixture("h264_352x288.yuv");
    CX264CodecNew codec(176, 144, 24);
    ASSERT_EQ(codec.Open(CCodec::kDecoder), 1);
    // The buffer a caller would take for the first size, 76032 bytes. It holds the 38016 of a
    // 176x144 picture but not the 152064 of a 352x288 one.
    const int capacity = 176 * 144 * 3;
    Bytes out;
    int tooLarge = 0;
    for (const auto& au : units) {
        // Exactly the capacity, so that the sanitizer sees any overrun.
        auto* picture = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
        int length = 0;
        int r = codec.Decode(au.bytes.data(), int(au.bytes.size()), picture, capacity, &length, 1);
        // The picture has been decoded but not written. The length tells the room it needs, and
        // CopyPicture then fetches that same picture into a larger buffer; decoding the unit again
        // would feed it to the stream twice.
        if (r == CX264CodecNew::kPictureTooLarge) {
            ++tooLarge;
            EXPECT_EQ(length, 352 * 288 * 3 / 2);
            Bytes bigger(static_cast<size_t>(length));
            ASSERT_EQ(codec.CopyPicture(bigger.data(), length, &length), 1);
            out.insert(out.end(), bigger.begin(), bigger.end());
        } else {
            ASSERT_EQ(r, 1);
            out.insert(out.end(), picture, picture + length);
        }
        std::free(picture);
    }
    // The second half of the 120 units has the larger size, and the codec was opened for the
    // smaller one, so all 60 take the way through CopyPicture.
    EXPECT_EQ(tooLarge, 60);
    int w = 0, h = 0, bits = 0;
    codec.GetPictureInfo(&w, &h, &bits);
    EXPECT_EQ(w, 352);
    EXPECT_EQ(h, 288);
    // The stream is the two sizes one after the other, so the two references are joined in the
    // same order.
    reference.insert(reference.end(), second.begin(), second.end());
    ASSERT_EQ(out.size(), reference.size());
    EXPECT_TRUE(out == reference);
}

// The receive path's way: every unit read into one buffer with just the
// decoder's padding behind it (so the sanitizer sees a read past it),
// decoded in place, the picture taken from the lent planes, then the whole
// buffer overwritten before the next unit: a decoder that kept reading the
// caller's bytes after the call would decode garbage.
TEST(X264CodecNew, DecodesInPlaceAndLendsItsPlanes) {
    const auto units = splitAccessUnits(readFixture("h264_change.h264"));
    Bytes reference = readFixture("h264_176x144.yuv");
    const Bytes second = readFixture("h264_352x288.yuv");
    reference.insert(reference.end(), second.begin(), second.end());
    // One buffer serves all the units, so it is sized for the largest of them.
    size_t largest = 0;
    for (const auto& au : units) largest = std::max(largest, au.bytes.size());
    const size_t capacity = largest + size_t(CX264CodecNew::kInputPadding);
    auto* buffer = static_cast<uint8_t*>(std::malloc(capacity));
    ASSERT_NE(buffer, nullptr);
    // Started before the codec is made, so that a message logged while it opens is caught too.
    platform::LogCapture log;
    CX264CodecNew codec(176, 144, 24);
    ASSERT_EQ(codec.Open(CCodec::kDecoder), 1);
    Bytes out;
    for (const auto& au : units) {
        std::memcpy(buffer, au.bytes.data(), au.bytes.size());
        // The decoder may read past the end of the unit, and libavcodec wants that padding to be
        // zero. It has to be cleared again each round, because the last one left 0xA5 everywhere.
        std::memset(buffer + au.bytes.size(), 0, capacity - au.bytes.size());
        ASSERT_EQ(codec.DecodePadded(buffer, int(au.bytes.size())), 1);
        std::memset(buffer, 0xA5, capacity);
        int w = 0, h = 0, bits = 0;
        codec.GetPictureInfo(&w, &h, &bits);
        const uint8_t* plane[3] = {};
        int stride[3] = {};
        // The planes belong to the decoder, so they must still hold the picture after the input
        // buffer has been overwritten.
        ASSERT_EQ(codec.Planes(plane, stride), 1);
        for (int p = 0; p < 3; ++p) {
            // Chroma planes have half the size, rounded up. A 176x144 picture gives 25344 bytes of
            // luma and twice 88 x 72, or 38016 in all.
            const int pw = p ? (w + 1) / 2 : w, ph = p ? (h + 1) / 2 : h;
            ASSERT_GE(stride[p], pw);
            // A stride may be wider than the picture, so rows are taken one by one and the bytes
            // between them are left out.
            for (int row = 0; row < ph; ++row)
                out.insert(out.end(), plane[p] + row * stride[p], plane[p] + row * stride[p] + pw);
        }
    }
    std::free(buffer);
    ASSERT_EQ(out.size(), reference.size());
    EXPECT_TRUE(out == reference);
    // Read in place throughout, never copied.
    EXPECT_FALSE(log.contains("the decoder keeps its input"));
}

TEST(X264CodecNew, LargerStreamNeverWritesPastTheBuffer) {
    const auto units = splitAccessUnits(readFixture("h264_576x432.h264"));
    CX264CodecNew codec(128, 96, 24);
    ASSERT_EQ(codec.Open(CCodec::kDecoder), 1);
    const int capacity = 128 * 96 * 3;
    // The capacity told to the codec is 36864 bytes, and the 4096 behind it are the guard. The
    // marker fills both parts, so a write inside the allowed space shows as well.
    Bytes guarded(size_t(capacity) + 4096, 0xA5);
    for (size_t i = 0; i < 5; ++i) {
        int length = 0;
        EXPECT_EQ(codec.Decode(units[i].bytes.data(), int(units[i].bytes.size()), guarded.data(),
                               capacity, &length, 1),
                  CX264CodecNew::kPictureTooLarge);
        // The length is what the stream's own size needs, 373248 bytes, not what the codec was
        // opened for.
        EXPECT_EQ(length, 576 * 432 * 3 / 2);
    }
    // A picture that does not fit must not be written in part either, so the whole buffer is
    // checked.
    for (size_t i = 0; i < guarded.size(); ++i) ASSERT_EQ(guarded[i], 0xA5) << i;
}

TEST(X264CodecNew, NoInputReportsTheConfiguredSize) {
    CX264CodecNew codec(176, 144, 24);
    ASSERT_EQ(codec.Open(CCodec::kDecoder), 1);
    int length = 0;
    // Without input or output buffers the call succeeds and only reports a size: w x h x 3, or
    // 76032 bytes, which is twice an I420 picture of that size.
    EXPECT_EQ(codec.Decode(nullptr, 0, nullptr, 0, &length, 1), 1);
    EXPECT_EQ(length, 176 * 144 * 3);
    EXPECT_EQ(codec.GetCapability() & CCodec::kRepeatsFrames, 0u);
}

TEST(X264CodecNew, GarbageInputFailsQuietly) {
    CX264CodecNew codec(176, 144, 24);
    ASSERT_EQ(codec.Open(CCodec::kDecoder), 1);
    Bytes junk(3000);
    // A fixed pattern rather than random bytes, so a failure can be repeated. As 37 is odd, all
    // 256 byte values occur.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 37 + 11);
    Bytes out(176 * 144 * 3);
    int length = 0;
    // Only success is ruled out; which failure code comes back is left open.
    EXPECT_NE(codec.Decode(junk.data(), int(junk.size()), out.data(), int(out.size()), &length, 1),
              1);
}

TEST(X264Codec, DecoderNeverOpens) {
    CX264Codec codec(176, 144, 24);
    EXPECT_EQ(codec.Open(CCodec::kDecoder), 0);
    // This codec sets the flag that CX264CodecNew leaves clear, so a caller can tell the two apart
    // by capability.
    EXPECT_NE(codec.GetCapability() & CCodec::kRepeatsFrames, 0u);
}

// PCM of a whole stream decoded frame by frame.
Bytes decodeAudio(CAACCodec& codec, const std::vector<Bytes>& frames) {
    // The scratch buffer is far larger than one frame: 2048 stereo samples of 16 bits take 8192
    // bytes. A frame that fails is left out, so it shows as a shorter result.
    Bytes out, pcm(44100);
    for (const auto& f : frames) {
        int length = 0;
        if (codec.Decode(f.data(), int(f.size()), pcm.data(), int(pcm.size()), &length, 1) == 1) {
            out.insert(out.end(), pcm.begin(), pcm.begin() + length);
        }
    }
    return out;
}

// Largest difference between two 16-bit PCM streams of equal length.
int maxStep(const Bytes& a, const Bytes& b) {
    // The loop is bounded by the first stream alone, so callers must compare the sizes before they
    // call this.
    int worst = 0;
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
        int16_t x, y;
        // Copied out because a byte array promises no alignment for 16-bit values. The difference
        // is taken as int, since 32767 minus -32768 does not fit in 16 bits.
        std::memcpy(&x, &a[i], 2);
        std::memcpy(&y, &b[i], 2);
        worst = std::max(worst, std::abs(int(x) - int(y)));
    }
    return worst;
}

TEST(AACCodec, RawAccessUnitsWithAndWithoutHeaderMatchFfmpeg) {
    const auto adts = splitAdts(readFixture("aac_48000.aac"));
    const Bytes reference = readFixture("aac_48000.pcm");
    ASSERT_GT(adts.size(), 100u);
    std::vector<Bytes> frames;
    for (size_t i = 0; i < adts.size(); ++i) {
        const Bytes au = adtsPayload(adts[i]);
        // Even units get the header and odd ones go bare, so the decoder has to tell the two apart
        // frame by frame within one stream.
        frames.push_back(i % 2 ? au : lgFrame(au));
    }
    // The units are lent to libavcodec, which reads them in place.
    platform::LogCapture log;
    CAACCodec codec;
    // 48000 Hz stereo at 320 kbit/s or more is plain AAC-LC.
    codec.SetParameters(320, 48000, 2, 16);
    ASSERT_EQ(codec.Open(CCodec::kDecoder), 1);
    ASSERT_NE(codec.Decoder(), nullptr);
    EXPECT_EQ(codec.Decoder()->ObjectType(), 2);
    EXPECT_EQ(codec.Decoder()->AudioSpecificConfig(), (Bytes{0x11, 0x90}));
    const Bytes pcm = decodeAudio(codec, frames);
    EXPECT_FALSE(codec.Decoder()->IsAdts());
    ASSERT_EQ(pcm.size(), reference.size());
    // Decoders work in floating point and may round the last bit differently, so one step is
    // allowed where the video tests demand equal bytes.
    EXPECT_LE(maxStep(pcm, reference), 1);
    EXPECT_FALSE(log.contains("keeps its input"));
}

TEST(AACCodec, FirstAdtsFrameSwitchesTheDecoder) {
    const auto adts = splitAdts(readFixture("aac_44100.aac"));
    const Bytes reference = readFixture("aac_44100.pcm");
    platform::LogCapture log;
    CAACCodec codec;
    codec.SetParameters(64, 44100, 2, 16);
    // The 64 given above is in kbit/s and is kept in bit/s. With 44100 Hz stereo that is above the
    // limit for type 29, so the decoder opens with type 5.
    EXPECT_EQ(codec.BitRate(), 64000);
    ASSERT_EQ(codec.Open(CCodec::kDecoder), 1);
    EXPECT_EQ(codec.Decoder()->ObjectType(), 5);
    // The frames go in whole, with their ADTS headers. The decoder was opened for raw units and
    // has to switch at the first frame without losing it, or the sizes below would differ.
    const Bytes pcm = decodeAudio(codec, adts);
    EXPECT_TRUE(codec.Decoder()->IsAdts());
    ASSERT_EQ(pcm.size(), reference.size());
    EXPECT_LE(maxStep(pcm, reference), 1);
    EXPECT_FALSE(log.contains("keeps its input"));
}

TEST(AACCodec, RefusesWhatItCannotServe) {
    CAACCodec codec;
    int length = 7;
    uint8_t pcm[64];
    const uint8_t frame[] = {0x6C, 0x67, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(codec.Decode(frame, sizeof frame, pcm, sizeof pcm, &length, 1), 0);  // not open
    // Seven channels have no configuration bytes in the table above, so a decoder cannot be opened
    // for them.
    codec.SetParameters(64000, 44100, 7, 16);
    EXPECT_EQ(codec.Open(CCodec::kDecoder), 0);
    EXPECT_EQ(codec.Open(CCodec::kEncoder), 0);
    codec.SetParameters(64000, 44100, 2, 16);
    // The failed attempts must not spoil the object: with parameters it can serve, the same codec
    // opens.
    ASSERT_EQ(codec.Open(CCodec::kDecoder), 1);
    // A header cut short, and a frame whose PCM would not fit.
    EXPECT_EQ(codec.Decode(frame, 5, pcm, sizeof pcm, &length, 1), 0);
    const auto adts = splitAdts(readFixture("aac_44100.aac"));
    // Even 1024 stereo samples of 16 bits take 4096 bytes, far more than the 64 offered, so a
    // valid frame is refused for lack of room.
    EXPECT_EQ(codec.Decode(adts[0].data(), int(adts[0].size()), pcm, sizeof pcm, &length, 1), 0);
}

}  // namespace
