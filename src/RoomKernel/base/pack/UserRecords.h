#pragma once
// Room-server records about the users of a room and the room's own settings.
// Each record carries its message id; Serialize both writes and reads it.
#include <cstdint>
#include <vector>

#include "RoomKernel/base/pack/RecordFields.h"

struct UserEnterNotify {
    RC_RECORD(5519);
    uint32_t room = 0;
    int64_t userId = 0;
    char name[21] = {};
    uint16_t photoNumber = 0;
    uint8_t afterPhoto = 0;  // handed on
    uint32_t stateBits = 0;
    uint8_t reserved1 = 0;
    uint32_t stateWord2 = 0;
    char text61[61] = {};
    char text41[41] = {};
    char text101[101] = {};
    uint8_t reserved2 = 0;
    uint32_t values[5] = {};
    uint8_t reserved3 = 0;
    char text16[16] = {};
};

struct UserListEntry {
    int64_t userId = 0;
    char name[21] = {};
    uint16_t photoNumber = 0;
    uint8_t afterPhoto = 0;
    uint32_t stateBits = 0;
    uint8_t afterState1 = 0;
    uint8_t afterState2 = 0;
    uint32_t stateWord2 = 0;
    char text61[61] = {};
    char text41[41] = {};
    char text101[101] = {};
    uint8_t reserved2 = 0;
    uint32_t values[5] = {};
    uint8_t reserved3 = 0;
    char text16[16] = {};
    // id, name, photo, byte, state, 2 bytes, state 2, five texts (2 each), byte,
    // five words, byte.
    static constexpr int kMinWire = 8 + 2 + 2 + 1 + 4 + 2 + 4 + 2 * 3 + 1 + 20 + 1 + 2;
    int Serialize(CPackStream& s);
};

struct UserListNotify {
    RC_RECORD(5520);
    uint32_t room = 0;
    std::vector<UserListEntry> users;  // u16 count on the wire
};

struct UserLeaveNotify {
    RC_RECORD(5382);
    uint32_t room = 0;
    int64_t userId = 0;
    uint8_t leaveType = 0;
    char reason[501] = {};
};

struct STRU_CL_CRS_OPERATION_ON_USER_RQ {
    RC_RECORD(5551);
    int64_t operatorId = 0;
    uint8_t operation = 0;
    int64_t target = 0;
    uint32_t value = 0;
    char reason[257] = {};
};

struct UserOperatedNotify {
    RC_RECORD(5370);
    int64_t operatorId = 0;
    int64_t target = 0;
    uint8_t operationType = 0;
    char description[257] = {};
};

struct RoomMessage5362 {
    RC_RECORD(5362);
    uint8_t first = 0;
    int64_t userId = 0;  // the user the message is for
    uint8_t third = 0;
    int64_t secondUser = 0;
    char text[257] = {};
};

struct UserInfoItem {
    uint8_t kind = 0;
    char value[201] = {};
    static constexpr int kMinWire = 3;
    int Serialize(CPackStream& s);
};

struct STRU_RX_CL_CRS_CHG_USER_INFO_ID {
    RC_RECORD(5554);
    int64_t userId = 0;
    std::vector<UserInfoItem> items;  // byte count on the wire
};

struct STRU_RX_CL_CRS_GENERAL_PACK_350 {
    RC_RECORD(5384);
    static constexpr int kBodyFixed = 18;
    uint32_t roomId = 0;
    int64_t target = 0;
    uint16_t bodyLength = 0;  // B: fields sender to payload; computed when writing
    int64_t bodySender = 0;
    int64_t bodyTarget = 0;
    uint16_t kind = 0;
    uint16_t payloadLength = 0;
    char payload[1025 + 1] = {};  // one spare byte keeps a full payload terminated
    int64_t sender = 0;
};

struct STRU_CL_CRS_CHATROOM_USER_STATE_CHG_ID {
    RC_RECORD(5363);
    int64_t userId = 0;
    uint8_t stateKind = 0;  // 1: hermit mode
    uint8_t value = 0;      // nonzero: hidden
};

struct STRU_RX_CL_CRS_HALL_STAT_CHG_ID {
    RC_RECORD(5410);
    int64_t userId = 0;
    uint32_t roomId = 0;
    uint16_t propertyType = 0;
    uint32_t value = 0;
    uint16_t textLength = 0;
    char text[256 + 1] = {};
};

// 5377 (sent) and 5378 (received) share one layout.
struct RoomPropertyFields {
    int64_t userId = 0;
    char topic[513] = {};
    char salutatory[513] = {};
    char password[129] = {};
    uint8_t locked = 0;
    int SerializeFields(CPackStream& s);
};

struct STRU_CL_CRS_CHATROOM_PROPERTY_CHG_RQ : RoomPropertyFields {
    RC_RECORD(5377) { return SerializeFields(s); }
};

struct RoomPropertyNotify : RoomPropertyFields {
    RC_RECORD(5378) { return SerializeFields(s); }
};

struct RoomTextNotify {
    RC_RECORD(5379);
    int64_t userId = 0;
    char topic[513] = {};
    char salutatory[513] = {};
};

struct STRU_RX_CL_CRS_BLACK_QUERY_RQ {
    RC_RECORD(5385) {
        s.Scalar(userId);
        return 1;
    }
    int64_t userId = 0;
};

struct STRU_RX_CL_CRS_BLACKIP_LIST_RQ {
    RC_RECORD(5387) {
        s.Scalar(userId);
        return 1;
    }
    int64_t userId = 0;
};

struct BlackListEntry {
    int64_t userId = 0;
    int32_t value1 = 0;
    int32_t value2 = 0;
    static constexpr int kMinWire = 16;
    int Serialize(CPackStream& s) {
        pack::Scalars(s, userId, value1, value2);
        return 1;
    }
};
static_assert(sizeof(BlackListEntry) == 16, "callback entries are 16 bytes");

struct BlackListAnswer {
    RC_RECORD(5386);
    int64_t userId = 0;
    std::vector<BlackListEntry> entries;  // signed 16-bit count; below 1 is empty
};

struct BlackIPListEntry {
    int64_t userId = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 0;
    static constexpr int kMinWire = 20;
    int Serialize(CPackStream& s) {
        pack::Scalars(s, userId, value1, value2, value3);
        return 1;
    }
};

struct BlackIPListAnswer {
    RC_RECORD(5388);
    int64_t userId = 0;
    std::vector<BlackIPListEntry> entries;
};

struct UserLevelNotify {
    RC_RECORD(5540);
    uint8_t kind = 0;   // 0 peer level, 1 second kind, 2 seller
    uint8_t known = 0;  // 0: new to this status
    int64_t userId = 0;
    uint32_t level = 0;
    uint32_t field5 = 0;
    uint32_t field6 = 0;
};
