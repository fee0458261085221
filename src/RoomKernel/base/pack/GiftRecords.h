/*
 * Declares one plain struct per message, tied to its number by a macro, with members standing in
 * the order in which they are sent. Serialize in the source file follows that order, so a new
 * member needs a place in both. Two records embed ChatBody together with its length, and two hold
 * vectors of fixed-size entries.
 */
#pragma once
// Room-server records of the value-added service: gifts, balance, the
// loudspeaker, fireworks, the award notices and notices handed on as they are.
#include <cstdint>
#include <vector>

#include "RoomKernel/base/pack/ChatRecords.h"
#include "RoomKernel/base/pack/RecordFields.h"

struct STRU_RX_CL_CRS_GIFT_PROP_USE_RQ {
    RC_RECORD(5523);
    int64_t sender = 0;
    int64_t receiver = 0;
    uint32_t giftId = 0;
    char giftName[256] = {};
    uint32_t count = 0;
};

// Repeats the request's fields, with the result in front and a reserved word behind.
struct GiftUseAnswer {
    RC_RECORD(5524);
    uint8_t result = 0;
    int64_t sender = 0;
    int64_t receiver = 0;
    uint32_t giftId = 0;
    char giftName[256] = {};
    uint32_t count = 0;
    uint32_t reserved = 0;
};

struct RoomMessage5525 {
    RC_RECORD(5525);
    int64_t first = 0;
    int64_t second = 0;
    uint32_t value = 0;
    char text[256] = {};
    uint32_t values[5] = {};
    char name1[21] = {};
    char name2[21] = {};
};

// Runs in the same order as GiftInfoNoticeEx up to the level bytes. After them this record has two
// words, where the extended one has a text.
struct RoomMessage5528 {
    RC_RECORD(5528);
    int64_t sender = 0;
    char senderName[21] = {};
    int64_t receiver = 0;
    char receiverName[21] = {};
    uint32_t field5 = 0;
    char text[256] = {};
    uint32_t field7 = 0;
    uint32_t field8 = 0;
    char field9[32] = {};
    uint32_t field10 = 0;  // handed on as a length
    uint32_t field11 = 0;
    uint16_t field12 = 0;
    uint32_t field13 = 0;
    uint32_t field14 = 0;
    uint8_t senderLevels[5] = {};
    uint8_t receiverLevels[5] = {};
    uint32_t field17 = 0;
    uint32_t field18 = 0;
};

struct BalanceNotify {
    RC_RECORD(5529);
    int64_t userId = 0;
    int32_t balance = 0;
    uint8_t value1 = 0;
    uint32_t value2 = 0;
};

// The chat body comes last because its content has no length of its own and depends on bodyLength
// being read first.
struct STRU_RX_CRS_CL_LOUDSPEAKER_NOTIFY {
    RC_RECORD(5530);
    int64_t sender = 0;
    char senderName[21] = {};
    int64_t receiver = 0;
    char receiverName[21] = {};
    uint8_t speakerType = 0;
    uint8_t levels[5] = {};
    uint16_t bodyLength = 0;  // computed from the body when writing
    ChatBody body;
};

// Has a single value, so the macro is given the member as well as the number and the source file
// holds no Serialize for it.
struct RoomMessage5531 {
    uint8_t value = 0;
    RC_SCALAR_RECORD(5531, value)
};

struct AwardSurpriseEntry {
    uint32_t awardCount = 0;
    uint32_t awardTimes = 0;
    uint32_t points = 0;
    uint32_t extra = 0;
};
// WordEntries divides the bytes left by this size to learn how many entries fit. A member added
// here without a matching wire field would make it keep too few.
static_assert(sizeof(AwardSurpriseEntry) == 16, "award entries are four words");

struct AwardPropEntry {
    uint32_t multiple = 0;
    uint32_t times = 0;
};
// With 20 bytes left, two entries fit and 4 bytes remain over.
static_assert(sizeof(AwardPropEntry) == 8, "award list entries are two words");

// Shares its opening fields with AwardPropListNotify; the two differ in the size and meaning of
// their entries.
struct AwardBigSurpriseNotify {
    RC_RECORD(5535);
    uint32_t packMark = 0;
    int64_t userId = 0;
    char userName[21] = {};
    uint32_t giftId = 0;
    uint32_t field5 = 0;
    std::vector<AwardSurpriseEntry> entries;  // u32 count, then n x 16 bytes
};

struct FireWorksNotify {
    RC_RECORD(5536);
    int64_t userId = 0;
    char userName[21] = {};
    uint32_t giftId = 0;
    uint32_t useCount = 0;
    int64_t gainPoint = 0;
};

struct AwardPropListNotify {
    RC_RECORD(5537);
    uint32_t packMark = 0;
    int64_t userId = 0;
    char userName[21] = {};
    uint32_t giftId = 0;
    uint32_t maximumTimes = 0;
    std::vector<AwardPropEntry> entries;  // u32 count, then n x 8 bytes
};

struct RoomMessage5451 {
    RC_RECORD(5451);
    static constexpr int kTextCapacity = 256;
    int64_t sender = 0;
    char senderName[21] = {};
    int64_t receiver = 0;
    char receiverName[21] = {};
    uint8_t bytes6[6] = {};
    // Must be set by whoever fills text before writing, since Serialize does not measure it.
    uint16_t textLength = 0;
    // One byte more than the capacity, so a text of 256 bytes still has a zero after it.
    char text[kTextCapacity + 1] = {};
    // Recomputed from the body on every write, so a value set by hand is lost.
    uint16_t bodyLength = 0;
    ChatBody body;
};
