// RTP header access for the datagram layer. The engine writes every RTP
// header integer little-endian (unlike RTCP, which is network order). Every
// length taken from a datagram is checked against the bytes present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/foundation/ByteOrder.h"

namespace transfer {

constexpr size_t kRtpHeader = 12;
constexpr size_t kMinDatagram = 12;
constexpr size_t kMaxDatagram = 1152;
constexpr size_t kMaxSendData = 1024;

using platform::LoadBe16;
using platform::LoadBe32;
using platform::LoadLe16;
using platform::LoadLe32;
using platform::StoreBe16;
using platform::StoreBe32;
using platform::StoreLe16;
using platform::StoreLe32;

// Version 2 in the top bits and a packet type of 200 to 204.
inline bool IsRtcp(const uint8_t* d, size_t n) {
    return n >= 2 && (d[0] >> 6) == 2 && d[1] >= 200 && d[1] <= 204;
}

// The header length RTP bytes claim: 12 + 4 x CSRC count, plus 4 + the
// extension's byte count when the extension bit is set. The extension's
// length field is read only when it lies within the n bytes; otherwise the
// extension counts as 4 bytes. d must hold at least one byte.
inline uint64_t ClaimedHeaderLength(const uint8_t* d, size_t n) {
    uint64_t h = kRtpHeader + 4ull * (d[0] & 0x0f);
    if (d[0] & 0x10) h += 4 + (h + 4 <= n ? LoadLe16(d + h + 2) : 0);
    return h;
}

// The header length of a datagram that holds its whole header (and 12 bytes
// at least); 0 for anything shorter. The same count as ClaimedHeaderLength,
// on the per-packet path without its leniency.
inline size_t CheckedHeaderLength(const uint8_t* d, size_t n) {
    if (n < kRtpHeader) return 0;
    uint64_t h = kRtpHeader + 4ull * (d[0] & 0x0f);
    if (d[0] & 0x10) {
        if (h + 4 > n) return 0;
        h += 4 + LoadLe16(d + h + 2);
    }
    return h <= n ? static_cast<size_t>(h) : 0;
}

// A parsed view of one RTP datagram; valid only while the bytes live.
struct PacketView {
    const uint8_t* data = nullptr;
    size_t length = 0;
    size_t headerLength = 0;

    // False when the datagram is shorter than its own header says.
    bool Parse(const uint8_t* d, size_t n) {
        data = d;
        length = n;
        const size_t h = CheckedHeaderLength(d, n);
        if (h == 0) return false;
        headerLength = h;
        return true;
    }
    uint8_t PayloadType() const { return data[1] & 0x7f; }
    bool Marker() const { return (data[1] & 0x80) != 0; }
    bool Extension() const { return (data[0] & 0x10) != 0; }
    uint16_t Sequence() const { return LoadLe16(data + 2); }
    uint32_t Timestamp() const { return LoadLe32(data + 4); }
    uint32_t Ssrc() const { return LoadLe32(data + 8); }
    // Only meaningful with the extension bit set.
    int16_t ExtensionValue() const {
        return static_cast<int16_t>(LoadLe16(data + kRtpHeader + 4 * (data[0] & 0x0f)));
    }
    const uint8_t* Payload() const { return data + headerLength; }
    size_t PayloadLength() const { return length - headerLength; }
};

// A media packet a receive pass took in, with its sender as numbers
// (address in network order, port in host order): a pass hands them on in
// batches, and no text form of the address is made for them.
struct ReceivedPacket {
    PacketView view;
    uint32_t address = 0;
    uint16_t port = 0;
};

struct HeaderFields {
    uint16_t sequence = 0;
    uint8_t payloadType = 0;
    bool marker = false;
    bool extension = false;
    int16_t extensionValue = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
};

// Writes a header (with a zero-length extension when asked) and returns its
// length: 12, or 16 with the extension. out needs 16 bytes.
inline size_t WriteHeader(uint8_t* out, const HeaderFields& f) {
    out[0] = static_cast<uint8_t>(0x80 | (f.extension ? 0x10 : 0));
    out[1] = static_cast<uint8_t>((f.marker ? 0x80 : 0) | (f.payloadType & 0x7f));
    StoreLe16(out + 2, f.sequence);
    StoreLe32(out + 4, f.timestamp);
    StoreLe32(out + 8, f.ssrc);
    if (!f.extension) return kRtpHeader;
    StoreLe16(out + 12, static_cast<uint16_t>(f.extensionValue));
    StoreLe16(out + 14, 0);
    return kRtpHeader + 4;
}

}  // namespace transfer
