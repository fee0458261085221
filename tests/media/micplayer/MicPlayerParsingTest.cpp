// The player's own parsing and wire bytes: the stream list, the mic URL rule,
// the NetStream command, and the packet bodies from an RTMP peer.
#include <gtest/gtest.h>

#include <cstring>

#include "localservice/common/Bytes.h"
#include "media/micplayer/MicContext.h"
#include "media/micplayer/MicDecoders.h"
#include "media/micplayer/MicSocketThread.h"
#include "media/micplayer/NetStreamCommand.h"
#include "media/micplayer/SpsSize.h"
#include "media/micplayer/StreamList.h"

namespace {

using namespace micplayer;

// The mic number comes from the URL, not from the position in the list: room_12_2 comes first and
// is mic 2, and the 12 before the last underscore does not count.
TEST(StreamListTest, MicUrlsFollowTheNumberAfterTheLastUnderscore) {
    const char* text =
        "v=0\r\no=- 0 0 IN IP4 1.2.3.4\r\nc=IN IP4 1.2.3.4\r\n"
        "m=video 1935 RTMP 96\r\na=control:rtmp://h/live/room_12_2\r\na=other:x\r\n"
        "m=audio 1935 RTMP 97\r\na=control:rtmp://h/live/room_12_0\r\n"
        "a=control:http://h/live/room_1\r\na=control:rtmp://h/live/room_1x\r\n";
    auto list = ParseStreamList(text);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].media, "video");
    EXPECT_EQ((*list)[0].port, "1935");
    EXPECT_EQ((*list)[0].protocol, "RTMP");
    EXPECT_EQ((*list)[0].format, "96");
    EXPECT_EQ((*list)[0].attributes[0].first, "control");
    EXPECT_EQ(MicUrl(*list, 0), "rtmp://h/live/room_12_0");
    // Two URLs look close to mic 1 but must not match: one is http rather than rtmp, the other has
    // an x after the digit.
    EXPECT_EQ(MicUrl(*list, 1), "");
    EXPECT_EQ(MicUrl(*list, 2), "rtmp://h/live/room_12_2");
}

TEST(StreamListTest, RejectsTextsThatAreNotStreamLists) {
    // The text has to begin with v=0 exactly, so even one leading space is refused, while v=0
    // alone without a line end is enough.
    for (const char* t : {"", "v=1\r\n", "<html>", " v=0"}) EXPECT_FALSE(ParseStreamList(t)) << t;
    EXPECT_TRUE(ParseStreamList("v=0"));
}

TEST(StreamListTest, ReadsOnlyTheFirst1024Bytes) {
    std::string text = "v=0\r\nm=video 0 RTMP 96\r\n";
    // The filler brings the text to 1014 bytes, so the first 1024 end inside the attribute, after
    // "a=c:rtmp".
    text += std::string(1024 - text.size() - 10, ';') + "\r\na=c:rtmp://h/a_0\r\n";
    auto list = ParseStreamList(text);
    ASSERT_TRUE(list);
    EXPECT_EQ(MicUrl(*list, 0), "");  // the attribute lies past the cap
}

TEST(StreamListTest, UrlsAreCutTo255Characters) {
    // The URL has 9 + 300 + 2 = 311 characters, and the cut to 255 removes the "_1". Mic 1 is
    // still found, so the number must be read before the URL is shortened.
    std::string url = "rtmp://h/" + std::string(300, 'x') + "_1";
    auto list = ParseStreamList("v=0\r\nm=video 0 RTMP 96\r\na=c:" + url + "\r\n");
    ASSERT_TRUE(list);
    EXPECT_EQ(MicUrl(*list, 1), url.substr(0, 255));
}

TEST(NetStreamCommandTest, MatchesTheHandWrittenBytes) {
    // The header announces 0x1b = 27 body bytes of type 0x14, an AMF0 command. They add up as 3 +
    // 12 for the name string, 9 for the number 0, 1 for null and 2 for the boolean, whose last
    // byte is the on/off flag.
    EXPECT_EQ(ls::hex(BuildReceiveCommand(kAudio, false)),
              ls::hex(ls::unhex("48 000000 00001b 14 | 02 000c 72656365697665 417564696f |"
                                " 00 0000000000000000 | 05 | 01 00")));
    EXPECT_EQ(ls::hex(BuildReceiveCommand(kVideo, true)),
              ls::hex(ls::unhex("48 000000 00001b 14 | 02 000c 72656365697665 566964656f |"
                                " 00 0000000000000000 | 05 | 01 01")));
}

TEST(AvcHeaderTest, SequenceHeaderBecomesStartCodedParameterSets) {
    auto body =
        ls::unhex("17 00 000000 | 01 42 c0 1e ff e1 | 0004 67 42 c0 1e | 01 | 0003 68 ce 3c");
    std::vector<uint8_t> out;
    ASSERT_TRUE(AvcSequenceHeaderToAnnexB(body.data(), body.size(), &out));
    EXPECT_EQ(ls::hex(out), ls::hex(ls::unhex("00000001 67 42 c0 1e 00000001 68 ce 3c")));
}

// Each body ends at a different step of the walk through the lengths. In the second, for example,
// 00ff announces 255 SPS bytes where two follow.
TEST(AvcHeaderTest, LengthsPastTheBodyAreRefused) {
    const char* cases[] = {
        "17 00 000000 01 42 c0 1e ff e1",                           // cut before the SPS length
        "17 00 000000 01 42 c0 1e ff e1 00ff 67 42",                // SPS past the body
        "17 00 000000 01 42 c0 1e ff e1 0002 67 42 01",             // PPS length missing
        "17 00 000000 01 42 c0 1e ff e1 0002 67 42 01 0009 68 ce",  // PPS past the body
    };
    for (const char* c : cases) {
        auto body = ls::unhex(c);
        std::vector<uint8_t> out;
        EXPECT_FALSE(AvcSequenceHeaderToAnnexB(body.data(), body.size(), &out)) << c;
    }
}

// The conversion works in place: a start code is as long as the four-byte length it replaces, so
// the size stays the same. The bad inputs cover a NAL cut short, leftover bytes too few for a
// length, and ffffffff, which would wrap a 32-bit sum of offset and length.
TEST(AvcHeaderTest, EveryNalLengthBecomesAStartCode) {
    auto au = ls::unhex("00000002 06 05 | 00000003 65 88 84");
    ASSERT_TRUE(LengthPrefixedToAnnexB(au.data(), au.size()));
    EXPECT_EQ(ls::hex(au), ls::hex(ls::unhex("00000001 06 05 00000001 65 88 84")));
    for (const char* bad : {"00000004 65 88", "00000001 65 0000", "000001", "ffffffff 65"}) {
        auto b = ls::unhex(bad);
        EXPECT_FALSE(LengthPrefixedToAnnexB(b.data(), b.size())) << bad;
    }
}

TEST(SpsSizeTest, ReadsTheCroppedPictureSize) {
    // x264 baseline 176x144: 11 x 9 macroblocks, no cropping.
    auto sps176 = ls::unhex("67 42 c0 0a da 0b 13 b0 11 00 00 03 00 01 00 00 03 00 1e 8f 12 26 a0");
    int w = 0, h = 0;
    ASSERT_TRUE(SpsPictureSize(sps176.data(), sps176.size(), &w, &h));
    EXPECT_EQ(w, 176);
    EXPECT_EQ(h, 144);
    // Ends before the fields that hold the size. The PPS below fails for another reason: the low
    // five bits of 0x68 give NAL type 8, where an SPS has 7.
    auto cut = ls::unhex("67 42 c0");
    EXPECT_FALSE(SpsPictureSize(cut.data(), cut.size(), &w, &h));
    auto pps = ls::unhex("68 ce 3c 80");
    EXPECT_FALSE(SpsPictureSize(pps.data(), pps.size(), &w, &h));
}

// The first five bits hold the audio object type. At 64000 they are 00101, or 5 for SBR, with two
// channels; at 32000 they are 11101, or 29 for parametric stereo, with a one-channel core.
TEST(AudioConfigTest, DerivedConfigurationFollowsTheBitRate) {
    EXPECT_EQ(ls::hex(BuildAudioSpecificConfig(64000)), ls::hex(ls::unhex("2b 92 08 00")));
    EXPECT_EQ(ls::hex(BuildAudioSpecificConfig(32000)), ls::hex(ls::unhex("eb 8a 08 00")));
}

// Hostile packets from an RTMP peer go through the decoding step without
// harm and produce no callback.
class PacketProcessingTest : public ::testing::Test {
  protected:
    // Fills the contexts by hand, so packets can be fed without a connection. The callbacks are
    // lambdas without captures, which convert to plain function pointers, so their state has to
    // travel through the context pointers.
    PacketProcessingTest() {
        player_.onEvent = [](int event, void* ctx, void*, int) {
            static_cast<PacketProcessingTest*>(ctx)->events_.push_back(event);
        };
        player_.context = this;
        mic_.player = &player_;
        mic_.output.assign(kOutputBytes, 0);
        mic_.onVideo = [](void* ctx, const uint8_t*, int) { ++*static_cast<int*>(ctx); };
        mic_.videoContext = &pictures_;
        mic_.onAudio = [](void* ctx, const uint8_t*, int) { ++*static_cast<int*>(ctx); };
        mic_.audioContext = &blocks_;
        mic_.audioBitRate = 64;
    }
    // The body is taken by value, which gives the packet writable storage that lives until
    // ProcessMicPacket returns. In RTMP, type 8 is audio and type 9 is video.
    void Feed(uint8_t type, std::vector<uint8_t> body) {
        RTMPPacket p = {};
        p.m_packetType = type;
        p.m_body = reinterpret_cast<char*>(body.data());
        p.m_nBodySize = uint32_t(body.size());
        ProcessMicPacket(mic_, &p);
    }
    MicPlayer player_;
    MicContext mic_;
    std::vector<int> events_;
    int pictures_ = 0;
    int blocks_ = 0;
};

TEST_F(PacketProcessingTest, BadBodiesAreDropped) {
    // The order matters: these first four bodies arrive before a valid header has set up a
    // decoder, the later ones after it.
    Feed(9, {});
    Feed(9, {0x17});
    Feed(9, ls::unhex("17 00 000000 01 42 c0 1e ff e1 00ff 67"));  // SPS past the body
    Feed(9, ls::unhex("17 01 000000 0000ffff 65 88"));             // no decoder yet
    // A valid header, then frames whose NAL lengths run past the body.
    Feed(9, ls::unhex("17 00 000000 01 42 c0 0a ff e1 0017 67 42 c0 0a da 0b 13 b0 11 00 00 03"
                      " 00 01 00 00 03 00 1e 8f 12 26 a0 01 0004 68 ce 0f c8"));
    // Announces 0x1000 = 4096 bytes where three follow; the next body is even too short to hold a
    // length.
    Feed(9, ls::unhex("17 01 000000 00001000 65 88 84"));
    Feed(9, ls::unhex("17 01 000000 0000"));
    Feed(9, ls::unhex("27 01 000000 00000003 41 9a 00"));
    Feed(8, ls::unhex("af 00"));  // configuration from the bit rate
    Feed(8, ls::unhex("af 01 ff ff ff ff ff ff ff ff"));
    Feed(8, ls::unhex("af 00 12 10"));
    Feed(8, ls::unhex("af 01 de 04 00 26 20 54 e5 00 00"));
    Feed(8, ls::unhex("af 01"));
    Feed(8, {});
    // Type 7 is neither audio nor video.
    Feed(7, ls::unhex("00 01 02"));
    EXPECT_EQ(pictures_, 0);
    ASSERT_GE(events_.size(), 1u);
    // Event 4 has to be the first one, so the bad bodies fed before the valid header raised no
    // event.
    EXPECT_EQ(events_[0], 4);
    EXPECT_EQ(mic_.videoInfo.width, 176u);
    EXPECT_EQ(mic_.videoInfo.height, 144u);
}

TEST_F(PacketProcessingTest, VideoWaitsForAKeyFrameAndSkipsWhileOff) {
    mic_.keyFrameSeen = false;
    // In the first byte the high four bits give the frame type: 0x27 is an inter frame, 0x17 a key
    // frame.
    Feed(9, ls::unhex("27 01 000000 00000003 41 9a 00"));  // inter frame before any key frame
    EXPECT_FALSE(mic_.keyFrameSeen);
    mic_.videoOn = false;
    // A key frame that arrives while video is off must not count, or decoding would resume later
    // on inter frames whose reference was skipped.
    Feed(9, ls::unhex("17 01 000000 00000003 65 88 84"));
    EXPECT_FALSE(mic_.keyFrameSeen);
    mic_.videoOn = true;
    Feed(9, ls::unhex("17 01 000000 00000003 65 88 84"));
    EXPECT_TRUE(mic_.keyFrameSeen);
    mic_.keyFrameSeen = false;
    // Apart from its size this matches the inter frame refused above: the same two leading bytes,
    // then zeros. So the size alone makes it count.
    std::vector<uint8_t> big(6001, 0);
    big[0] = 0x27;
    big[1] = 0x01;
    Feed(9, big);  // a large inter frame counts as a key frame
    EXPECT_TRUE(mic_.keyFrameSeen);
}

}  // namespace
