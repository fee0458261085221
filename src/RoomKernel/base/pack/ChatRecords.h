#pragma once
// Room-server records of what people say and send: the chat line with its
// shared inner body, flowers and the room broadcast.
#include <cstdint>

#include "RoomKernel/base/pack/RecordFields.h"

// Inner body of a chat line, also carried by the loudspeaker and notice 5451.
// Its total length B comes from the record around it. Each text array keeps a
// spare byte so a text of the full 1025 bytes is still terminated.
struct ChatBody {
    static constexpr int kCapacity = 1025;
    static constexpr int kFixed = 21;  // both lengths, sender, receiver, chat type
    char mood[kCapacity + 1] = {};
    char control[kCapacity + 1] = {};
    char content[kCapacity + 1] = {};
    int64_t sender = 0;
    int64_t receiver = 0;
    uint8_t chatType = 0;

    // B for the texts the body holds now.
    uint16_t WireLength() const;
    // Writes the body, or reads it given B.
    int Serialize(CPackStream& s, uint16_t bodyLength);
};

struct STRU_RX_CL_CRS_DATA_ID_350 {
    RC_RECORD(5383);
    uint32_t roomId = 0;
    int64_t privateTarget = 0;
    uint16_t bodyLength = 0;  // computed from the body when writing
    ChatBody body;
    int64_t sender = 0;
};

struct STRU_RX_CL_CRS_FLOWERS_ID {
    RC_RECORD(5408);
    uint32_t reserved1 = 0;
    int64_t receiver = 0;
    int64_t sender = 0;
    uint8_t reserved2 = 0;
    uint32_t flowerIndex = 0;
};

struct STRU_CL_CRS_CHATROOM_BROADCAST_RQ {
    RC_RECORD(5360);
    static constexpr int kCapacity = 513;
    int64_t userId = 0;
    uint16_t textLength = 0;  // n: the sender counts the terminating zero
    char text[kCapacity + 1] = {};
};
