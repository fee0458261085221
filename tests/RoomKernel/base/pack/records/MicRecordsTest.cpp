/*
 * Checks the mic, speaker, queue and media server records against fixed wire bytes, in both
 * directions. The helper functions fill the audio and video descriptions that several rows share,
 * and the table rows run through the same pack, read and pack again check. The remaining tests pin
 * down what that check does not spell out: the size of each entry form, which parts are left out
 * when a flag is off, and what is kept when the bytes end early or the count is too high.
 */
#include "RoomKernel/base/pack/MicRecords.h"
#include "tests/RoomKernel/base/pack/records/RecordTestSupport.h"

using namespace rectest;

namespace {

// Takes 13 bytes on the wire: 44100 is 0xac44 and goes out as 44 ac 00 00, and the channel id 100
// closes the block as 64 00 00 00.
void Audio(STRU_AUDIO_INFO& a) {
    a.codecId = 4;
    a.samplesPerSecond = 44100;
    a.bitRateKbps = 64;
    a.channels = 2;
    a.bitsPerSample = 16;
    a.channelId = 100;
}

// Takes 12 bytes on the wire, with width, height and bit count as 16-bit values: 320 goes out as
// 40 01. The channel id is last, which the cut-short test relies on.
void Video(STRU_VIDEO_INFO& v) {
    v.codecId = 5;
    v.framesPerSecond = 15;
    v.width = 320;
    v.height = 240;
    v.bitCount = 24;
    v.channelId = 101;
}

// Same values as Audio but with no channel id, so this form takes 9 bytes instead of 13.
void MicAudio(MicAudioConfig& a) {
    a.codecId = 4;
    a.samplesPerSecond = 44100;
    a.bitRateKbps = 64;
    a.channels = 2;
    a.bitsPerSample = 16;
}

class MicGolden : public ::testing::TestWithParam<GoldenCase> {};
TEST_P(MicGolden, PacksAndReadsBack) {
    GetParam().check();
}

const GoldenCase kMicCases[] = {
    Case<STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID>("5415 empty mic",
                                              [](STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID& r) {
                                                  r.speakers.resize(1);
                                                  r.speakers[0].destination = 1001;
                                                  // The speaker stays 0, and the entry then ends with
                                                  // its eight zero bytes; no audio or video flag
                                                  // follows.
                                                  r.speakers[0].micIndex = 1;
                                              }),
    Case<STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID>("5415 audio and video",
                                              [](STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID& r) {
                                                  r.speakers.resize(1);
                                                  auto& s = r.speakers[0];
                                                  s.micIndex = 2;
                                                  s.speaker = 1002;
                                                  // Each flag is sent as a byte in front of its
                                                  // description and decides whether that description
                                                  // is there at all.
                                                  s.hasAudio = 1;
                                                  Audio(s.audio);
                                                  s.hasVideo = 1;
                                                  Video(s.video);
                                              }),
    Case<MicInfoList>("5413 three kinds",
                      [](MicInfoList& r) {
                          r.mics.resize(3);
                          auto& a = r.mics[0];
                          a.entryKind = 1;
                          a.videoSupported = 1;
                          MicAudio(a.audio);
                          // The bit rate 256000 is 0x3e800, sent as 00 e8 03 00. The block adds 7
                          // bytes and is present because videoSupported is 1.
                          a.video = {5, 2, 256000, 15};
                          a.micState = 1;
                          a.timeLength = 30;
                          a.manager = 1001;
                          a.speakTime = 60;
                          auto& b = r.mics[1];
                          // videoSupported stays 0, so the 7 video bytes are left out, while the
                          // state, times and manager after them are still sent, as zeros.
                          b.entryKind = 1;
                          b.micIndex = 1;
                          MicAudio(b.audio);
                          // An entry of kind 2 is just its kind and index, 02 02 on the wire.
                          r.mics[2].entryKind = 2;
                          r.mics[2].micIndex = 2;
                      }),
    Case<MicOrderList>("5348 queue",
                       [](MicOrderList& r) {
                           r.users = {1001, 1002};
                       }),
    Case<AvsListNotify>("5541 servers",
                        [](AvsListNotify& r) {
                            r.listType = 1;
                            r.servers.resize(1);
                            Set(r.servers[0].name, "avs1");
                            // Sent low byte first, as 7f 00 00 01; the port 9000 is 0x2328 and
                            // goes out as 28 23.
                            r.servers[0].address = 0x0100007f;
                            r.servers[0].port = 9000;
                        }),
    Case<STRU_CL_CRS_VOICE_CHAT_RQ>("5330 voice",
                                    [](STRU_CL_CRS_VOICE_CHAT_RQ& r) {
                                        r.requester = 1002;
                                        r.requested = 1001;
                                    }),
    Case<MicManagerNotify>("5419 give",
                           [](MicManagerNotify& r) {
                               r.userId = 1001;
                               // Sent as two bytes, 03 00. The vector has one more zero byte
                               // before the second user, which this row leaves unset.
                               r.operation = 3;
                               r.secondUser = 1002;
                           }),
    Case<STRU_RX_CL_CRS_MIC_STATE_CONTROL_ID>("5420 mic state",
                                              [](STRU_RX_CL_CRS_MIC_STATE_CONTROL_ID& r) {
                                                  r.userId = 1001;
                                                  r.micIndex = 1;
                                                  r.controlType = 2;
                                                  r.state = 1;
                                              }),
    Case<STRU_RX_CL_CRS_USER_AVS_CHANGE_ID>("5542 avs change",
                                            [](STRU_RX_CL_CRS_USER_AVS_CHANGE_ID& r) {
                                                r.userId = 1001;
                                                r.value1 = 5;
                                                r.value2 = 6;
                                            }),
};

INSTANTIATE_TEST_SUITE_P(Records, MicGolden, ::testing::ValuesIn(kMicCases), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

struct SizeCase {
    const char* name;
    size_t entryBytes;
};

class EntrySizes : public ::testing::TestWithParam<SizeCase> {};

// The golden messages hold one entry after the id and count.
TEST_P(EntrySizes, WorkedSizesOfOneEntry) {
    ls::Bytes b = Golden(GetParam().name);
    // The 3 is the two-byte id plus a one-byte count.
    EXPECT_EQ(b.size() - 3, GetParam().entryBytes);
}

// 17 = 8 for the destination, 1 for the index and 8 for the speaker. 44 = those 17, then a flag
// with 13 bytes of audio and a flag with 12 bytes of video.
INSTANTIATE_TEST_SUITE_P(Speakers, EntrySizes,
                         ::testing::Values(SizeCase{"5415 empty mic", 17},
                                           SizeCase{"5415 audio and video", 44}));

TEST(MicRecords, MicInfoEntryWorkedSizes) {
    // 35 with video, 28 without, 2 of kind 2, after the id and the u16 count.
    EXPECT_EQ(Golden("5413 three kinds").size(), 2u + 2u + 35u + 28u + 2u);
    auto r = Read<MicInfoList>(Golden("5413 three kinds"));
    ASSERT_EQ(r->mics.size(), 3u);
    EXPECT_EQ(r->mics[0].video.bitRate, 256000u);
    EXPECT_EQ(r->mics[0].speakTime, 60u);
    EXPECT_EQ(r->mics[1].video.codecId, 0);
    EXPECT_EQ(r->mics[2].micIndex, 2);
    EXPECT_EQ(r->mics[2].audio.samplesPerSecond, 0u);
}

TEST(MicRecords, SpeakerDescriptionsReadFromGoldenBytes) {
    auto r = Read<STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID>(Golden("5415 audio and video"));
    ASSERT_EQ(r->speakers.size(), 1u);
    const auto& s = r->speakers[0];
    EXPECT_EQ(s.speaker, 1002);
    EXPECT_EQ(s.audio.samplesPerSecond, 44100);
    EXPECT_EQ(s.audio.channelId, 100u);
    EXPECT_EQ(s.video.width, 320);
    EXPECT_EQ(s.video.height, 240);
    EXPECT_EQ(s.video.channelId, 101u);
}

TEST(MicRecords, SpeakerEntryCutShortKeepsZerosInTheMissingFields) {
    ls::Bytes b = Golden("5415 audio and video");
    // These are the bit count (18 00) and the channel id (65 00 00 00), so width and height
    // survive.
    b.erase(b.end() - 6, b.end());  // the video description loses its last six bytes
    auto r = Read<STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID>(b);
    // The incomplete entry is kept, unlike in the mic queue, where a partial entry is dropped.
    ASSERT_EQ(r->speakers.size(), 1u);
    EXPECT_EQ(r->speakers[0].video.width, 320);
    EXPECT_EQ(r->speakers[0].video.bitCount, 0);
    EXPECT_EQ(r->speakers[0].video.channelId, 0u);
}

TEST(MicRecords, SpeakerWithoutAudioLeavesItsDescriptionZero) {
    ls::Writer w;
    // After the speaker come the audio flag 0 and the video flag 1, and the video values follow at
    // once.
    w.u16(5415).u8(1).i64(0).u8(0).i64(1002).u8(0).u8(1).u8(5).u8(15).u16(320).u16(240).u16(24).u32(
        101);
    auto r = Read<STRU_RX_CL_CRS_SPEAKER_INFO_LIST_ID>(w.bytes());
    ASSERT_EQ(r->speakers.size(), 1u);
    EXPECT_EQ(r->speakers[0].audio.codecId, 0);
    // The last field shows the reader is still aligned: skipping 13 bytes for the absent audio
    // would have run past the end of the video.
    EXPECT_EQ(r->speakers[0].video.channelId, 101u);
}

TEST(MicRecords, EmptyMicListIsDelivered) {
    auto r = Read<MicInfoList>(ls::unhex("25 15 | 00 00"));
    EXPECT_TRUE(r->mics.empty());
}

TEST(MicRecords, QueueCountBeyondTheBytesKeepsTheWholeEntries) {
    // The count says 5, but 18 bytes follow: two ids of 8 bytes and a remainder of 2, which is
    // ignored.
    auto r = Read<MicOrderList>(
        ls::unhex("e4 14 | 05 | e9 03 00 00 00 00 00 00 | ea 03 00 00 00 00 00 00 | 01 02"));
    EXPECT_EQ(r->users, (std::vector<int64_t>{1001, 1002}));
}

}  // namespace
