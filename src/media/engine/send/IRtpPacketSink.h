// Where a send channel's RTP packets go: the session, which sends each one
// to every terminal that takes its media type. The send side knows only
// this, so it needs nothing of the session above it.
#pragma once

#include <cstdint>

#include "media/engine/rtp/RtpPacketBuffer.h"

class IRtpPacketSink {
  public:
    virtual ~IRtpPacketSink() = default;
    // Returns how many terminals the packet went to.
    virtual int SendToAllTerminals(const RtpPacketBuffer& packet, uint8_t mediaType) = 0;
};
