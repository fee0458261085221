// The records of entering a room: the carrier of every server message, the
// visitor-id request and answer, the room login and its answer, the
// keep-alive, the three key-agreement messages and two login-phase notices.
// Each has one Serialize over CPackStream for both directions.
#pragma once

#include <cstdint>

#include "RoomKernel/base/pack/CPackStream.h"

// Outer carrier of every server message: u32 room (not used), u16 L, L bytes
// of one inner message. Serialize returns -1 when L exceeds the array or the
// bytes received (nothing is then delivered).
struct GeneralPack {
    RC_MESSAGE_ID(5326)
    static constexpr int kMaxInner = 10240;
    uint32_t miRoomId;
    uint16_t miInnerLength;
    char mszInner[kMaxInner];
    int Serialize(CPackStream& s);
};

struct STRU_RX_COM_GAS_APPLY_VISITOR_ID_RQ {
    RC_MESSAGE_ID(5335)
    char mszVersion[11];
    int Serialize(CPackStream& s) {
        s.Field(mszVersion);
        return 1;
    }
};

struct VisitorIdAnswer {
    RC_MESSAGE_ID(5336)
    int64_t miVisitorId;
    char mszNickName[21];
    uint16_t miPhotoNum;
    int Serialize(CPackStream& s) {
        s.Fields(miVisitorId, mszNickName, miPhotoNum);
        return 1;
    }
};

// One element of the login request: u32 kind, u32 declared length n,
// text(n + 1). Reading fails with -1 when n < 1.
struct LoginItem {
    static constexpr int kMaxText = 256;
    uint32_t miKind;
    uint32_t miLength;
    char mszText[kMaxText];
    int Serialize(CPackStream& s);
};

struct STRU_RX_CL_CRS_LOGIN_HALL_RQ_2007 {
    RC_MESSAGE_ID_STRICT(5372)
    static constexpr int kItemCount = 17;
    char mszVersion[11];
    uint32_t miRoomId;
    int64_t miUserId;
    char mszUserName[21];
    uint16_t miPhotoNum;
    char mszRoomPassword[129];
    uint8_t mbyProductId;
    uint32_t miClientFlag;
    char mszPassDigest[33];
    uint8_t mbyReserved;
    uint8_t mbyItemCount;
    LoginItem* mpItems;  // owned; Clean() releases
    // -1 when an item fails (only possible while reading).
    int Serialize(CPackStream& s);
    void Clean() { CPackStream::FreeList(mpItems); }
};

struct LoginRoomAnswer {
    RC_MESSAGE_ID(5516)
    uint32_t miToken;
    uint8_t mbyResult;
    uint32_t miReserved1;
    uint32_t miReserved2;
    char mszReason[257];
    char mszReserved3[64];
    uint16_t miReserved4;
    char mszTopic[513];
    char mszSalutatory[513];
    char mszRoomPassword[129];
    char mszReserved5[21];
    uint32_t miRoomState;
    uint8_t mbyReserved6;
    char mszReserved7[257];
    int64_t miRoomProperty;
    int Serialize(CPackStream& s) {
        s.Fields(miToken, mbyResult, miReserved1, miReserved2, mszReason, mszReserved3, miReserved4,
                 mszTopic, mszSalutatory, mszRoomPassword, mszReserved5, miRoomState, mbyReserved6,
                 mszReserved7, miRoomProperty);
        return 1;
    }
};

struct RoomKeepAlive {
    RC_MESSAGE_ID(5603)
    int64_t miUserId;
    uint32_t miRoomId;
    int Serialize(CPackStream& s) {
        s.Fields(miUserId, miRoomId);
        return 1;
    }
};

// Client form (5507): kind 1 carries the client's prime modulus, kind 2 its
// public value; the number as four little-endian 32-bit words.
struct RoomKeyMessage {
    RC_MESSAGE_ID(5507)
    static constexpr int kMaxNumber = 16;
    uint32_t miKind;
    int64_t miUserId;
    uint32_t miWordCount;
    uint32_t miByteCount;
    uint8_t mbyNumber[kMaxNumber];
    int Serialize(CPackStream& s) {
        s.Fields(miKind, miUserId, miWordCount, miByteCount);
        return s.Bytes(mbyNumber, miByteCount);
    }
};

// Server form (5508): as the client form with one byte after the user id.
// Reading allocates the number only once its length was checked against the
// bytes received; -1 (nothing allocated) otherwise.
struct RoomKeyMessageS2C {
    RC_MESSAGE_ID(5508)
    uint32_t miKind;
    int64_t miUserId;
    uint8_t mbyReserved;
    uint32_t miWordCount;
    uint32_t miByteCount;
    uint8_t* mpNumber;  // owned; Clean() releases
    int Serialize(CPackStream& s);
    void Clean() { CPackStream::FreeList(mpNumber); }
};

// 5509: u32 n, n bytes (at most 6144) of one AES-enciphered inner message.
// -1 when n exceeds the array or the bytes received.
struct RoomCipherMessage {
    RC_MESSAGE_ID(5509)
    static constexpr int kMaxData = 6144;
    uint32_t miLength;
    uint8_t mbyData[kMaxData];
    int Serialize(CPackStream& s) {
        s.Scalar(miLength);
        return s.Bytes(mbyData, miLength);
    }
};

struct RoomMessage5424Pair {
    char mszName[41];
    char mszText[101];
    int Serialize(CPackStream& s) {
        s.Fields(mszName, mszText);
        return 1;
    }
};

// A title and two lists of text pairs. The reader allocates each list only
// for as many pairs as the remaining bytes can hold (a pair takes at least
// its two 2-byte counts), cutting the count to match.
struct RoomMessage5424 {
    RC_MESSAGE_ID(5424)
    char mszTitle[51];
    uint16_t miCountA;
    uint16_t miCountB;
    RoomMessage5424Pair* mpListA;  // owned
    RoomMessage5424Pair* mpListB;  // owned
    int Serialize(CPackStream& s);
    void Clean() {
        CPackStream::FreeList(mpListA);
        CPackStream::FreeList(mpListB);
    }
};

struct RoomMessage5533 {
    RC_MESSAGE_ID(5533)
    int64_t miUserId;
    uint32_t miValue;
    int Serialize(CPackStream& s) {
        s.Fields(miUserId, miValue);
        return 1;
    }
};
