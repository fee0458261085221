// One account packet in memory: a request being sent or tracked for resend,
// or a received packet. A plain value; whoever holds it owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CSendPack {
    uint8_t mbyType = 0;  // 0 request, 1 reply, 2 acknowledgement without content
    uint8_t mbyNeedReply = 0;
    int64_t miUserId = 0;
    uint16_t musPort = 0;  // destination (sent) or source (received), host order
    uint16_t musSequence = 0;
    std::string mstrHost;  // destination host name or dotted address; dotted source when received
    std::vector<uint8_t> mPayload;  // message id and body
    uint8_t mbyFirst = 0;
    int miTimeout = 0;       // seconds, for the reply tracker
    int miRetriesLeft = 0;   // for the reply tracker
    int64_t miSendTime = 0;  // whole seconds on the kernel's clock, when last sent
};

// Sizes of the datagram format.
enum : int {
    OPACK_MAX_DATAGRAM = 1025,   // a sent datagram is built in this many bytes
    OPACK_MAX_RECEIVED = 20000,  // the largest N a received datagram may announce
    OPACK_TRAILER = 101010,
    OPACK_PLAIN_OVERHEAD = 15,  // plain packet bytes around the payload
};
