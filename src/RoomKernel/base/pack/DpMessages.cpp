/*
 * Writes the extended gift request and decodes the server messages that use the Dp coder. A
 * decoder puts a Reader over the bytes, passes the id, reads the fields in wire order and returns
 * the reader's flag. The three notices then skip a closing extension block, while the two list
 * messages hand the reader to a loader. Fields after a failed read keep the values they had, so a
 * false result can leave a partly filled object.
 */
#include "RoomKernel/base/pack/DpMessages.h"

#include <algorithm>

namespace {

// The id is consumed but not compared with the message's ID. Callers may ignore the result, since
// a failure stays in the reader.
bool ReadId(Dp::Reader& r) {
    uint16_t id = 0;
    r >> id;
    return r.Good();
}

// Reads one element of 5590 into e: u32 R, the user id, then tagged fields until
// the element's R bytes are consumed.
bool ReadExtraElement(Dp::Reader& r, STRU_RX_CRS_CL_USER_EXTRA_DATA& e) {
    uint64_t start = r.Position();
    uint32_t recordLength = 0;
    r >> recordLength >> e.userId;
    // The length does not count its own 4 bytes. An element starting at 100 with length 12 ends at
    // 116: the user id takes 104 to 111, leaving 4 bytes for tagged fields.
    uint64_t end = start + 4 + uint64_t(recordLength);
    while (r.Good() && r.Position() < end) {
        uint8_t tag = 0;
        r >> tag;
        if (!r.Good()) break;
        // The upper five bits number the field and the lower three give its wire type. Tag 50 is
        // field 6 with type 2, so a u32 goes into applaudCount.
        switch (tag >> 3) {
            case 1:
                r >> e.peerLevel;
                break;
            case 2:
                r >> e.vipLevel;
                break;
            case 3:
                r >> e.seller;
                break;
            case 4:
                r >> e.field4;
                break;
            case 5:
                r >> e.field5;
                break;
            case 6:
                r >> e.applaudCount;
                break;
            case 7:
                r >> e.babyCount;
                break;
            case 8:
                r >> e.masterCount;
                break;
            case 9:
                r >> e.wealthGodCount;
                break;
            case 10:
                r >> e.professions;
                break;
            default:
                // Unknown fields are stepped over by wire type, which keeps the position right for
                // the next tag.
                r.SkipByWireType(tag);
                break;
        }
    }
    return r.Good();
}

}  // namespace

void STRU_RX_CL_CRS_GIFT_PROP_USE_RQ_EX::Write(Dp::Writer& w) const {
    w << ID << sender << receiver << giftId << giftName << count << value << text;
    // Adds four zero bytes, which SkipExtension reads as an empty block.
    w.End();
}

bool GiftNoticeEx::Decode(const void* data, uint32_t length) {
    Dp::Reader r(data, length);
    ReadId(r);
    r >> sender >> receiver >> giftId >> giftName >> useCount >> field7 >> packMark >>
        packBeginNumber >> field10 >> senderName >> receiverName >> field13 >> field14;
    r.SkipExtension();
    return r.Good();
}

bool FireWorksNoticeEx::Decode(const void* data, uint32_t length) {
    Dp::Reader r(data, length);
    ReadId(r);
    r >> userId >> userName >> giftId >> useCount >> gainPoint >> text;
    r.SkipExtension();
    return r.Good();
}

bool GiftInfoNoticeEx::Decode(const void* data, uint32_t length) {
    Dp::Reader r(data, length);
    ReadId(r);
    r >> sender >> senderName >> receiver >> receiverName >> giftId >> giftName >> useCount >>
        field9 >> field10 >> field11 >> field12 >> field13 >> field14 >> field15;
    // Both level groups are five bare bytes with no count in front, so the array sizes are part of
    // the wire format.
    for (auto& b : senderLevels) r >> b;
    for (auto& b : receiverLevels) r >> b;
    r >> field18;
    r.SkipExtension();
    return r.Good();
}

namespace Dp {

template <>
uint32_t raw_load_some<STRU_RX_CRS_CL_USER_EXTRA_DATA, 100>(
    Reader& r, std::vector<STRU_RX_CRS_CL_USER_EXTRA_DATA>& out) {
    uint32_t count = 0;
    r >> count;
    // A count that could not be read also ends here as 0; the caller tells the two cases apart by
    // the reader's flag.
    if (count == 0) return 0;
    // Capped so that a huge count in the message cannot demand a huge allocation.
    out.reserve(out.size() + (count < 100 ? count : 100));
    uint32_t read = 0;
    for (; read < count && read < 100; ++read) {
        STRU_RX_CRS_CL_USER_EXTRA_DATA e;
        if (!ReadExtraElement(r, e)) return uint32_t(-1);
        if (out.size() < 100) out.push_back(e);
    }
    // With a count of 130, 100 elements are read and 30 is returned; the other 30 stay unread in
    // the message.
    return count - read;
}

}  // namespace Dp

namespace {

bool LoadUsers(Dp::Reader& r, const Dp::Array<uint8_t, 32>& schema, uint32_t count,
               std::vector<STRU_RX_CRS_CL_USER_DATA>& out, size_t max) {
    // Runs through the full count even when out is full, so elements beyond max are still checked
    // but not stored.
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t start = r.Position();
        uint32_t recordLength = 0;
        STRU_RX_CRS_CL_USER_DATA e;
        r >> recordLength >> e.userId >> e.name >> e.photoNumber >> e.userState >> e.voiceState >>
            e.power;
        // The schema lists the wire types of extra values that follow the fixed fields in each
        // element. They carry no tags, so they are skipped in schema order.
        for (uint32_t k = 0; k < schema.count; ++k) r.SkipByWireType(schema.items[k]);
        if (!r.Good()) return false;
        // The length must match exactly. A 5-byte name gives 8 + 4 + 5 + 2 + 4 + 1 + 1 = 25, and a
        // schema holding one kWord raises it to 27.
        if (uint64_t(r.Position()) != start + 4 + uint64_t(recordLength)) return false;
        if (out.size() < max) out.push_back(e);
    }
    return true;
}

}  // namespace

namespace Dp {
template <>
bool load_some<150>(Reader& r, std::vector<STRU_RX_CRS_CL_USER_DATA>& out) {
    uint32_t count = 0;
    Array<uint8_t, 32> schema;
    r >> count >> schema;
    if (!r.Good()) return false;
    if (count == 0) return true;
    // Each element takes at least 20 bytes, so the bytes left bound the reserve too.
    out.reserve(std::min<size_t>({count, 150, (r.Length() - r.Position()) / 20}));
    return LoadUsers(r, schema, count, out, 150);
}
}  // namespace Dp

bool UserExtraDataEx::Decode(const void* data, uint32_t length) {
    Dp::Reader r(data, length);
    ReadId(r);
    r >> flag;
    notRead = Dp::raw_load_some<STRU_RX_CRS_CL_USER_EXTRA_DATA, 100>(r, users);
    return r.Good();
}

bool UserListEx::Decode(const void* data, uint32_t length) {
    Dp::Reader r(data, length);
    ReadId(r);
    r >> flag;
    complete = Dp::load_some<kMaxElements>(r, users);
    // A length mismatch does not turn the reader bad, so this can return true with complete false
    // and only the users before the mismatch stored.
    return r.Good();
}
