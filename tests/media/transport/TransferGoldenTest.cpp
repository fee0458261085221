// Wire layouts written by hand from the field tables.
#include <gtest/gtest.h>

#include <string>

#include "localservice/common/Bytes.h"
#include "media/engine/rtp/RtcpPackets.h"
#include "media/engine/transfer/CTransferBuffer.h"
#include "media/engine/transfer/ISendPacket.h"
#include "tests/media/transport/TransferFixture.h"

namespace {

using transfertest::TwoEnds;

// Stands in for the socket and keeps only the last packet, so a test has to cause exactly the send
// it wants to compare.
class Capture : public ISendPacket {
  public:
    int SendRaw(const void* data, int length, const char*, uint16_t, uint16_t) override {
        const auto* p = static_cast<const uint8_t*>(data);
        last.assign(p, p + length);
        return 1;
    }
    ls::Bytes last;
};

TEST(TransferGolden, ResendRequest) {
    Capture c;
    CRTPTransferBuffer b;
    ASSERT_EQ(1, b.Init(256, &c));
    STRU_EndpointInfo t;
    // Requests go out only to a terminal with a port. Capture ignores the address, so the values
    // matter only in being set.
    strcpy(t.address, "127.0.0.1");
    t.port = 1;
    b.Configure(0x11223344, 1, &t);
    auto packet = [](uint16_t seq) {
        // The last four bytes are the SSRC, little-endian: 44 33 22 11 reads as 0x11223344, the
        // channel the buffer was configured for.
        return ls::unhex("80 1d | 00 00 | 00 00 00 00 | 44 33 22 11");
    };
    ls::Bytes p1 = packet(0), p2 = packet(0);
    p1[2] = 0x33;  // sequence 0x0133 (little-endian)
    p1[3] = 0x01;
    p2[2] = 0x35;
    p2[3] = 0x01;
    ASSERT_EQ(1, b.Accept(p1.data(), static_cast<int>(p1.size())));
    ASSERT_EQ(1, b.Accept(p2.data(), static_cast<int>(p2.size())));
    // Sequences 0x0133 and 0x0135 leave one hole, 0x0134, so the scan returns one request.
    ASSERT_EQ(1, b.Scan());
    EXPECT_EQ(ls::unhex("80 69"          // version 2, payload type 105, no marker
                        "| 00 00"        // sequence 0
                        "| 00 00 00 00"  // timestamp 0
                        "| 44 33 22 11"  // SSRC = channel id, little-endian
                        "| 44 33 22 11"  // channel id
                        "| 34 01"        // missing sequence 0x0134
                        "| 00 00"),      // two zero bytes
              c.last);
}

TEST(TransferGolden, ProbeSenderReport) {
    uint8_t out[kRtcpProbeBytes];
    // 1765000000123 ms is 1765000000 s plus 123 ms. Adding the 2208988800 s between 1900 and 1970
    // gives 3973988800 = 0xecde41c0, and 0.123 x 2^32 = 528280977 = 0x1f7ced91. Middle() joins the
    // low half of the seconds, 41c0, to the high half of the fraction, 1f7c.
    RtcpNtpTime ntp = RtcpNtpFromWallMs(1765000000123);
    EXPECT_EQ(0xecde41c0u, ntp.seconds);
    EXPECT_EQ(0x1f7ced91u, ntp.fraction);
    EXPECT_EQ(0x41c01f7cu, ntp.Middle());
    // The report is 28 bytes, or 7 words, and the RTCP length field holds the words less one: 6.
    // Unlike the SSRC in the resend request above, the NTP fields are big-endian.
    RtcpBuildProbe(out, ntp);
    EXPECT_EQ(ls::unhex("80 c8 00 06"      // version 2, no blocks, SR, length 6
                        "| 00 00 00 00"    // SSRC 0
                        "| ec de 41 c0"    // NTP seconds
                        "| 1f 7c ed 91"    // NTP fraction
                        "| 00 00 00 00"    // RTP timestamp
                        "| 00 00 00 00"    // packet count
                        "| 00 00 00 00"),  // octet count
              ls::Bytes(out, out + sizeof out));
}

TEST(TransferGolden, ReceiverReportWithBlocksAndSdes) {
    RtcpReportBlock blocks[2];
    blocks[0].ssrc = 0x0a0b0c0d;
    blocks[0].fractionLost = 0x40;
    blocks[0].cumulativeLost = 0x010203;
    blocks[0].extendedHighest = 0x00010005;
    blocks[0].jitter = 17;
    // Only the SSRC is set here, so the zeros expected in block 2 also check that a fresh
    // RtcpReportBlock starts zeroed.
    blocks[1].ssrc = 7;
    uint8_t out[kRtcpReportCapacity];
    // The arguments after the block count, 0 and 0, are the SSRC of the SDES chunk and the user id
    // in its CNAME. The result is 56 bytes of receiver report, (13 + 1) x 4, followed by 24 bytes
    // of SDES.
    size_t n = RtcpBuildReceiverReport(out, sizeof out, 0x01020304, blocks, 2, 0, 0, "127.0.0.1");
    EXPECT_EQ(ls::unhex("82 c9 00 0d"    // version 2, 2 blocks, RR, length 6 x 2 + 1
                        "| 04 03 02 01"  // own SSRC in host order
                        // block 1
                        "| 0a 0b 0c 0d | 40 | 01 02 03 | 00 01 00 05 | 00 00 00 11"
                        "| 00 00 00 00 | 00 00 00 00"
                        // block 2
                        "| 00 00 00 07 | 00 | 00 00 00 | 00 00 00 00 | 00 00 00 00"
                        "| 00 00 00 00 | 00 00 00 00"
                        // SDES: one chunk, length 5, SSRC 0, CNAME "0@127.0.0.1", 3 zeros
                        "| 81 ca 00 05 | 00 00 00 00 | 01 0b"
                        "| 30 40 31 32 37 2e 30 2e 30 2e 31 | 00 00 00"),
              ls::Bytes(out, out + n));
}

TEST(TransferGolden, ReceiverReportWithoutBlocksIsStillAReport) {
    uint8_t out[kRtcpReportCapacity];
    // Null blocks are fine with a count of 0: the report shrinks to 8 bytes, length field 1, and
    // the SDES still follows. The chunk's SSRC 0x55 is big-endian, while the report's own SSRC is
    // written in host order.
    size_t n = RtcpBuildReceiverReport(out, sizeof out, 0, nullptr, 0, 0x55, 3, "1.2.3.4");
    // "3@1.2.3.4" is 9 characters: 19 bytes, padded to 20.
    EXPECT_EQ(ls::unhex("80 c9 00 01 | 00 00 00 00"
                        "| 81 ca 00 04 | 00 00 00 55 | 01 09 | 33 40 31 2e 32 2e 33 2e 34 | 00"),
              ls::Bytes(out, out + n));
}

// One CNAME of the form userId@address, with its expected length in characters and the size of the
// whole packet once padded.
struct SdesCase {
    int64_t userId;
    const char* address;
    size_t textLength;
    size_t total;
};

class SdesPadding : public ::testing::TestWithParam<SdesCase> {};

TEST_P(SdesPadding, PadsToTheNextWordWithAtLeastOneZero) {
    const SdesCase c = GetParam();
    uint8_t out[300];
    // Ten bytes come before the text: 4 of header, 4 of SSRC, the item type and the item length.
    // The text has to end in a zero byte, so a packet that already fills its last word grows by
    // another: 10 + 14 = 24 becomes 28.
    size_t n = RtcpBuildSdes(out, sizeof out, 1, c.userId, c.address);
    ASSERT_EQ(c.total, n);
    EXPECT_EQ(c.textLength, out[9]);
    // The length field is big-endian and counts words less one, so 24 bytes give 5.
    EXPECT_EQ(n / 4 - 1, static_cast<size_t>(out[2] << 8 | out[3]));
    for (size_t i = 10 + c.textLength; i < n; ++i) EXPECT_EQ(0, out[i]);
    EXPECT_GE(n - 10 - c.textLength, 1u);
}

// The text grows from 10 to 14 characters, taking the padding through 4, 3, 2 and 1 zeros and back
// to 4.
INSTANTIATE_TEST_SUITE_P(TransferGolden, SdesPadding,
                         ::testing::Values(SdesCase{0, "10.0.0.1", 10, 24},      // 4 zeros
                                           SdesCase{0, "127.0.0.1", 11, 24},     // 3
                                           SdesCase{12, "127.0.0.1", 12, 24},    // 2
                                           SdesCase{1234, "10.0.0.1", 13, 24},   // 1
                                           SdesCase{12345, "10.0.0.1", 14, 28},  // 4
                                           SdesCase{-5, "", 3, 16}));

TEST_F(TwoEnds, GoldenAcknowledgement) {
    // The stand-in's record asks for acknowledgement: extension and marker.
    server_.sendControl(0x1234, ls::unhex("46 00 01 02"), true);
    ASSERT_TRUE(server_.waitUntil([&] { return server_.acknowledgementsFromClient() == 1; }));
    ls::Bytes ack;
    // The mask drops the marker bit, so an acknowledgement is found by payload type 110 whether or
    // not the marker is set.
    for (auto& r : server_.received())
        if (r.bytes.size() > 1 && (r.bytes[1] & 0x7f) == 110) ack = r.bytes;
    EXPECT_EQ(ls::unhex("90 6e"            // version 2 + extension bit, payload type 110
                        "| 34 12"          // the acknowledged sequence number
                        "| 00 00 00 00"    // timestamp
                        "| 00 00 00 00"    // SSRC
                        "| 01 00 | 00 00"  // extension value 1, length 0
                        "| 45 43 48 4f"),  // "ECHO"
              ack);
    // 4660 is 0x1234: asking for an acknowledgement does not keep the record from being delivered
    // as well.
    ASSERT_TRUE(rec_.log.waitFor("pt104:4660"));
}

TEST_F(TwoEnds, GoldenControlRecordThatAsksForAcknowledgement) {
    // The record has a zero byte inside, so its length, 3, is passed explicitly. The last two
    // arguments are the copies in a burst and the number of bursts.
    ASSERT_EQ(1, transfer_->SendControl("127.0.0.1", server_.port(), 0, "\x0b\x00\x07", 3, 1, 3));
    ASSERT_TRUE(server_.waitUntil([&] { return server_.controlRecords().size() == 1; }));
    ls::Bytes sent = server_.received().at(0).bytes;
    // 12 bytes of header, 4 of extension and 3 of record. The second byte, e8, is the marker bit
    // plus payload type 104; marker and extension together are what ask for the acknowledgement.
    ASSERT_EQ(19u, sent.size());
    sent[2] = sent[3] = 0;  // the sequence number starts at random
    EXPECT_EQ(ls::unhex("90 e8 | 00 00 | 00 00 00 00 | 00 00 00 00 | 00 00 | 00 00 | 0b 00 07"),
              sent);
}

}  // namespace
