// Cuts frames into the engine's RTP packets the way a sender does: pieces of
// at most 960 bytes; a frame of n > 1 pieces marks every piece with the
// extension, the first with value n, the rest with 0; the marker bit on
// every piece of a key frame. Timestamps in milliseconds.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "media/engine/rtp/RtpPacketBuffer.h"

namespace mediatest {

using Packet = std::unique_ptr<RtpPacketBuffer>;
constexpr int kNoExtension = INT32_MIN;

inline Packet makePacket(uint16_t seq, uint32_t ts, const uint8_t* payload, uint32_t size,
                         bool marker = false, int extension = kNoExtension, uint32_t ssrc = 7) {
    auto p = std::make_unique<RtpPacketBuffer>(size + 16);
    p->SetPayloadType(29);
    p->SetSequenceNumber(seq);
    p->SetTimestamp(ts);
    p->SetSSRC(ssrc);
    p->SetMarker(marker);
    if (extension != kNoExtension) {
        p->SetExtension(true);
        p->SetExtensionValue(int16_t(extension));
    }
    p->SetPayloadSize(size);
    if (size) std::memcpy(p->GetPayload(), payload, size);
    return p;
}

class Packetiser {
  public:
    explicit Packetiser(uint16_t firstSeq = 0, uint32_t ssrc = 7) : seq_(firstSeq), ssrc_(ssrc) {}

    std::vector<Packet> frame(const std::vector<uint8_t>& bytes, uint32_t ts, bool key) {
        std::vector<Packet> out;
        const size_t n = bytes.empty() ? 1 : (bytes.size() + 959) / 960;
        for (size_t i = 0; i < n; ++i) {
            const size_t from = i * 960;
            const size_t size = std::min<size_t>(960, bytes.size() - from);
            const int ext = n > 1 ? (i == 0 ? int(n) : 0) : kNoExtension;
            out.push_back(
                makePacket(seq_++, ts, bytes.data() + from, uint32_t(size), key, ext, ssrc_));
        }
        return out;
    }
    uint16_t nextSequence() const { return seq_; }

  private:
    uint16_t seq_;
    uint32_t ssrc_;
};

}  // namespace mediatest
