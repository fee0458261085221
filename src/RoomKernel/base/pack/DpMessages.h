#pragma once
// The extended room messages written with the Dp coder: the extended gift-use
// request the client sends and the five server messages 5587 to 5591. Each
// decoder reads the message from its u16 id on and returns the reader's good
// flag; only a good message is delivered.
#include <cstdint>
#include <vector>

#include "RoomKernel/base/pack/DpCoder.h"

struct STRU_RX_CL_CRS_GIFT_PROP_USE_RQ_EX {
    static constexpr uint16_t ID = 5586;
    int64_t sender = 0;
    int64_t receiver = 0;
    uint32_t giftId = 0;
    Dp::String<255> giftName;
    uint32_t count = 0;
    uint8_t value = 0;
    Dp::String<40> text;
    void Write(Dp::Writer& w) const;
};

struct GiftNoticeEx {
    static constexpr uint16_t ID = 5587;
    int64_t sender = 0;
    int64_t receiver = 0;
    uint32_t giftId = 0;
    Dp::String<255> giftName;
    uint32_t useCount = 0;
    uint32_t field7 = 0;
    uint32_t packMark = 0;
    uint32_t packBeginNumber = 0;
    uint32_t field10 = 0;
    Dp::String<20> senderName;
    Dp::String<20> receiverName;
    uint8_t field13 = 0;
    Dp::String<40> field14;
    bool Decode(const void* data, uint32_t length);
};

struct FireWorksNoticeEx {
    static constexpr uint16_t ID = 5588;
    int64_t userId = 0;
    Dp::String<20> userName;
    uint32_t giftId = 0;
    uint32_t useCount = 0;
    int64_t gainPoint = 0;
    Dp::String<40> text;
    bool Decode(const void* data, uint32_t length);
};

struct GiftInfoNoticeEx {
    static constexpr uint16_t ID = 5589;
    int64_t sender = 0;
    Dp::String<20> senderName;
    int64_t receiver = 0;
    Dp::String<20> receiverName;
    uint32_t giftId = 0;
    Dp::String<255> giftName;
    uint32_t useCount = 0;
    uint32_t field9 = 0;
    Dp::String<30> field10;
    uint32_t field11 = 0;  // handed on
    uint32_t field12 = 0;
    uint16_t field13 = 0;
    uint32_t field14 = 0;
    uint32_t field15 = 0;
    uint8_t senderLevels[5] = {};
    uint8_t receiverLevels[5] = {};
    Dp::String<40> field18;  // handed on
    bool Decode(const void* data, uint32_t length);
};

// 8 bytes, native layout.
struct USER_PROFESSION_INFO {
    uint8_t professionType = 0;
    uint8_t professionLevel = 0;
    uint8_t reserved[2] = {};
    uint32_t growthValue = 0;
};
static_assert(sizeof(USER_PROFESSION_INFO) == 8, "profession entries are 8 bytes");

struct STRU_RX_CRS_CL_USER_EXTRA_DATA {
    int64_t userId = 0;
    uint8_t peerLevel = 0;
    uint8_t vipLevel = 0;
    uint8_t seller = 0;
    uint8_t field4 = 0;
    uint8_t field5 = 0;
    uint32_t applaudCount = 0;
    uint32_t babyCount = 0;
    uint32_t masterCount = 0;
    uint32_t wealthGodCount = 0;
    Dp::Array<USER_PROFESSION_INFO, 16> professions;
};

struct STRU_RX_CRS_CL_USER_DATA {
    int64_t userId = 0;
    Dp::String<20> name;
    uint16_t photoNumber = 0;
    uint32_t userState = 0;
    uint8_t voiceState = 0;
    uint8_t power = 0;
};

namespace Dp {
// Reads the u32 count and up to Max elements; returns the number not read, or
// (uint32_t)-1 when an element fails.
template <class T, size_t Max>
uint32_t raw_load_some(Reader& r, std::vector<T>& out);
template <>
uint32_t raw_load_some<STRU_RX_CRS_CL_USER_EXTRA_DATA, 100>(
    Reader& r, std::vector<STRU_RX_CRS_CL_USER_EXTRA_DATA>& out);
// Reads the count, the extra-field schema and every element, keeping the first
// Max; false when an element fails or its length does not match what was read.
template <size_t Max>
bool load_some(Reader& r, std::vector<STRU_RX_CRS_CL_USER_DATA>& out);
template <>
bool load_some<150>(Reader& r, std::vector<STRU_RX_CRS_CL_USER_DATA>& out);
}  // namespace Dp

struct UserExtraDataEx {
    static constexpr uint16_t ID = 5590;
    static constexpr size_t kMaxElements = 100;
    uint8_t flag = 0;
    std::vector<STRU_RX_CRS_CL_USER_EXTRA_DATA> users;
    uint32_t notRead = 0;  // the loader's result
    bool Decode(const void* data, uint32_t length);
};

struct UserListEx {
    static constexpr uint16_t ID = 5591;
    static constexpr size_t kMaxElements = 150;
    uint8_t flag = 0;
    std::vector<STRU_RX_CRS_CL_USER_DATA> users;
    bool complete = false;  // the loader's result: the list was read to its end
    bool Decode(const void* data, uint32_t length);
};
