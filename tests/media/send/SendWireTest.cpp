// What a send channel puts on the wire, read back by the media stand-in:
// the RTP pieces of a frame byte for byte, the sender report with its
// report blocks, and the send-channel lines of event 2.
#include <gtest/gtest.h>

#include "RoomKernel/base/pack/MicRecords.h"
#include "SendFixture.h"
#include "localservice/common/Bytes.h"
#include "media/engine/send/CSendChannel.h"
#include "tests/support/HostAddress.h"

using namespace sendtest;

namespace {

// The bytes of each id differ, so a swapped byte order shows at once: the video id reads C3 B2 A1
// 00 in an RTP header and 00 A1 B2 C3 in a sender report.
constexpr uint32_t kVideoId = 0x00A1B2C3;
constexpr uint32_t kAudioId = 0x00D4E5F6;

class SendWire : public JoinedEngine {
  protected:
    // A failed ASSERT in the base SetUp returns only from that function, so the failure is checked
    // before the endpoint is used.
    void SetUp() override {
        JoinedEngine::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(endpoint->CreateSendChannel(kVideoId, 1, videoParams()), 1);
    }
    // Sets the sequence number and sends within one WithSendChannel call, so the first piece of
    // the frame carries exactly seq. The result is whatever SendFrame returned.
    int SendRaw(uint32_t id, const ls::Bytes& frame, bool key, uint32_t ts, uint16_t seq) {
        return endpoint->Session()->WithSendChannel(id, [&](CSendChannel& c) {
            c.SetNextSequence(seq);
            return c.SendFrame(frame.data(), int(frame.size()), key, ts);
        });
    }
    // Polls until at least n packets with this ssrc have arrived. Each poll rebuilds the list from
    // everything the server received, so n is a running total over the test and not the number of
    // new packets. Callers check the exact size themselves, because an EXPECT does not stop the
    // test and extra packets also satisfy the wait.
    std::vector<ls::SentPacket> Packets(uint32_t ssrc, size_t n) {
        std::vector<ls::SentPacket> got;
        EXPECT_TRUE(server.waitUntil([&] {
            got = ls::sentPackets(server.received(), ssrc);
            return got.size() >= n;
        }));
        return got;
    }
};

// The pattern repeats only after 256 bytes, and 960 is no multiple of 256, so a piece cut at the
// wrong offset shows. The pieces at 0, 960 and 1920 start with 0x03, 0x43 and 0x83.
ls::Bytes counting(size_t n) {
    ls::Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
    return b;
}

TEST_F(SendWire, FrameOf2000BytesGoesOutAsThreeMarkedPieces) {
    const ls::Bytes frame = counting(2000);
    // The key flag comes out as the marker bit: 0x80 plus payload type 29 (0x1D) gives the 9D
    // below, on all three pieces. Starting at 0xFFFE makes the 16-bit sequence number wrap to 0 on
    // the third piece.
    ASSERT_EQ(SendRaw(kVideoId, frame, true, 0x01020304, 0xFFFE), 1);
    const auto packets = Packets(kVideoId, 3);
    ASSERT_EQ(packets.size(), 3u);
    // byte 0: V=2, X=1 | byte 1: marker + PT 29 | sequence (LE) | timestamp (LE)
    // | SSRC (LE) | extension value (LE) | extension length 0 | payload
    const ls::Bytes head[3] = {
        ls::unhex("90 | 9D | FE FF | 04 03 02 01 | C3 B2 A1 00 | 03 00 | 00 00"),
        ls::unhex("90 | 9D | FF FF | 04 03 02 01 | C3 B2 A1 00 | 00 00 | 00 00"),
        ls::unhex("90 | 9D | 00 00 | 04 03 02 01 | C3 B2 A1 00 | 00 00 | 00 00"),
    };
    // 2000 bytes are cut as 960 + 960 + 80. The first header carries the piece count, 3, as its
    // extension value and the later ones carry 0.
    const size_t from[3] = {0, 960, 1920}, size[3] = {960, 960, 80};
    for (int i = 0; i < 3; ++i) {
        ls::Bytes expected = head[i];
        expected.insert(expected.end(), frame.begin() + long(from[i]),
                        frame.begin() + long(from[i] + size[i]));
        EXPECT_EQ(ls::hex(packets[size_t(i)].datagram), ls::hex(expected)) << "piece " << i;
    }
    // The stand-in's own reassembly gives the frame back.
    const auto frames = ls::sentFrames(server.received(), kVideoId);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data, frame);
    EXPECT_TRUE(frames[0].marker);
}

TEST_F(SendWire, ServerResendRequestIsAnsweredFromTheSendBuffer) {
    const ls::Bytes frame = counting(2000);
    ASSERT_EQ(SendRaw(kVideoId, frame, false, 4444, 300), 1);
    const auto first = Packets(kVideoId, 3);
    ASSERT_EQ(first.size(), 3u);
    // The pieces went out as 300, 301 and 302, so the request names the middle one, first[1].
    server.sendResendRequest(kVideoId, 301);
    // The total rises from three to four because the first three packets are still in the server's
    // list. The fourth must equal the earlier datagram in full, header included.
    const auto again = Packets(kVideoId, 4);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(ls::hex(again[3].datagram), ls::hex(first[1].datagram));
}

TEST_F(SendWire, FrameSizesAroundThePieceLimit) {
    struct Case {
        size_t bytes;
        std::vector<size_t> pieces;
    };
    // An exact multiple makes no empty last piece: 1920 gives two pieces, while 961 and 2881 each
    // spill one byte into a further piece.
    const Case cases[] = {
        {1, {1}}, {960, {960}}, {961, {960, 1}}, {1920, {960, 960}}, {2881, {960, 960, 960, 1}}};
    uint16_t seq = 100;
    uint32_t ts = 5000;
    // Packets of earlier cases stay in the server's list, so each case starts reading at this
    // index. It runs 0, 1, 2, 4, 6.
    size_t seen = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(SendRaw(kVideoId, counting(c.bytes), false, ts, seq), 1);
        const auto packets = Packets(kVideoId, seen + c.pieces.size());
        ASSERT_EQ(packets.size(), seen + c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const ls::RtpHeader& h = packets[seen + i].header;
            SCOPED_TRACE(testing::Message() << c.bytes << " bytes, piece " << i);
            EXPECT_EQ(packets[seen + i].payload.size(), c.pieces[i]);
            EXPECT_EQ(h.sequence, uint16_t(seq + i));
            EXPECT_EQ(h.timestamp, ts);
            EXPECT_FALSE(h.marker);
            EXPECT_EQ(h.payloadType, 29);
            // A frame that fits one piece has no extension. With more pieces each has one, and
            // only the first names the count.
            EXPECT_EQ(h.extension, c.pieces.size() > 1);
            if (h.extension) {
                EXPECT_EQ(h.extensionValue, i == 0 ? c.pieces.size() : 0u);
                EXPECT_EQ(h.extensionLength, 0u);
            }
        }
        seen += c.pieces.size();
        // A step of 50 exceeds the largest case's four pieces, so no two frames share a sequence
        // number.
        seq = uint16_t(seq + 50);
        ts += 70;
    }
}

// Unlike the little-endian RTP header above, the report is big-endian. Its length field counts
// 32-bit words less one: 28 / 4 - 1 = 6.
TEST(SenderReport, TwentyEightBytesInNetworkOrder) {
    uint8_t out[28];
    RtcpNtpTime ntp;
    // 0x83AA7E80 is 2208988800, the seconds from 1900 to 1970, so this is the Unix epoch in NTP
    // time. The fraction is half a second.
    ntp.seconds = 0x83AA7E80;
    ntp.fraction = 0x80000000;
    CSendChannel::BuildSenderReport(out, kVideoId, ntp, 0x01020304, 3, 0x10000800);
    // 80 C8 (V=2, SR) | length 6 | SSRC | NTP seconds | NTP fraction | RTP time
    // | packets | octets
    EXPECT_EQ(ls::hex(ls::Bytes(out, out + 28)),
              ls::hex(ls::unhex("80 C8 | 00 06 | 00 A1 B2 C3 | 83 AA 7E 80 | 80 00 00 00 |"
                                "01 02 03 04 | 00 00 00 03 | 10 00 08 00")));
}

TEST_F(SendWire, SenderReportsCountWhatWasSentAndTakeTheAudioPlace) {
    STRU_SEND_CHANNEL_PARAMS audio = audioParams();
    ASSERT_EQ(endpoint->CreateSendChannel(kAudioId, 0, audio), 1);
    ASSERT_EQ(SendRaw(kVideoId, counting(2000), true, 777, 10), 1);
    ASSERT_EQ(SendRaw(kAudioId, counting(300), false, 999, 20), 1);
    // Waits for the audio packet to arrive before the clock moves; the returned list is not
    // needed.
    Packets(kAudioId, 1);
    server.waitUntil([&] { return server.received().size() > 0; });
    const size_t before = server.clientReports().size();
    AdvanceTicks(10000);
    std::vector<ls::SenderReportIn> reports;
    ASSERT_TRUE(server.waitUntil([&] {
        reports = ls::sentSenderReports(server.received());
        // One report per send channel is awaited. They come in the order the channels were
        // created, video first.
        return reports.size() >= 2;
    }));
    // NTP seconds count from 1900 and the wall clock from 1970, hence the offset.
    const auto ntpSeconds = uint32_t(clock.wallMs() / 1000 + 2208988800LL);
    ASSERT_EQ(reports[0].ssrc, kVideoId);
    EXPECT_EQ(reports[0].packets, 3u);
    // The octet count includes the RTP headers: each piece adds 12 bytes of header and 4 of
    // extension, so 960 becomes 976 and 80 becomes 96. The unsplit audio frame below has no
    // extension: 300 + 12 = 312.
    EXPECT_EQ(reports[0].octets, 976u + 976u + 96u);
    EXPECT_EQ(reports[0].rtpTimestamp, 777u);
    EXPECT_EQ(reports[0].ntpSeconds, ntpSeconds);
    EXPECT_EQ(reports[0].reportCount, 0);  // no video receive channel
    EXPECT_EQ(reports[0].lengthField, 6);
    ASSERT_EQ(reports[1].ssrc, kAudioId);
    EXPECT_EQ(reports[1].packets, 1u);
    EXPECT_EQ(reports[1].octets, 312u);
    // With the audio sender report sent, no receiver reports go out.
    EXPECT_EQ(server.clientReports().size(), before);
}

TEST_F(SendWire, SenderReportCarriesABlockPerReceiveChannelOfItsType) {
    ASSERT_EQ(endpoint->CreateSendChannel(kAudioId, 0, audioParams()), 1);
    // A mic with one audio and one video receive channel.
    STRU_AUDIO_INFO a;
    a.codecId = 4;
    a.samplesPerSecond = 44100;
    a.bitRateKbps = 128;
    a.channels = 2;
    a.bitsPerSample = 16;
    a.channelId = 0x5001;
    STRU_VIDEO_INFO v;
    v.codecId = 7;
    v.framesPerSecond = 15;
    v.width = 320;
    v.height = 240;
    v.bitCount = 24;
    v.channelId = 0x5002;
    ASSERT_EQ(engine.CreateMic(1), 1);
    ASSERT_EQ(engine.SetMicAudioInfo(1, a), 1);
    ASSERT_EQ(engine.SetMicVideoInfo(1, v), 1);
    // No media is delivered to a caller here, so the callbacks are null. Opening the mic creates
    // the two receive channels that the report blocks name.
    ASSERT_EQ(engine.OpenMic(1, nullptr, nullptr, nullptr, nullptr), 1);
    AdvanceTicks(10000);
    std::vector<ls::SenderReportIn> reports;
    ASSERT_TRUE(server.waitUntil([&] {
        reports = ls::sentSenderReports(server.received());
        return reports.size() >= 2;
    }));
    ASSERT_EQ(reports[0].ssrc, kVideoId);
    EXPECT_EQ(reports[0].reportCount, 1);
    EXPECT_EQ(reports[0].lengthField, 12);  // (28 + 24) / 4 - 1
    // The video report holds only the video receive channel's block; the audio channel's block
    // goes into the audio report.
    EXPECT_EQ(reports[0].blockSsrcs, std::vector<uint32_t>{0x5002});
    ASSERT_EQ(reports[1].ssrc, kAudioId);
    EXPECT_EQ(reports[1].blockSsrcs, std::vector<uint32_t>{0x5001});
    // The SDES behind each names the first send channel, user 0 and the
    // resolver's last address for the host name.
    const auto addresses = rctest::hostNameAddresses();
    for (const auto& r : reports) {
        EXPECT_EQ(r.sdesSsrc, kVideoId);
        ASSERT_FALSE(addresses.empty());
        EXPECT_EQ(r.cname, "0@" + addresses.back());
    }
    engine.CloseMic(1);
}

TEST_F(SendWire, PeerLossFromReceiverReportsReachesEventTwo) {
    // A receiver report whose block names the send channel: fraction 64/256.
    server.sendReceiverReport(1, {{kVideoId, 64, 0, 0, 0, 0, 0}});
    // The report arrives on another thread. The loss has to be in the channel before the clock
    // moves, or the statistics event could go out without it. 64 / 256 = 0.25 passes the 0.2
    // threshold.
    ASSERT_TRUE(rctest::waitUntil([&] {
        return endpoint->Session()->WithSendChannel(
                   kVideoId, [](CSendChannel& c) { return c.PeerLoss() > 0.2f ? 1 : 0; }) == 1;
    }));
    AdvanceTicks(2000);
    ASSERT_TRUE(events.log.waitFor("2:" + std::to_string(kVideoId) + ":-1.000000:0.250000", 1, 5s));
    endpoint->Session()->WithSendChannel(kVideoId, [](CSendChannel& c) {
        // After one statistics event the smoothed value stands at half the reported loss, 0.25 /
        // 2.
        EXPECT_FLOAT_EQ(c.SmoothedPeerLoss(), 0.125f);
        return 1;
    });
}

}  // namespace
