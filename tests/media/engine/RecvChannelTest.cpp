#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/engine/common/EngineClock.h"
#include "media/engine/common/MicConfigRecords.h"
#include "media/engine/receive/CRecvChannel.h"
#include "media/engine/receive/IFrameSource.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "tests/media/engine/Packetiser.h"

using namespace mediatest;

namespace {

// A started channel on a manual clock with no output thread.
struct Harness {
    explicit Harness(uint8_t media, int width = 176, int64_t clockStart = 1'000'000)
        : clock(clockStart), channel(1, clock) {
        STRU_CHANNEL_PARAMS params;
        params.mbyVideo = media;
        if (media == kMediaVideo) {
            params.mbyCodec = media::kCodecX264;
            params.miWidth = int16_t(width);
            params.miHeight = 144;
        } else {
            params.mbyCodec = media::kCodecAac;
            params.miPlayoutDelay = 200;
            params.miBitRate = 64;
        }
        channel.SetRunDeviceThread(false);
        channel.SetChannelId(7);
        EXPECT_EQ(channel.Open(media, params), 1);
        EXPECT_EQ(channel.Start(), 1);
    }
    int insert(uint16_t seq, uint32_t ts = 1000, bool marker = false, int ext = kNoExtension,
               uint32_t size = 10) {
        std::vector<uint8_t> payload(size, uint8_t(seq));
        return channel.Insert(*makePacket(seq, ts, payload.data(), size, marker, ext));
    }
    int read(std::vector<uint8_t>* out = nullptr, uint32_t capacity = 4096) {
        std::vector<uint8_t> buffer(capacity);
        uint32_t length = 0;
        bool marker = false;
        const int r = channel.ReadFrame(buffer.data(), capacity, &length, &marker);
        if (out) out->assign(buffer.begin(), buffer.begin() + length);
        lastMarker = marker;
        return r;
    }
    platform::ManualClock clock;
    CRecvChannel channel;
    bool lastMarker = false;
};

TEST(RecvChannel, OpenBuildsRingsAndDelaysByMediaType) {
    Harness audio(kMediaAudio);
    EXPECT_EQ(audio.channel.SlotCount(), 300);
    EXPECT_EQ(audio.channel.PlayoutDelay(), 200u);
    EXPECT_EQ(audio.channel.MaxDelay(), 600u);
    Harness small(kMediaVideo, 176);
    EXPECT_EQ(small.channel.SlotCount(), 300);
    EXPECT_EQ(small.channel.PlayoutDelay(), 1400u);
    EXPECT_EQ(small.channel.MaxDelay(), 4200u);
    Harness large(kMediaVideo, 352);
    EXPECT_EQ(large.channel.SlotCount(), 600);
}

TEST(RecvChannel, OpenFailsForCodecsWithoutADecoder) {
    platform::ManualClock clock;
    CRecvChannel channel(1, clock);
    STRU_CHANNEL_PARAMS params;
    params.mbyVideo = 1;
    params.mbyCodec = media::kCodecVp8;
    params.miWidth = 176;
    params.miHeight = 144;
    EXPECT_EQ(channel.Open(kMediaVideo, params), 0);
    params.mbyVideo = 0;
    params.mbyCodec = media::kCodecOpus;
    EXPECT_EQ(channel.Open(kMediaAudio, params), 0);
    // The older H.264 path opens but cannot start.
    params.mbyVideo = 1;
    params.mbyCodec = media::kCodecH264;
    ASSERT_EQ(channel.Open(kMediaVideo, params), 1);
    EXPECT_EQ(channel.Start(), 0);
}

// Sequence numbers in arrival order, what Insert answers for each, and where
// they end up in the ring (position of each filled slot from head 0).
struct InsertCase {
    const char* name;
    std::vector<uint16_t> seqs;
    std::vector<int> results;
    std::vector<std::pair<int, uint16_t>> filled;  // position, sequence
    int tail;
};

class RecvChannelInsert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(RecvChannelInsert, PlacesPacketsBySequence) {
    const InsertCase& c = GetParam();
    Harness h(kMediaAudio);
    platform::LogCapture log;
    std::vector<int> results;
    for (uint16_t s : c.seqs) results.push_back(h.insert(s));
    EXPECT_EQ(results, c.results);
    std::vector<std::pair<int, uint16_t>> filled;
    for (int i = 0; i < h.channel.SlotCount(); ++i) {
        if (h.channel.SlotFilled(i)) filled.emplace_back(i, h.channel.SlotSequence(i));
    }
    EXPECT_EQ(filled, c.filled);
    EXPECT_EQ(h.channel.TailIndex(), c.tail);
    const bool dropped = std::find(c.results.begin(), c.results.end(), 0) != c.results.end();
    EXPECT_EQ(log.contains("CRecvChannel::InsertRtpFrame: Channel: 7, 序号不对"), dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecvChannelInsert,
    ::testing::Values(
        InsertCase{"wrap",
                   {65534, 65535, 0, 1},
                   {1, 1, 1, 1},
                   {{0, 65534}, {1, 65535}, {2, 0}, {3, 1}},
                   4},
        InsertCase{"holeFilledLate", {10, 12, 11}, {1, 1, 1}, {{0, 10}, {1, 11}, {2, 12}}, 3},
        InsertCase{"holeAcrossWrap", {65535, 1, 0}, {1, 1, 1}, {{0, 65535}, {1, 0}, {2, 1}}, 3},
        InsertCase{"farestAhead", {10, 39}, {1, 1}, {{0, 10}, {29, 39}}, 30},
        // Beyond the near window but inside the jump rule: a burst was lost,
        // the window moves on to the packet (the holes are read as lost).
        InsertCase{"thirtyAheadResynchronises", {10, 40}, {1, 1}, {{0, 10}, {30, 40}}, 31},
        InsertCase{"burstAheadOfTheWholeRing", {10, 11, 400}, {1, 1, 1}, {{0, 400}}, 1},
        InsertCase{
            "lateAfterAResync", {10, 50, 20, 9}, {1, 1, 1, 0}, {{0, 10}, {10, 20}, {40, 50}}, 41},
        InsertCase{"duplicateOfNewest", {10, 11, 11}, {1, 1, 1}, {{0, 10}, {1, 11}}, 2},
        InsertCase{
            "duplicateInSpan", {10, 11, 12, 10}, {1, 1, 1, 1}, {{0, 10}, {1, 11}, {2, 12}}, 3},
        InsertCase{"lateBeforeSpan", {10, 11, 5}, {1, 1, 0}, {{0, 10}, {1, 11}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecvChannel, FullRingDropsNewPackets) {
    Harness h(kMediaAudio);
    for (uint16_t s = 0; s < 298; ++s) ASSERT_EQ(h.insert(s), 1) << s;
    EXPECT_EQ(h.insert(298), 0);
}

TEST(RecvChannel, ContinuesAfterTheLastReadPacketWhenTheRingRanEmpty) {
    Harness h(kMediaAudio);
    ASSERT_EQ(h.insert(10, 1000, true), 1);
    h.clock.advance(200);
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);
    // 11 and 12 never come: 13 goes three slots past 10; the read that
    // follows counts the two holes as lost.
    ASSERT_EQ(h.insert(13, 1060, true), 1);
    EXPECT_EQ(h.channel.HeadIndex(), 1);
    EXPECT_EQ(h.channel.TailIndex(), 4);
    EXPECT_TRUE(h.channel.SlotFilled(3));
    EXPECT_EQ(h.insert(10), 0);  // the packet already read
    h.clock.advance(200);
    platform::LogCapture log;
    EXPECT_EQ(h.read(), CRecvChannel::kLoss);
    EXPECT_EQ(h.channel.Lost(), 2u);
    EXPECT_EQ(log.count("数据包没收到"), 2u);
    // 13 came into an empty ring: it waits the playout delay from the skip.
    h.clock.advance(200);
    std::vector<uint8_t> frame;
    EXPECT_EQ(h.read(&frame), CRecvChannel::kFrame);
    EXPECT_EQ(frame, std::vector<uint8_t>(10, 13));
}

// The ring wraps many times with a few packets queued (three-packet frames,
// one lost packet now and then): only as many packet buffers are ever used
// as were queued at once, so the rest of the ring's memory stays untouched,
// and every frame still reads back whole.
TEST(RecvChannel, WrappingRingReusesTheBuffersOfReadPackets) {
    Harness h(kMediaVideo, 352);
    ASSERT_EQ(h.channel.SlotCount(), 600);
    constexpr int kFrames = 1000, kQueued = 3;
    uint16_t seq = 65000;  // wraps the sequence numbers too
    int delivered = 0;
    for (int f = 0; f < kFrames; ++f) {
        const uint32_t ts = 1000 + uint32_t(f) * 66;
        const bool lose = f % 50 == 7;
        for (int i = 0; i < 3; ++i, ++seq) {
            if (lose && i == 1) continue;
            ASSERT_EQ(h.insert(seq, ts, true, i == 0 ? 3 : 0, 20), 1) << f;
        }
        h.clock.advance(1400);
        std::vector<uint8_t> frame;
        const int r = h.read(&frame);
        if (lose) {
            EXPECT_EQ(r, CRecvChannel::kLoss) << f;
            continue;
        }
        ASSERT_EQ(r, CRecvChannel::kFrame) << f;
        ASSERT_EQ(frame.size(), 60u) << f;
        EXPECT_EQ(frame[0], uint8_t(seq - 3));
        EXPECT_EQ(frame[59], uint8_t(seq - 1));
        ++delivered;
    }
    EXPECT_EQ(delivered, kFrames - kFrames / 50);
    EXPECT_LE(h.channel.BuffersTouched(), kQueued);
    // A read slot still gives the sequence number it held.
    EXPECT_EQ(h.channel.SlotSequence((h.channel.TailIndex() + 599) % 600), uint16_t(seq - 1));
    // A restart with packets still queued gives every buffer back.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(h.insert(seq++, 90000, true), 1);
    ASSERT_EQ(h.channel.Start(), 1);
    for (int i = 0; i < 598; ++i) ASSERT_EQ(h.insert(uint16_t(seq + i), 100000, true), 1) << i;
    EXPECT_EQ(h.channel.BuffersTouched(), 598);
}

TEST(RecvChannel, FirstPacketAfterStartIsKeptWhateverItsSequence) {
    // A sender that starts at 0 (the stale slot also reads 0) and one that
    // starts at 5 both land at head with nothing counted lost.
    for (uint16_t first : {uint16_t(0), uint16_t(5)}) {
        Harness h(kMediaAudio);
        ASSERT_EQ(h.insert(first, 1000, true), 1);
        EXPECT_EQ(h.channel.HeadIndex(), 0);
        EXPECT_EQ(h.channel.TailIndex(), 1);
        h.clock.advance(200);
        EXPECT_EQ(h.read(), CRecvChannel::kFrame);
        EXPECT_EQ(h.channel.Lost(), 0u);
    }
}

// Hostile peer: a burst of in-order packets far from the stream, between
// the genuine stream's packets, never moves the window.
TEST(RecvChannelJump, ForgedBurstBesideTheStreamIsDropped) {
    Harness h(kMediaAudio);
    platform::LogCapture log;
    uint16_t real = 100;
    uint32_t realTs = 1000;
    uint16_t forged = 40000;
    int frames = 0;
    for (int round = 0; round < 60; ++round) {
        ASSERT_EQ(h.insert(real, realTs), 1) << round;
        // Ten forged packets (20 bytes each) for each genuine one, 2 ms apart.
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(h.insert(forged++, 900000 + uint32_t(round) * 23, false, kNoExtension, 20),
                      0);
            h.clock.advance(2);
        }
        h.clock.advance(3);
        std::vector<uint8_t> frame;
        while (h.read(&frame) == CRecvChannel::kFrame) {
            EXPECT_EQ(frame.size(), 10u);
            ++frames;
        }
        ++real;
        realTs += 23;
    }
    EXPECT_GE(frames, 50);
    EXPECT_EQ(h.channel.Lost(), 0u);
    EXPECT_TRUE(log.contains("held as a candidate restart"));
    EXPECT_FALSE(log.contains("the stream restarted"));
}

// A stream that stops and comes back from elsewhere (a server that
// restarted) is taken once it kept coming for the hold time.
TEST(RecvChannelJump, StreamThatMovedIsTakenAfterTheHold) {
    Harness h(kMediaAudio);
    ASSERT_EQ(h.insert(100, 1000, true), 1);
    h.clock.advance(200);
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);
    uint16_t seq = 30000;
    uint32_t ts = 500000;
    int taken = 0, held = 0;
    for (int i = 0; i < 60; ++i) {
        (h.insert(seq++, ts, true) == 1 ? taken : held)++;
        ts += 23;
        h.clock.advance(23);
    }
    // Held for kRestartHoldMs at 23 ms a packet, then taken in order.
    EXPECT_EQ(held, int((CRecvChannel::kRestartHoldMs + 22) / 23));
    EXPECT_EQ(taken, 60 - held);
    // Packets from the old place no longer belong.
    EXPECT_EQ(h.insert(101, 1023, true), 0);
}

TEST(RecvChannelJump, NearJumpsStayInTheStream) {
    Harness h(kMediaAudio);
    // A gap of 900 sequence numbers and 50 s of timestamps is still the
    // stream (the in-ring rules decide where it goes).
    ASSERT_EQ(h.insert(100, 1000, true), 1);
    h.clock.advance(200);
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);
    EXPECT_EQ(h.insert(1000, 51000, true), 1);
}

// A queued video frame: packets in, what one read gives, what it counts.
struct ReadCase {
    const char* name;
    // seq, extension (kNoExtension: none), payload bytes
    std::vector<std::tuple<uint16_t, int, uint32_t>> packets;
    uint32_t capacity;
    int result;
    uint32_t length;
    uint32_t lost;
    uint32_t received;
};

class RecvChannelRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RecvChannelRead, ReassemblesOrDropsTheHeadFrame) {
    const ReadCase& c = GetParam();
    Harness h(kMediaVideo);
    for (const auto& [seq, ext, size] : c.packets) {
        ASSERT_EQ(h.insert(seq, 5000, true, ext, size), 1);
    }
    // A later frame so that the head frame is complete by the rules.
    ASSERT_EQ(h.insert(uint16_t(std::get<0>(c.packets.back()) + 5), 5000 + 1400, true), 1);
    std::vector<uint8_t> frame;
    EXPECT_EQ(h.read(&frame, c.capacity), c.result);
    EXPECT_EQ(frame.size(), c.length);
    EXPECT_EQ(h.channel.Lost(), c.lost);
    EXPECT_EQ(h.channel.CumulativeLost(), c.lost);
    EXPECT_EQ(h.channel.Received(), c.received);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecvChannelRead,
    ::testing::Values(
        ReadCase{"single", {{20, kNoExtension, 100}}, 4096, 1, 100, 0, 1},
        ReadCase{"threePieces", {{20, 3, 960}, {21, 0, 960}, {22, 0, 50}}, 4096, 1, 1970, 0, 3},
        ReadCase{"secondPieceMissing", {{20, 3, 960}, {22, 0, 50}}, 4096, -1, 0, 1, 2},
        ReadCase{"middleWithoutFirst", {{21, 0, 960}, {22, 0, 50}}, 4096, -1, 0, 2, 0},
        ReadCase{"negativeSize", {{20, -2, 100}}, 4096, -1, 0, 1, 0},
        ReadCase{"doesNotFit", {{20, 2, 960}, {21, 0, 960}}, 1000, -1, 0, 1, 1},
        ReadCase{"extensionOne", {{20, 1, 300}}, 4096, 1, 300, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecvChannel, FrameCutShortByTheTailIsNotDelivered) {
    Harness h(kMediaVideo);
    ASSERT_EQ(h.insert(20, 5000, true, 3, 960), 1);
    ASSERT_EQ(h.insert(21, 5000, true, 0, 960), 1);
    h.clock.advance(1400);
    EXPECT_EQ(h.read(), CRecvChannel::kLoss);
    EXPECT_EQ(h.channel.Lost(), 0u);
}

// Audio due rules: while starting, the playout delay from the first arrival.
TEST(RecvChannelDue, AudioWaitsThePlayoutDelayAtStart) {
    Harness h(kMediaAudio);
    EXPECT_EQ(h.read(), CRecvChannel::kNothing);  // empty
    ASSERT_EQ(h.insert(1, 100), 1);
    h.clock.advance(199);
    EXPECT_EQ(h.read(), CRecvChannel::kNothing);
    h.clock.advance(1);
    EXPECT_EQ(h.read(), CRecvChannel::kFrame);
}

// After the first frame (while the ring has not run empty), audio follows its
// timestamps against the first frame's reference: due unless it is more than
// 15 ms early, and due again when it is more than the maximum delay early.
struct AudioDueCase {
    int32_t advanceMs;  // since the first frame was read
    uint32_t tsOffset;  // timestamp of the next frame after the first one's
    int result;
};

class RecvChannelAudioDue : public ::testing::TestWithParam<AudioDueCase> {};

TEST_P(RecvChannelAudioDue, FollowsTheFirstFrameReference) {
    const AudioDueCase& c = GetParam();
    // Near the 32-bit wrap of both the clock and the timestamps.
    Harness h(kMediaAudio, 176, int64_t(0xFFFFFF00u));
    const uint32_t ts0 = 0xFFFFFFC0u;
    ASSERT_EQ(h.insert(1, ts0), 1);
    ASSERT_EQ(h.insert(2, ts0 + c.tsOffset), 1);
    h.clock.advance(200);
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);
    h.clock.advance(c.advanceMs);
    EXPECT_EQ(h.read(), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecvChannelAudioDue,
                         ::testing::Values(AudioDueCase{23, 23, 1}, AudioDueCase{8, 23, 0},
                                           AudioDueCase{9, 23, 1}, AudioDueCase{0, 23, 0},
                                           AudioDueCase{0, 500, 0}, AudioDueCase{0, 600, 0},
                                           AudioDueCase{0, 601, 1}, AudioDueCase{100, 23, 1}));

// Video due rules with no audio: the playout delay, or a queue that spans it.
TEST(RecvChannelDue, VideoWithoutAudioWaitsThePlayoutDelay) {
    Harness h(kMediaVideo);
    EXPECT_EQ(h.read(), CRecvChannel::kNothing);  // nothing read yet, nothing queued
    ASSERT_EQ(h.insert(1, 1000, true), 1);
    h.clock.advance(1399);
    EXPECT_EQ(h.read(), CRecvChannel::kRepeatDue);  // final rule: e > 200
    h.clock.advance(1);
    EXPECT_EQ(h.read(), CRecvChannel::kFrame);
    // A queue whose timestamps span the playout delay is due at once.
    ASSERT_EQ(h.insert(2, 1066, true), 1);
    ASSERT_EQ(h.insert(3, 2466, true), 1);
    EXPECT_EQ(h.read(), CRecvChannel::kFrame);
}

TEST(RecvChannelDue, VideoWithNothingQueuedAsksForARepeat) {
    Harness h(kMediaVideo);
    ASSERT_EQ(h.insert(1, 1000, true), 1);
    ASSERT_EQ(h.insert(2, 1066, true), 1);
    ASSERT_EQ(h.insert(3, 2466, true), 1);
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);  // the queue spans 1466 ms
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);  // 1400 ms
    EXPECT_EQ(h.read(), CRecvChannel::kNothing);
    h.clock.advance(1400);
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);  // interval 1400
    // Empty now: half the interval is 700, but above 200 ms is enough.
    h.clock.advance(200);
    EXPECT_EQ(h.read(), CRecvChannel::kNothing);
    h.clock.advance(1);
    EXPECT_EQ(h.read(), CRecvChannel::kRepeatDue);
}

TEST(RecvChannelDue, VideoWithNothingQueuedRepeatsAfterHalfAnInterval) {
    Harness h(kMediaVideo);
    ASSERT_EQ(h.insert(1, 1000, true), 1);
    ASSERT_EQ(h.insert(2, 2400, true), 1);
    ASSERT_EQ(h.insert(3, 2466, true), 1);
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);
    h.clock.advance(1400);
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);  // interval 1400
    // Frame 3 stays queued; above 200 ms the final rule asks for a repeat.
    h.clock.advance(201);
    EXPECT_EQ(h.read(), CRecvChannel::kRepeatDue);
    h.clock.advance(1199);
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);  // e = 1400; interval 66
    // Frame 4 queued, not yet due: a repeat after 2/5 of the interval.
    ASSERT_EQ(h.insert(4, 2532, true), 1);
    h.clock.advance(26);
    EXPECT_EQ(h.read(), CRecvChannel::kNothing);
    h.clock.advance(1);
    EXPECT_EQ(h.read(), CRecvChannel::kRepeatDue);
    h.clock.advance(1373);
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);  // interval 66
    // Nothing queued: a repeat after half the interval.
    h.clock.advance(32);
    EXPECT_EQ(h.read(), CRecvChannel::kNothing);
    h.clock.advance(1);
    EXPECT_EQ(h.read(), CRecvChannel::kRepeatDue);
}

// Video released against the same terminal's audio.
struct VideoDueCase {
    const char* name;
    uint32_t audioTs;     // latest audio timestamp read
    int32_t audioAgeMs;   // how long ago it was read
    uint32_t videoTs;     // first queued video frame
    int32_t sinceReadMs;  // since the video channel last read
    int result;
};

class RecvChannelVideoDue : public ::testing::TestWithParam<VideoDueCase> {};

TEST_P(RecvChannelVideoDue, FollowsTheAudio) {
    const VideoDueCase& c = GetParam();
    Harness h(kMediaVideo);
    STRU_TERMINAL_AUDIO_REF reference;
    h.channel.SetAudioReference(&reference);
    ASSERT_EQ(h.insert(1, c.videoTs, true), 1);
    h.clock.advance(c.sinceReadMs);
    reference.SetLatest(c.audioTs, media::MsNow(h.clock) - uint32_t(c.audioAgeMs));
    EXPECT_EQ(h.read(), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecvChannelVideoDue,
    ::testing::Values(VideoDueCase{"behindAudio", 5000, 0, 4990, 0, 1},
                      VideoDueCase{"sameAsAudio", 5000, 0, 5000, 0, 1},
                      VideoDueCase{"behindAcrossWrap", 0x10, 0, 0xFFFFFFF0u, 0, 1},
                      VideoDueCase{"aheadAcrossWrap", 0xFFFFFFF0u, 0, 0x40, 0, 0},
                      VideoDueCase{"slightlyAheadAudioAged", 5000, 20, 5040, 11, 1},
                      VideoDueCase{"slightlyAheadJustRead", 5000, 20, 5040, 10, 0},
                      VideoDueCase{"farAhead", 5000, 0, 5100, 11, 0},
                      VideoDueCase{"farAheadFinalRule", 5000, 0, 5100, 201, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The time a puller sleeps until is when the read gives the frame: a
// millisecond before it does not. A picture that waits for audio not yet
// read is due once the audio is read on, which may be a mixer period after
// the audio's own due time: it is asked for that much later.
struct NextDueCase {
    const char* name;
    uint8_t media;
    int64_t dueInMs;  // from the moment set up
    int64_t readLag;  // of it, the allowance for the audio's read
};

class RecvChannelNextDue : public ::testing::TestWithParam<NextDueCase> {};

TEST_P(RecvChannelNextDue, IsTheMomentTheFrameIsDue) {
    const NextDueCase& c = GetParam();
    Harness h(c.media);
    STRU_TERMINAL_AUDIO_REF reference;
    h.channel.SetAudioReference(&reference);
    const std::string name = c.name;
    EXPECT_EQ(h.channel.NextDueMs(false), IFrameSource::kNoDue);  // nothing queued
    if (name == "audioStart") {
        ASSERT_EQ(h.insert(1, 100), 1);
    } else if (name == "audioNextFrame" || name == "audioFarAhead") {
        ASSERT_EQ(h.insert(1, 5000), 1);
        ASSERT_EQ(h.insert(2, name == "audioFarAhead" ? 5500 : 5023), 1);
        h.clock.advance(200);
        ASSERT_EQ(h.read(), CRecvChannel::kFrame);
    } else if (name == "videoWithoutAudio") {
        ASSERT_EQ(h.insert(1, 1000, true), 1);
    } else if (name == "videoAheadOfAudio") {
        ASSERT_EQ(h.insert(1, 5100, true), 1);
        h.clock.advance(11);
        reference.SetLatest(5000, media::MsNow(h.clock));
    } else if (name == "videoJustRead") {
        ASSERT_EQ(h.insert(1, 5040, true), 1);
        reference.SetLatest(5000, media::MsNow(h.clock) - 20);
    }
    const int64_t now = h.clock.nowMs();
    const int64_t due = h.channel.NextDueMs(false);
    EXPECT_EQ(due - now, c.dueInMs);
    h.clock.set(due - c.readLag - 1);
    EXPECT_NE(h.read(), CRecvChannel::kFrame);
    h.clock.set(due - c.readLag);
    EXPECT_EQ(h.read(), CRecvChannel::kFrame);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecvChannelNextDue,
                         ::testing::Values(NextDueCase{"audioStart", kMediaAudio, 200, 0},
                                           NextDueCase{"audioNextFrame", kMediaAudio, 9, 0},
                                           NextDueCase{"audioFarAhead", kMediaAudio, 486, 0},
                                           NextDueCase{"videoWithoutAudio", kMediaVideo, 1400, 0},
                                           NextDueCase{"videoAheadOfAudio", kMediaVideo,
                                                       71 + CRecvChannel::kAudioReadLagMs,
                                                       CRecvChannel::kAudioReadLagMs},
                                           NextDueCase{"videoJustRead", kMediaVideo, 11, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecvChannelFlush, DropsABacklogLongerThanTheMaximumDelay) {
    Harness h(kMediaAudio);
    for (uint16_t seq = 0; seq < 139; ++seq) ASSERT_EQ(h.insert(seq, 1000 + 23u * seq), 1);
    h.clock.advance(200);
    ASSERT_EQ(h.read(), CRecvChannel::kFrame);
    for (int i = 1; i < 99; ++i) {
        h.clock.advance(23);
        ASSERT_EQ(h.read(), CRecvChannel::kFrame) << i;
    }
    ASSERT_EQ(h.channel.PacketsRead(), 99u);
    // The reader fell behind: the 40 frames queued span 920 ms.
    h.clock.advance(2000);
    h.channel.Flush();
    EXPECT_EQ(h.channel.PacketsRead(), 99u + 20u);
    EXPECT_EQ(h.channel.TailIndex() - h.channel.HeadIndex(), 20);
    // Only every hundredth frame.
    h.channel.Flush();
    EXPECT_EQ(h.channel.PacketsRead(), 119u);
}

TEST(RecvChannelStats, LossFractionsAndPeerReports) {
    Harness h(kMediaVideo);
    ASSERT_EQ(h.insert(20, 5000, true, 3, 100), 1);
    ASSERT_EQ(h.insert(22, 5000, true, 0, 100), 1);
    ASSERT_EQ(h.insert(25, 6400, true), 1);
    ASSERT_EQ(h.read(), CRecvChannel::kLoss);
    EXPECT_FLOAT_EQ(h.channel.LossFraction(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(h.channel.SmoothedLoss(), 1.0f / 6.0f);
    // Receiver report, sender SSRC 0 (native), one block for SSRC 7
    // (network order) with fraction lost 64.
    std::vector<uint8_t> rr = {0x81, 201, 0x00, 0x07, 0, 0, 0, 0, 0x00, 0x00, 0x00,
                               0x07, 64,  0,    0,    3, 0, 0, 0, 0,    0,    0,
                               0,    0,   0,    0,    0, 0, 0, 0, 0,    0};
    EXPECT_EQ(h.channel.TakeRtcp(rr.data(), uint32_t(rr.size())), 1);
    EXPECT_FLOAT_EQ(h.channel.PeerLoss(), 0.25f);
    EXPECT_FLOAT_EQ(h.channel.SmoothedPeerLoss(), 0.125f);
    // A count the packet does not hold, and another sender, change nothing.
    rr[3] = 0x20;
    rr[12] = 128;
    EXPECT_EQ(h.channel.TakeRtcp(rr.data(), 20), 0);
    rr[3] = 0x07;
    rr[4] = 9;
    EXPECT_EQ(h.channel.TakeRtcp(rr.data(), uint32_t(rr.size())), 0);
    EXPECT_FLOAT_EQ(h.channel.PeerLoss(), 0.25f);
    h.channel.ResetInterval();
    EXPECT_EQ(h.channel.Received(), 0u);
    EXPECT_EQ(h.channel.Lost(), 0u);
    EXPECT_FLOAT_EQ(h.channel.PeerLoss(), 0.0f);
    EXPECT_EQ(h.channel.CumulativeLost(), 1u);
}

TEST(RecvChannelStats, HighestSequenceAndCycles) {
    Harness h(kMediaAudio);
    for (uint16_t s : {65534, 65535, 0, 1}) ASSERT_EQ(h.insert(s), 1);
    const auto r = h.channel.Rtcp();
    EXPECT_EQ(r.highest, 1);
    EXPECT_EQ(r.cycles, 65536u);
}

}  // namespace

namespace {

// A burst loss longer than the ring can bridge: the oldest queued packets
// give way (counted lost at once), the rest are read in order, the hole is
// skipped as lost and the packet after the burst is read.
TEST(RecvChannel, BurstLossGivesWayToTheNewestAndReadsOn) {
    Harness h(kMediaVideo);
    ASSERT_EQ(h.channel.SlotCount(), 300);
    for (uint16_t s = 0; s < 100; ++s) ASSERT_EQ(h.insert(s), 1) << s;
    ASSERT_EQ(h.insert(390), 1);
    EXPECT_EQ(h.channel.CumulativeLost(), 93u);  // 0..92 gave way
    EXPECT_EQ(h.channel.HeadIndex(), 93);
    std::vector<uint8_t> frame;
    // The loss is read first: a video decoder then waits for a frame it can
    // start from.
    h.clock.advance(1400);
    EXPECT_EQ(h.read(), -1);
    EXPECT_EQ(h.channel.CumulativeLost(), 93u);
    for (uint16_t s = 93; s < 100; ++s) {
        h.clock.advance(1400);
        ASSERT_EQ(h.read(&frame), 1) << s;
        EXPECT_EQ(frame, std::vector<uint8_t>(10, uint8_t(s)));
    }
    h.clock.advance(1400);
    EXPECT_EQ(h.read(), -1);  // 100..389 skipped
    EXPECT_EQ(h.channel.CumulativeLost(), 93u + 290u);
    h.clock.advance(1400);
    ASSERT_EQ(h.read(&frame), 1);
    EXPECT_EQ(frame, std::vector<uint8_t>(10, uint8_t(390 & 0xff)));
    // The stream goes on in order from there.
    EXPECT_EQ(h.insert(391), 1);
    EXPECT_EQ(h.insert(392), 1);
}

}  // namespace

namespace {

struct RingCase {
    int width, height, slots;
};

class RecvChannelRing : public ::testing::TestWithParam<RingCase> {};

// Up to 640x480 the ring keeps its two sizes; a larger picture's ring grows
// with its area (a 1280x720 stream overflowed 600 slots before its first
// frame played), up to a bound.
TEST_P(RecvChannelRing, VideoRingFollowsThePicture) {
    const RingCase& c = GetParam();
    EXPECT_EQ(CRecvChannel::VideoSlotsFor(c.width, c.height), c.slots);
    platform::ManualClock clock;
    CRecvChannel channel(1, clock);
    STRU_CHANNEL_PARAMS params;
    params.mbyVideo = 1;
    params.mbyCodec = media::kCodecX264;
    params.miWidth = int16_t(c.width);
    params.miHeight = int16_t(c.height);
    params.miBitCount = 24;
    channel.SetRunDeviceThread(false);
    ASSERT_EQ(channel.Open(kMediaVideo, params), 1);
    EXPECT_EQ(channel.SlotCount(), c.slots);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecvChannelRing,
                         ::testing::Values(RingCase{176, 144, 300}, RingCase{200, 720, 300},
                                           RingCase{352, 288, 600}, RingCase{640, 480, 600},
                                           RingCase{-640, 480, 600}, RingCase{1280, 720, 1800},
                                           RingCase{1920, 1088, 4080}, RingCase{4000, 4000, 4096}));

}  // namespace

namespace {

struct SlotDatagramCase {
    const char* name;
    uint8_t byte0;  // version, extension and CSRC count
    size_t size;
    int stored;
};

class RecvChannelDatagram : public ::testing::TestWithParam<SlotDatagramCase> {};

// A datagram goes into its slot as received, header checked against its
// length; the slots are the largest datagram the transfer takes in, and
// what comes back out is the payload behind the header.
TEST_P(RecvChannelDatagram, StoresUpToASlotAndReadsThePayloadBack) {
    const SlotDatagramCase& c = GetParam();
    Harness h(kMediaAudio);
    std::vector<uint8_t> d(c.size, 0);
    d[0] = c.byte0;
    d[1] = 29;
    d[2] = 10;              // sequence 10
    d[4] = 0xE8, d[5] = 3;  // timestamp 1000
    d[12] = 1;              // with the extension: a frame of one packet
    for (size_t i = 16; i < c.size; ++i) d[i] = uint8_t(i * 7);
    ASSERT_EQ(h.channel.Insert(d.data(), uint32_t(d.size())), c.stored);
    h.clock.advance(200);
    std::vector<uint8_t> frame;
    if (!c.stored) {
        EXPECT_EQ(h.read(&frame), CRecvChannel::kNothing);
        return;
    }
    ASSERT_EQ(h.read(&frame, 2048), CRecvChannel::kFrame);
    const size_t header = (c.byte0 & 0x10) ? 16 : 12;
    EXPECT_EQ(frame, std::vector<uint8_t>(d.begin() + long(header), d.end()));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecvChannelDatagram,
                         ::testing::Values(SlotDatagramCase{"small", 0x80, 40, 1},
                                           SlotDatagramCase{"fullSlot", 0x80, 1152, 1},
                                           SlotDatagramCase{"extension", 0x90, 1152, 1},
                                           SlotDatagramCase{"pastASlot", 0x80, 1153, 0},
                                           SlotDatagramCase{"csrcsPastEnd", 0x8F, 40, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
