/*
 * Builds RTCP packets byte by byte and reads report blocks back from received datagrams.
 * RtcpBuildReceiverReport writes a header and its blocks, then appends the packet made by
 * RtcpBuildSdes; both return the bytes used, or 0 when the space does not suffice.
 * RtcpHandleReports walks the packets of a datagram and passes on the blocks of each receiver
 * report, and RtcpHandleCompound is the same walk for callers that need only the blocks. No state
 * is kept between calls.
 */
#include "media/engine/rtp/RtcpPackets.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "media/engine/rtp/TransferPacket.h"

using namespace transfer;

RtcpNtpTime RtcpNtpFromWallMs(int64_t wallMs) {
    RtcpNtpTime t;
    const int64_t secs = wallMs / 1000;
    const uint64_t micros = static_cast<uint64_t>(wallMs % 1000) * 1000;
    t.seconds = static_cast<uint32_t>(static_cast<uint64_t>(secs) + kNtpUnixOffset);
    // Scales the part of a second to units of 1/2^32: 500 ms gives 2^31. The product is at most
    // 999000000 * 2^32, about 4.3e18, and so fits 64 bits.
    t.fraction = static_cast<uint32_t>(micros * 1000 * (1ull << 32) / 1000000000ull);
    return t;
}

uint8_t RtcpFractionLost(uint32_t received, uint32_t lost) {
    // Widened so that the sum cannot wrap. 75 received and 25 lost give 0.25 * 256 = 64.
    const uint64_t total = static_cast<uint64_t>(received) + lost;
    if (total == 0) return 0;
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<double>(lost) / total * 256) &
                                0xff);
}

void RtcpWriteBlock(uint8_t* out, const RtcpReportBlock& b) {
    StoreBe32(out, b.ssrc);
    out[4] = b.fractionLost;
    // The field is 24 bits wide, so the top byte of the count is dropped.
    out[5] = static_cast<uint8_t>(b.cumulativeLost >> 16);
    out[6] = static_cast<uint8_t>(b.cumulativeLost >> 8);
    out[7] = static_cast<uint8_t>(b.cumulativeLost);
    StoreBe32(out + 8, b.extendedHighest);
    StoreBe32(out + 12, b.jitter);
    StoreBe32(out + 16, b.lastSr);
    StoreBe32(out + 20, b.delaySinceLastSr);
}

RtcpReportBlock RtcpReadBlock(const uint8_t* in) {
    RtcpReportBlock b;
    b.ssrc = LoadBe32(in);
    b.fractionLost = in[4];
    b.cumulativeLost =
        static_cast<uint32_t>(in[5]) << 16 | static_cast<uint32_t>(in[6]) << 8 | in[7];
    b.extendedHighest = LoadBe32(in + 8);
    b.jitter = LoadBe32(in + 12);
    b.lastSr = LoadBe32(in + 16);
    b.delaySinceLastSr = LoadBe32(in + 20);
    return b;
}

void RtcpBuildProbe(uint8_t out[kRtcpProbeBytes], const RtcpNtpTime& ntp) {
    memset(out, 0, kRtcpProbeBytes);
    out[0] = 0x80;
    out[1] = 200;
    // RTCP lengths count 32-bit words less one, so 6 declares 28 bytes. Whatever is not stored
    // here, the SSRC included, stays zero.
    StoreBe16(out + 2, 6);
    StoreBe32(out + 8, ntp.seconds);
    StoreBe32(out + 12, ntp.fraction);
}

size_t RtcpBuildSdes(uint8_t* out, size_t capacity, uint32_t ssrc, int64_t userId,
                     const char* localAddress) {
    char text[300];
    int n = snprintf(text, sizeof text, "%" PRId64 "@%s", userId, localAddress ? localAddress : "");
    size_t len = n < 0 ? 0 : static_cast<size_t>(n);
    // snprintf returns the untruncated length, which may exceed the buffer; the cap fits the
    // one-byte length field and keeps memcpy inside text.
    if (len > 255) len = 255;
    // Ten bytes precede the text and at least one zero must end it, rounded up to whole words: 5
    // characters take 16 bytes, 6 take 20.
    const size_t total = 4 * ((len + 10) / 4 + 1);
    if (total > capacity) return 0;
    memset(out, 0, total);
    out[0] = 0x81;
    out[1] = 202;
    StoreBe16(out + 2, static_cast<uint16_t>(total / 4 - 1));
    StoreBe32(out + 4, ssrc);
    out[8] = 1;
    out[9] = static_cast<uint8_t>(len);
    memcpy(out + 10, text, len);
    return total;
}

size_t RtcpBuildReceiverReport(uint8_t* out, size_t capacity, uint32_t senderSsrc,
                               const RtcpReportBlock* blocks, size_t count, uint32_t sdesSsrc,
                               int64_t userId, const char* localAddress) {
    // The count shares the first byte with the version and has five bits, hence the limit of 31.
    if (count > 31 || 8 + kRtcpBlockBytes * count > capacity) return 0;
    // Clears the full capacity, not just the bytes used, so capacity must not exceed the real
    // buffer.
    memset(out, 0, capacity);
    out[0] = static_cast<uint8_t>(0x80 | count);
    out[1] = 201;
    // Two blocks give 13, meaning 14 words or 56 bytes: the 8-byte header and 2 * 24.
    StoreBe16(out + 2, static_cast<uint16_t>(6 * count + 1));
    memcpy(out + 4, &senderSsrc, 4);  // host order, as the servers read it
    for (size_t i = 0; i < count; ++i) RtcpWriteBlock(out + 8 + kRtcpBlockBytes * i, blocks[i]);
    const size_t at = 8 + kRtcpBlockBytes * count;
    const size_t sdes = RtcpBuildSdes(out + at, capacity - at, sdesSsrc, userId, localAddress);
    if (!sdes) return 0;
    return at + sdes;
}

int RtcpHandleCompound(const uint8_t* data, size_t length,
                       const std::function<void(const RtcpReportBlock&)>& onBlock) {
    return RtcpHandleReports(data, length,
                             [&](const RtcpReportBlock& b, const uint8_t*, size_t) { onBlock(b); });
}

int RtcpHandleReports(const uint8_t* data, size_t length,
                      const std::function<void(const RtcpReportBlock&, const uint8_t* packet,
                                               size_t packetBytes)>& onBlock) {
    int reports = 0;
    size_t at = 0;
    while (at + 4 <= length) {
        const uint8_t* p = data + at;
        if ((p[0] >> 6) != 2) break;
        const size_t remaining = length - at;
        const size_t packetBytes = (static_cast<size_t>(LoadBe16(p + 2)) + 1) * 4;
        if (p[1] == 201) {
            const size_t blockBytes = static_cast<size_t>(LoadBe16(p + 2)) * 4;
            // Blocks start after the 8-byte header; fewer than one block, or
            // more bytes than the datagram holds, and the packet is skipped.
            const size_t blocksLen = blockBytes >= 4 ? blockBytes - 4 : 0;
            if (blocksLen >= kRtcpBlockBytes && blocksLen + 8 <= remaining) {
                // Counts report packets, not blocks.
                ++reports;
                for (size_t i = 0; i < blocksLen / kRtcpBlockBytes; ++i)
                    onBlock(RtcpReadBlock(p + 8 + kRtcpBlockBytes * i), p, blocksLen + 8);
            }
        }
        if (packetBytes > remaining) break;
        // packetBytes is at least 4, so the walk always moves forward.
        at += packetBytes;
    }
    return reports;
}
