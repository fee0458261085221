// The part of RTCP (RFC 3550) the engine speaks with the media server:
// receiver reports with their blocks, the SDES name, the bare sender report
// of a round-trip probe, and the walk over a received compound. Every RTCP
// field is network order, except the receiver report's own SSRC, which the
// servers expect in the host's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

constexpr uint32_t kNtpUnixOffset = 2208988800u;

struct RtcpNtpTime {
    uint32_t seconds = 0;
    uint32_t fraction = 0;
    // Low 16 bits of the seconds, then the high 16 bits of the fraction: what
    // a receiver report echoes as its last-SR field.
    uint32_t Middle() const { return (seconds & 0xffff) << 16 | fraction >> 16; }
};

RtcpNtpTime RtcpNtpFromWallMs(int64_t wallMs);

struct RtcpReportBlock {
    uint32_t ssrc = 0;
    uint8_t fractionLost = 0;
    uint32_t cumulativeLost = 0;  // 24 bits
    uint32_t extendedHighest = 0;
    uint32_t jitter = 0;
    uint32_t lastSr = 0;
    uint32_t delaySinceLastSr = 0;
};

constexpr size_t kRtcpBlockBytes = 24;
constexpr size_t kRtcpProbeBytes = 28;
constexpr size_t kRtcpReportCapacity = 1024;

// lost / (received + lost) x 256, truncated, low 8 bits (so all lost is 0).
uint8_t RtcpFractionLost(uint32_t received, uint32_t lost);

void RtcpWriteBlock(uint8_t* out, const RtcpReportBlock& block);
RtcpReportBlock RtcpReadBlock(const uint8_t* in);

// The probe: 80 C8 00 06, SSRC 0, NTP time, then zero RTP time and counts.
void RtcpBuildProbe(uint8_t out[kRtcpProbeBytes], const RtcpNtpTime& ntp);

// SDES with one CNAME chunk "userId@localAddress"; returns its length.
// out needs 4 x (floor((text + 10) / 4) + 1) bytes (at most 268).
size_t RtcpBuildSdes(uint8_t* out, size_t capacity, uint32_t ssrc, int64_t userId,
                     const char* localAddress);

// A receiver report with the blocks, followed by the SDES packet, into out
// (kRtcpReportCapacity bytes, zeroed first). Returns the bytes to send;
// 0 when the blocks do not fit.
size_t RtcpBuildReceiverReport(uint8_t* out, size_t capacity, uint32_t senderSsrc,
                               const RtcpReportBlock* blocks, size_t count, uint32_t sdesSsrc,
                               int64_t userId, const char* localAddress);

// Walks a compound packet by packet, calling onBlock for every block of
// every receiver report. Stops at the end, at a packet whose version is not
// 2, or at a length beyond the datagram. Returns the receiver reports read.
int RtcpHandleCompound(const uint8_t* data, size_t length,
                       const std::function<void(const RtcpReportBlock&)>& onBlock);
// The same walk, giving with each block the receiver report that holds it
// (its first byte and its bytes within the datagram).
int RtcpHandleReports(const uint8_t* data, size_t length,
                      const std::function<void(const RtcpReportBlock&, const uint8_t* packet,
                                               size_t packetBytes)>& onBlock);
