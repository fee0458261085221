/*
 * Checks the RTP packet buffer from three sides: where the header fields sit, how the storage
 * grows and is copied, and how far a header claimed by received bytes is believed. The first tests
 * set fields through the accessors and compare raw bytes, so a change of layout shows even when
 * setters and getters still agree with each other. The table-driven test then gives the same
 * datagrams to the buffer and to transfer::PacketView, and both must accept, refuse and measure
 * them alike.
 */
#include <gtest/gtest.h>

#include <vector>

#include "media/engine/rtp/RtpPacketBuffer.h"
#include "media/engine/rtp/TransferPacket.h"

namespace {

TEST(RtpPacketBuffer, NewBufferIsZeroedVersionTwo) {
    RtpPacketBuffer p(100);
    // The constructor takes a payload size, and the fixed 12-byte header is added to it: 100 + 12
    // = 112.
    EXPECT_EQ(p.GetCapacity(), 112u);
    EXPECT_EQ(p.GetBuffer()[0], 0x80);
    for (uint32_t i = 1; i < p.GetCapacity(); ++i) ASSERT_EQ(p.GetBuffer()[i], 0) << i;
    EXPECT_EQ(p.GetHeaderLength(), 12u);
    EXPECT_EQ(p.GetPayloadSize(), 0u);
}

TEST(RtpPacketBuffer, FieldsAreLittleEndianAtTheirOffsets) {
    RtpPacketBuffer p(16);
    p.SetSequenceNumber(0x1234);
    // Standard RTP puts these fields in network byte order, while this layout stores the low byte
    // first, so 0xA1B2C3D4 becomes D4 C3 B2 A1.
    p.SetTimestamp(0xA1B2C3D4);
    p.SetSSRC(0x01020304);
    p.SetPayloadType(29);
    p.SetMarker(true);
    // byte 0 V=2 | byte 1 M+PT | seq LE | timestamp LE | SSRC LE
    const std::vector<uint8_t> golden = {0x80, 0x80 | 29, 0x34, 0x12, 0xD4, 0xC3,
                                         0xB2, 0xA1,      0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(p.GetBuffer(), p.GetBuffer() + 12), golden);
    EXPECT_EQ(p.GetSequenceNumber(), 0x1234);
    EXPECT_EQ(p.GetTimestamp(), 0xA1B2C3D4u);
    EXPECT_EQ(p.GetSSRC(), 0x01020304u);
    EXPECT_TRUE(p.GetMarker());
    EXPECT_EQ(p.GetPayloadType(), 29);
    // Marker and payload type share byte 1, so each setter has to leave the other's bits alone:
    // 0x80 | 29 becomes 0x80 | 11, and clearing the marker leaves plain 11.
    p.SetPayloadType(11);  // keeps the marker
    EXPECT_TRUE(p.GetMarker());
    EXPECT_EQ(p.GetPayloadType(), 11);
    p.SetMarker(false);
    EXPECT_EQ(p.GetBuffer()[1], 11);
    p.SetPadding(true);
    EXPECT_EQ(p.GetBuffer()[0], 0xA0);
    EXPECT_TRUE(p.GetPadding());
}

TEST(RtpPacketBuffer, ExtensionValueAndByteCountLength) {
    RtpPacketBuffer p(64);
    p.SetExtension(true);
    // As a signed 16-bit value, -3 is 0xFFFD, stored low byte first as FD FF.
    p.SetExtensionValue(-3);
    EXPECT_EQ(p.GetBuffer()[0], 0x90);
    // value FD FF, length 00 00 right after the fixed header
    EXPECT_EQ(p.GetBuffer()[12], 0xFD);
    EXPECT_EQ(p.GetBuffer()[13], 0xFF);
    EXPECT_EQ(p.GetBuffer()[14], 0x00);
    EXPECT_EQ(p.GetBuffer()[15], 0x00);
    EXPECT_EQ(p.GetExtensionValue(), -3);
    // 12 fixed bytes plus the 4-byte extension header, with no extension data yet.
    EXPECT_EQ(p.GetHeaderLength(), 16u);
    // 16 + 6 = 22. Counted in 32-bit words, the same value would give 16 + 24 = 40.
    p.SetExtensionLength(6);  // bytes, not words
    EXPECT_EQ(p.GetHeaderLength(), 22u);
    EXPECT_EQ(p.GetPayload(), p.GetBuffer() + 22);
}

TEST(RtpPacketBuffer, CsrcsMoveTheExtension) {
    RtpPacketBuffer p(64);
    // The low four bits hold the CSRC count. Two CSRCs take 8 bytes, so the extension begins at 12
    // + 8 = 20 and the header ends at 24.
    p.GetBuffer()[0] = 0x80 | 0x10 | 2;  // two CSRCs, extension
    p.SetExtensionValue(5);
    EXPECT_EQ(p.GetBuffer()[20], 5);
    EXPECT_EQ(p.GetExtensionValue(), 5);
    EXPECT_EQ(p.GetHeaderLength(), 24u);
}

TEST(RtpPacketBuffer, SetPayloadSizeGrowsKeepingContents) {
    RtpPacketBuffer p(8);
    p.SetSequenceNumber(77);
    for (int i = 0; i < 8; ++i) p.GetPayload()[i] = uint8_t(i + 1);
    // Eight bytes fit the initial capacity exactly, so no growth is expected here; the step to
    // 3000 below has to grow and carry over both header and payload.
    ASSERT_EQ(p.SetPayloadSize(8), 1);
    EXPECT_EQ(p.GetCapacity(), 20u);
    ASSERT_EQ(p.SetPayloadSize(3000), 1);
    EXPECT_GE(p.GetCapacity(), 3012u);
    EXPECT_EQ(p.GetSequenceNumber(), 77);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.GetPayload()[i], i + 1);
    EXPECT_EQ(p.GetPacketSize(), 3012u);
}

TEST(RtpPacketBuffer, CopyFromGrowsToTheOther) {
    RtpPacketBuffer big(2048), small(16);
    big.SetSequenceNumber(9);
    big.SetExtension(true);
    big.SetExtensionValue(4);
    ASSERT_EQ(big.SetPayloadSize(1500), 1);
    // With the extension the payload starts at 16, so this byte sits at offset 1515, far beyond
    // the small buffer's first 28 bytes.
    big.GetPayload()[1499] = 0xEE;
    ASSERT_EQ(small.CopyFrom(big), 1);
    EXPECT_GE(small.GetCapacity(), big.GetCapacity());
    EXPECT_EQ(small.GetSequenceNumber(), 9);
    EXPECT_EQ(small.GetExtensionValue(), 4);
    EXPECT_EQ(small.GetPayloadSize(), 1500u);
    EXPECT_EQ(small.GetPayload()[1499], 0xEE);
}

// Header lengths a datagram claims, checked against what arrived.
struct DatagramCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t header;  // 0: refused
};

class RtpDatagram : public ::testing::TestWithParam<DatagramCase> {};

TEST_P(RtpDatagram, HeaderLengthIsCheckedAgainstTheLength) {
    const DatagramCase& c = GetParam();
    EXPECT_EQ(RtpPacketBuffer::CheckedHeaderLength(c.bytes.data(), uint32_t(c.bytes.size())),
              c.header);
    RtpPacketBuffer p(1024);
    // A known value that a refused datagram must leave in place.
    p.SetSequenceNumber(4242);
    const int ok = p.SetFromDatagram(c.bytes.data(), uint32_t(c.bytes.size()));
    EXPECT_EQ(ok, c.header ? 1 : 0);
    if (ok) {
        EXPECT_EQ(p.GetHeaderLength(), c.header);
        EXPECT_EQ(p.GetPayloadSize(), c.bytes.size() - c.header);
    } else {
        EXPECT_EQ(p.GetSequenceNumber(), 4242);  // untouched
    }
    // The datagram layer's view reads the header the same way.
    transfer::PacketView view;
    EXPECT_EQ(view.Parse(c.bytes.data(), c.bytes.size()), c.header != 0);
    if (c.header) {
        EXPECT_EQ(view.headerLength, c.header);
        EXPECT_EQ(view.PayloadLength(), c.bytes.size() - c.header);
    }
}

// Builds a zeroed datagram with b0 as its first byte and extLen, low byte first, in the extension
// header at extAt. A size too short for that header skips the write, as in a 14-byte datagram
// where 12 + 4 is too much.
std::vector<uint8_t> datagram(uint8_t b0, size_t size, uint16_t extLen = 0, size_t extAt = 12) {
    std::vector<uint8_t> d(size, 0);
    d[0] = b0;
    if (extAt + 4 <= size) {
        d[extAt + 2] = uint8_t(extLen & 0xFF);
        d[extAt + 3] = uint8_t(extLen >> 8);
    }
    return d;
}

// 0x8F claims 15 CSRCs, so the header needs 12 + 60 = 72 bytes: 40 are refused, 72 pass with an
// empty payload. With an extension, 12 + 4 + 10 = 26 fits into 30, while a length of 15 ends at
// 31, one byte too far. Two CSRCs and two extension bytes give 12 + 8 + 4 + 2 = 26.
INSTANTIATE_TEST_SUITE_P(Cases, RtpDatagram,
                         ::testing::Values(DatagramCase{"runt", std::vector<uint8_t>(11, 0x80), 0},
                                           DatagramCase{"bare", datagram(0x80, 12), 12},
                                           DatagramCase{"payload", datagram(0x80, 40), 12},
                                           DatagramCase{"csrcsPastEnd", datagram(0x8F, 40), 0},
                                           DatagramCase{"csrcsFit", datagram(0x8F, 72), 72},
                                           DatagramCase{"extHeaderCut", datagram(0x90, 14), 0},
                                           DatagramCase{"extEmpty", datagram(0x90, 16), 16},
                                           DatagramCase{"extBytes", datagram(0x90, 30, 10), 26},
                                           DatagramCase{"extPastEnd", datagram(0x90, 30, 15), 0},
                                           DatagramCase{"extHuge", datagram(0x90, 1152, 0xFFFF), 0},
                                           DatagramCase{"csrcAndExt", datagram(0x92, 30, 2, 20),
                                                        26}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
