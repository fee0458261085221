// The account server's messages: one record per message, each with one
// Serialize step for both directions over the record cursor (scalars
// little-endian, texts as a 16-bit count and bytes, read leniently).
// Records are plain values; they carry no locks and live on one call's stack.
#pragma once

#include <cstdint>
#include <cstring>

#include "omgSDK/RoomKernel/base/pack/OPackStream.h"

// Message ids.
enum : uint16_t {
    OMSG_REDIRECT = 1,
    OMSG_LOGIN_RQ = 102,
    OMSG_LOGIN_RS = 103,
    OMSG_CHG_STATUS = 401,
    OMSG_HEARTBEAT_RQ = 500,
    OMSG_HEARTBEAT_RS = 501,
    OMSG_GETUSERVALUE_RQ = 603,
    OMSG_GETUSERVALUE_RS = 604,
    OMSG_GETUSERINFO_RQ = 605,
    OMSG_GETUSERINFO_RS = 606,
    OMSG_DOWN_HALLROOM_RQ = 801,
    OMSG_DOWN_HALLROOM_RS = 802,
    OMSG_STORE_ROOM = 901,
    OMSG_CHG_SELF_INFO_RS = 902,
    OMSG_CHG_SELF_INFO_RQ = 903,
};

// Copies at most cap - 1 bytes of a zero-terminated text into a fixed field
// and terminates it (a null text gives an empty field).
void OCopyText(char* field, int cap, const char* text, int maxBytes);

// 102, client to server.
struct STRU_RX_CL_ACS_LGI_RQ {
    static constexpr uint16_t kId = OMSG_LOGIN_RQ;
    char mszUserName[51];
    uint8_t mbyLayoutVersion;
    char mszPassword[81];  // the digest, never the password
    char mszDeviceId[81];
    char mszVersion[21];
    char mszReserved[51];
    char mszChannel[21];
    uint8_t mbyNoName;
    uint32_t miProductId;
    char mszDeviceIdAgain[5][81];
    int Serialize(COPackStream& s);
};

// 103, server to client.
struct STRU_RX_ACS_CL_LGI_RS {
    static constexpr uint16_t kId = OMSG_LOGIN_RS;
    uint8_t mbyResult;
    int64_t miUserId;
    uint32_t miToken;
    char mszFailReason[256];
    uint8_t mbyNewUser;
    int Serialize(COPackStream& s);
};

// 500, client to server.
struct STRU_RX_CL_ACS_HEARTBEAT_RQ {
    static constexpr uint16_t kId = OMSG_HEARTBEAT_RQ;
    int64_t miUserId;
    uint32_t miToken;
    int Serialize(COPackStream& s);
};

// 605, client to server.
struct STRU_RX_CL_ACS_GETUSERINFO_RQ {
    static constexpr uint16_t kId = OMSG_GETUSERINFO_RQ;
    int64_t miUserId;
    uint32_t miToken;
    int Serialize(COPackStream& s);
};

// 606, server to client.
struct STRU_RX_ACS_CL_GETUSERINFO_RS {
    static constexpr uint16_t kId = OMSG_GETUSERINFO_RS;
    int64_t miUserId;
    char mszName[21];
    uint16_t musPhoto;
    uint8_t mbySex;
    uint32_t miTotalOnline;
    uint16_t musBirthYear;
    uint8_t mbyBirthMonth;
    uint8_t mbyBirthDay;
    uint8_t mbyCountry;
    char mszProvince[21];
    char mszCity[21];
    char mszIntro[401];
    char mszMood[401];
    char mszBloodType[21];
    int Serialize(COPackStream& s);
};

struct STRU_RX_CL_ACS_SELF_INFO_ITEM {
    uint8_t mbyField;
    char mszValue[201];
    int Serialize(COPackStream& s);
};

// 903, client to server. The items are the record's own array.
struct STRU_RX_CL_ACS_CHG_SELF_INFO_ID_390 {
    static constexpr uint16_t kId = OMSG_CHG_SELF_INFO_RQ;
    int64_t miUserId;
    uint32_t miToken;
    uint8_t mbyCount;
    STRU_RX_CL_ACS_SELF_INFO_ITEM* mpItems;
    uint8_t mbyClosing;  // always 8
    int Serialize(COPackStream& s);
    void Clean();
};

// 902, server to client.
struct STRU_RX_ACS_CL_CHG_SELF_INFO_RS {
    static constexpr uint16_t kId = OMSG_CHG_SELF_INFO_RS;
    int64_t miUserId;
    uint8_t mbyResult;
    uint8_t mbyOption;
    int Serialize(COPackStream& s);
};

// 801, client to server.
struct STRU_RX_CL_ACS_DOWN_HALLROOM_RQ {
    static constexpr uint16_t kId = OMSG_DOWN_HALLROOM_RQ;
    uint32_t miToken;
    int64_t miUserId;
    int Serialize(COPackStream& s);
};

struct STRU_RX_ACS_CL_HALLROOM_ITEM {
    char mszRoomName[41];
    uint32_t miRoomId;
    int Serialize(COPackStream& s);
};

// 802, server to client. Serialize returns -1 when the list runs past the
// end of the message (the record is not to be trusted then).
struct STRU_RX_ACS_CL_DOWN_HALLROOM_RS {
    static constexpr uint16_t kId = OMSG_DOWN_HALLROOM_RS;
    uint8_t mbyResult;
    uint8_t mbyCount;
    STRU_RX_ACS_CL_HALLROOM_ITEM* mpItems;
    int Serialize(COPackStream& s);
    void Clean();
};

// 603, client to server.
struct STRU_RX_CL_ACS_GETUSERVALUEINFO_RQ {
    static constexpr uint16_t kId = OMSG_GETUSERVALUE_RQ;
    uint8_t mbyService;  // always 0
    int64_t miUserId;
    uint32_t miToken;
    int Serialize(COPackStream& s);
};

struct STRU_RX_ACS_CL_USERVALUE_ITEM {
    uint8_t mbyServiceType;
    uint8_t mbyUserLevel;
    uint32_t miGrowValue;
    int Serialize(COPackStream& s);
};

// 604, server to client. Serialize returns -1 when the list runs past the end.
struct STRU_RX_ACS_CL_GETUSERVALUEINFO_RS {
    static constexpr uint16_t kId = OMSG_GETUSERVALUE_RS;
    int64_t miUserId;
    uint32_t miValueSum;
    uint16_t musCount;
    STRU_RX_ACS_CL_USERVALUE_ITEM* mpItems;
    int Serialize(COPackStream& s);
    void Clean();
};

// 901, both directions.
struct STRU_RX_CL_ACS_STORE_ROOM_ID {
    static constexpr uint16_t kId = OMSG_STORE_ROOM;
    uint32_t miToken;
    int64_t miUserId;
    uint8_t mbyOperation;  // request: 1 add, 2 remove; answer: 11 added, 12 removed
    uint32_t miRoomId;
    char mszRoomName[41];
    int Serialize(COPackStream& s);
};

// 401, both directions.
struct STRU_RX_CL_ACS_CHG_STATUS_CM {
    static constexpr uint16_t kId = OMSG_CHG_STATUS;
    int64_t miUserId;
    uint8_t mbyKind;
    uint8_t mbyValue;  // from the server: 0 ends this login
    uint32_t miToken;
    int Serialize(COPackStream& s);
};

// 1, server to client.
struct STRU_RX_ACS_CL_REDIRECT_ID {
    static constexpr uint16_t kId = OMSG_REDIRECT;
    int64_t miUserId;
    uint8_t mbyKind;
    uint32_t miAddress;  // IPv4, its 4 bytes in network order
    uint16_t musPort;
    int Serialize(COPackStream& s);
};

// Packs the message id and the record into out; returns the bytes written,
// or -1 when the record does not fit.
template <class T>
int OPackMessage(T& record, char* out, int capacity) {
    COPackStream s(out, capacity, 1);
    uint16_t id = T::kId;
    s.Scalar(id);
    int r = record.Serialize(s);
    if (r < 0) return -1;
    return s.Position();
}

// Reads a record (zero-filled first) from a message that starts with its id.
// Returns the Serialize result: 1, or -1 for a record that cannot be trusted
// (a list past the end, a text longer than its field).
template <class T>
int OUnpackMessage(T& record, const char* data, int length) {
    COPackStream s(const_cast<char*>(data), length, 0);
    uint16_t id = 0;
    s.Scalar(id);
    const int r = record.Serialize(s);
    return s.TextOverCap() ? -1 : r;
}
