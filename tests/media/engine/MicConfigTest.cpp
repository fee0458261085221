/*
 * Pins down how the text describing a room's mics becomes audio and video settings, and how codec
 * names, ids and picture sizes map to numbers. Parse splits the text into brace groups; GroupOf
 * then finds the group that lists a mic, and AudioSettings and VideoSettings read that group's
 * keys into a record. A successful Parse therefore comes before any settings are read. The tests
 * from the codec tables on need no text: they check the lookups and the records built from them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "media/engine/mic/CRoomMicConfig.h"

namespace {

// The list after m names the mics served, here 1 and 2; both share the keys that follow. h stands
// ahead of ch on purpose of the search: keys are found by plain text, so the first "h=" must be
// the height.
const char* kOneGroup =
    "{m1,2;w=320;h=240;f=15;cv=x264;bv=300;abr=0;s=44;b=16;ch=2;ca=aac;ba=64;cbr=0}";

// Expected return value and outputs of one Parse call. bigVideo is 1 when a text with a group does
// not say otherwise.
struct ParseCase {
    const char* name;
    const char* text;
    int result;
    int micCount;
    int bigVideo;
};

class MicConfigParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MicConfigParse, CountsMicsAndReadsTheBigFlag) {
    const ParseCase& c = GetParam();
    CRoomMicConfig config;
    // No row expects -7 or 77, so an output that Parse failed to write shows up, also in the rows
    // where it returns 0.
    int count = -7;
    uint8_t big = 77;
    EXPECT_EQ(config.Parse(c.text, &count, &big), c.result);
    EXPECT_EQ(count, c.micCount);
    EXPECT_EQ(big, c.bigVideo);
}

// micCount adds up the entries of all groups: m0 and m1,2,3 give 1 + 3 = 4. Unbalanced or nested
// braces fail with a count of 0 but leave the flag at 1, while a text without any brace gives 0
// for the flag even though it says big=1.
INSTANTIATE_TEST_SUITE_P(
    Texts, MicConfigParse,
    ::testing::Values(ParseCase{"oneGroup", kOneGroup, 1, 2, 1},
                      ParseCase{
                          "blanks",
                          " { m1 , 2 ; w = 320 ; h=240;f=15;cv=x264;bv=300;abr=0;s=44;b=16;ch=2;"
                          "ca=aac;ba=64;cbr = 0 }\t\n",
                          1, 2, 1},
                      ParseCase{"bigOff", "big=0{m1,2;w=320;h=240}", 1, 2, 0},
                      ParseCase{"bigOffAfter", "{m0;w=176}big = 0", 1, 1, 0},
                      ParseCase{"noGroup", "big=1;w=320", 0, 0, 0},
                      ParseCase{"twoGroups", "{m0;w=176}{m1,2,3;w=352}", 1, 4, 1},
                      ParseCase{"unclosed", "{m0;w=176", 0, 0, 1},
                      ParseCase{"crossed", "{m0;w=176{m1}}", 0, 0, 1},
                      ParseCase{"closeFirst", "{m0;w=1}}{", 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A null text is turned away before the outputs are touched, unlike malformed text, which sets the
// count to 0.
TEST(MicConfigParse, NoTextLeavesTheOutputsAlone) {
    CRoomMicConfig config;
    int count = -7;
    uint8_t big = 77;
    EXPECT_EQ(config.Parse(nullptr, &count, &big), 0);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(big, 77);
}

TEST(MicConfigParse, TextAboveTheLimitIsNotUsed) {
    std::string text = "{m0;w=176;h=144}";
    // The group alone is well formed; the padding brings the text to 1116 characters. It is
    // refused whole rather than cut to its readable start, and no mic has a group afterwards.
    text += std::string(1100, 'x');
    CRoomMicConfig config;
    int count = 0;
    uint8_t big = 0;
    EXPECT_EQ(config.Parse(text.c_str(), &count, &big), 0);
    EXPECT_EQ(config.GroupOf(0), nullptr);
}

TEST(MicConfigSettings, ReadsAMicOfTheGroup) {
    CRoomMicConfig config;
    int count = 0;
    uint8_t big = 0;
    ASSERT_EQ(config.Parse(kOneGroup, &count, &big), 1);
    STRU_AUDIO_CONFIG_EX audio;
    ASSERT_EQ(config.AudioSettings(2, &audio), 1);
    // The text gives the rate in thousands, but 44 stands for 44100, not 44000; in a later test 48
    // becomes 48000.
    EXPECT_EQ(audio.miSampleRate, 44100);
    EXPECT_EQ(audio.miBitsPerSample, 16);
    EXPECT_EQ(audio.miChannels, 2);
    EXPECT_STREQ(audio.mszCodecName, "aac");
    EXPECT_EQ(audio.miBitRate, 64);
    EXPECT_EQ(audio.miCbr, 0);
    STRU_VIDEO_CONFIG_EX video;
    ASSERT_EQ(config.VideoSettings(2, &video), 1);
    EXPECT_EQ(video.miWidth, 320);
    EXPECT_EQ(video.miHeight, 240);
    EXPECT_EQ(video.miFrameRate, 15);
    EXPECT_STREQ(video.mszCodecName, "x264");
    EXPECT_EQ(video.miBitRate, 300);
    EXPECT_EQ(video.miAbr, 0);
    // Mic 3 has no group: nothing is read.
    STRU_AUDIO_CONFIG_EX none;
    EXPECT_EQ(config.AudioSettings(3, &none), 0);
    EXPECT_EQ(none.miSampleRate, 0);
    EXPECT_EQ(none.mszCodecName[0], 0);
}

// served tells whether GroupOf finds a group for the mic.
struct GroupCase {
    int mic;
    bool served;
};

class MicConfigGroupOf : public ::testing::TestWithParam<GroupCase> {};

TEST_P(MicConfigGroupOf, MatchesWholeEntriesOnly) {
    CRoomMicConfig config;
    int count = 0;
    uint8_t big = 0;
    // The listed mics are 12 and 3. Mics 1 and 2 are only digits of 12, and 32 merely begins with
    // 3, so a match on part of an entry would wrongly serve them.
    ASSERT_EQ(config.Parse("{m12,3;w=1;h=2;f=3;cv=h264;bv=4;abr=5}", &count, &big), 1);
    EXPECT_EQ(config.GroupOf(GetParam().mic) != nullptr, GetParam().served) << GetParam().mic;
}

INSTANTIATE_TEST_SUITE_P(Mics, MicConfigGroupOf,
                         ::testing::Values(GroupCase{12, true}, GroupCase{3, true},
                                           GroupCase{1, false}, GroupCase{2, false},
                                           GroupCase{32, false}, GroupCase{0, false},
                                           GroupCase{17, false}, GroupCase{-1, false}));

TEST(MicConfigSettings, PlainKeySearchFindsTheEndOfALongerKey) {
    CRoomMicConfig config;
    int count = 0;
    uint8_t big = 0;
    // ch=2 comes before h=240, so the search for "h=" stops at the end of "ch=" and the height
    // reads as 2. The order of keys in a text thus matters.
    ASSERT_EQ(config.Parse("{m1;w=320;ch=2;h=240;f=15;cv=x264;bv=300;abr=0}", &count, &big), 1);
    STRU_VIDEO_CONFIG_EX video;
    ASSERT_EQ(config.VideoSettings(1, &video), 1);
    EXPECT_EQ(video.miHeight, 2);
}

TEST(MicConfigSettings, MissingKeyStopsTheReadingKeepingEarlierFields) {
    CRoomMicConfig config;
    int count = 0;
    uint8_t big = 0;
    // The channel count is read before the codec name, so without it the name stays empty although
    // the text holds ca=aac. The return value of 0 does not mean an untouched record: rate and
    // bits are already filled in.
    ASSERT_EQ(config.Parse("{m1;s=48;b=16;ca=aac;ba=64;cbr=0}", &count, &big), 1);
    STRU_AUDIO_CONFIG_EX audio;
    EXPECT_EQ(config.AudioSettings(1, &audio), 0);  // no "ch"
    EXPECT_EQ(audio.miSampleRate, 48000);
    EXPECT_EQ(audio.miBitsPerSample, 16);
    EXPECT_EQ(audio.miChannels, 0);
    EXPECT_EQ(audio.mszCodecName[0], 0);
}

TEST(MicConfigSettings, ValuesAreCutAtFifteenCharacters) {
    std::string value;
    // The value has 20 letters, a to t; the first 15 are kept and the read still succeeds. Only an
    // absent key returns false.
    ASSERT_TRUE(CRoomMicConfig::ReadValue("{m1;cv=abcdefghijklmnopqrst}", "cv", &value));
    EXPECT_EQ(value, "abcdefghijklmno");
    EXPECT_FALSE(CRoomMicConfig::ReadValue("{m1;cv=x}", "ca", &value));
}

// One id means different codecs for audio and video: 4 is aac in one table and divx in the other.
struct CodecIdCase {
    int id;
    const char* audio;
    const char* video;
};

class CodecTables : public ::testing::TestWithParam<CodecIdCase> {};

TEST_P(CodecTables, NamesOfIds) {
    EXPECT_STREQ(media::AudioCodecName(GetParam().id), GetParam().audio);
    EXPECT_STREQ(media::VideoCodecName(GetParam().id), GetParam().video);
}

// Ids 0 and 8 lie outside both tables, and 6 and 7 outside the audio one. They give an empty
// string, not null, which EXPECT_STREQ would tell apart.
INSTANTIATE_TEST_SUITE_P(Ids, CodecTables,
                         ::testing::Values(CodecIdCase{0, "", ""}, CodecIdCase{1, "mp3", "mpeg4"},
                                           CodecIdCase{2, "g7231", "h263"},
                                           CodecIdCase{3, "g7221", "vcm"},
                                           CodecIdCase{4, "aac", "divx"},
                                           CodecIdCase{5, "opus", "h264"},
                                           CodecIdCase{6, "", "vp8"}, CodecIdCase{7, "", "x264"},
                                           CodecIdCase{8, "", ""}));

// These numbers are a separate scheme from the ids above: aac has id 4 but number 11. 0 means no
// number, which g7231 gets despite having an id.
TEST(CodecTables, ChannelNumbersIgnoreCase) {
    EXPECT_EQ(media::AudioCodecNumber("AAC"), 11);
    EXPECT_EQ(media::AudioCodecNumber("mp3"), 2);
    EXPECT_EQ(media::AudioCodecNumber("g7221"), 6);
    EXPECT_EQ(media::AudioCodecNumber("Opus"), 13);
    EXPECT_EQ(media::AudioCodecNumber("g7231"), 0);
    EXPECT_EQ(media::VideoCodecNumber("X264"), 29);
    EXPECT_EQ(media::VideoCodecNumber("h264"), 10);
    EXPECT_EQ(media::VideoCodecNumber("mpeg4"), 1);
    EXPECT_EQ(media::VideoCodecNumber("h263"), 3);
    EXPECT_EQ(media::VideoCodecNumber("vcm"), 4);
    EXPECT_EQ(media::VideoCodecNumber("divx"), 5);
    EXPECT_EQ(media::VideoCodecNumber("vp8"), 12);
    EXPECT_EQ(media::VideoCodecNumber("h265"), 0);
}

// The classes do not grow with the picture: 264x216 is 4 while the larger 352x288 is 3. 352x240
// shares class 3 with 352x288.
TEST(CodecTables, SizeClasses) {
    EXPECT_EQ(media::VideoSizeClass(128, 96), 1);
    EXPECT_EQ(media::VideoSizeClass(176, 144), 2);
    EXPECT_EQ(media::VideoSizeClass(352, 288), 3);
    EXPECT_EQ(media::VideoSizeClass(264, 216), 4);
    EXPECT_EQ(media::VideoSizeClass(576, 432), 5);
    EXPECT_EQ(media::VideoSizeClass(352, 240), 3);
}

TEST(StreamRecords, InfoConversions) {
    const STRU_AUDIO_INFO_EX a = media::AudioInfoEx(4, 44100, 64, 2, 16, 7001);
    EXPECT_EQ(a.miSampleRate, 44100);
    EXPECT_EQ(a.miBitRate, 64);
    EXPECT_EQ(a.miChannels, 2);
    EXPECT_EQ(a.miBitsPerSample, 16);
    EXPECT_STREQ(a.mszCodecName, "aac");
    EXPECT_EQ(a.miChannelId, 7001u);
    EXPECT_STREQ(media::AudioInfoEx(8, 1, 1, 1, 1, 1).mszCodecName, "");
    // After the codec id the video call takes frame rate, width, height, bit count and channel id.
    // It has no bit rate argument, so that field is 0.
    const STRU_VIDEO_INFO_EX v = media::VideoInfoEx(7, 15, 320, 240, 16, 7002);
    EXPECT_EQ(v.miWidth, 320);
    EXPECT_EQ(v.miHeight, 240);
    EXPECT_EQ(v.miFrameRate, 15);
    EXPECT_STREQ(v.mszCodecName, "x264");
    EXPECT_EQ(v.miBitCount, 16);
    EXPECT_EQ(v.miBitRate, 0);
    EXPECT_EQ(v.miChannelId, 7002u);
    EXPECT_STREQ(media::VideoInfoEx(8, 1, 1, 1, 1, 1).mszCodecName, "");
}

TEST(StreamRecords, Summaries) {
    STRU_AUDIO_CONFIG_EX audio;
    audio.miSampleRate = 44100;
    audio.miBitRate = 64;
    audio.miChannels = 2;
    audio.miBitsPerSample = 16;
    media::CopyCodecName(audio.mszCodecName, "AAC");
    STRU_AUDIO_SUMMARY as{};
    ASSERT_EQ(media::AudioSummary(audio, &as), 1);
    EXPECT_EQ(as.mbyCodecId, 4);
    EXPECT_EQ(as.miSampleRate, 44100u);
    EXPECT_EQ(as.miBitRate, 64);
    EXPECT_EQ(as.mbyChannels, 2);
    EXPECT_EQ(as.mbyBitsPerSample, 16);
    media::CopyCodecName(audio.mszCodecName, "speex");
    // A codec without an id makes the summary fail before anything is written; the 5 set here must
    // survive.
    STRU_AUDIO_SUMMARY untouched{};
    untouched.miSampleRate = 5;
    EXPECT_EQ(media::AudioSummary(audio, &untouched), 0);
    EXPECT_EQ(untouched.miSampleRate, 5u);

    STRU_VIDEO_CONFIG_EX video;
    video.miWidth = 576;
    video.miHeight = 432;
    video.miBitRate = 300;
    video.miFrameRate = 15;
    media::CopyCodecName(video.mszCodecName, "x264");
    STRU_VIDEO_SUMMARY vs{};
    ASSERT_EQ(media::VideoSummary(video, &vs), 1);
    EXPECT_EQ(vs.mbyCodecId, 7);
    // 576x432 reduced to its size class; the summary carries the class in place of the width and
    // height.
    EXPECT_EQ(vs.mbySizeClass, 5);
    EXPECT_EQ(vs.miBitRate, 300u);
    EXPECT_EQ(vs.mbyFrameRate, 15);
    // Offsets the app reads.
    EXPECT_EQ(offsetof(STRU_VIDEO_SUMMARY, miBitRate), 4u);
    EXPECT_EQ(offsetof(STRU_VIDEO_SUMMARY, mbyFrameRate), 8u);
    media::CopyCodecName(video.mszCodecName, "theora");
    EXPECT_EQ(media::VideoSummary(video, &vs), 0);
}

}  // namespace
