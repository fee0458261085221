// RTP payload types of the engine's own packets, beside the codecs' numbers
// (media below 100). Plain enumerators: they are compared with the header's
// 7-bit field and handed on as int.
#pragma once

#include <cstdint>

enum ControlPayloadType : uint8_t {
    kPayloadFirstControl = 100,   // media below, the engine's own packets from here
    kPayloadChannelGone = 103,    // the channel named by the SSRC has ended
    kPayloadControl = 104,        // a control record (acknowledged when asked)
    kPayloadResendRequest = 105,  // asks a sender to resend one sequence number
    kPayloadMicNotify = 106,      // the mic notice, handed on untouched
    kPayloadEngineData = 110,     // engine data and acknowledgements
};
