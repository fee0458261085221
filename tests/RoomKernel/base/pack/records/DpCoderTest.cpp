/*
 * Checks the coder for messages made of fixed fields followed by an extension with its own 32-bit
 * byte count, or of lists whose elements each state their length. Dp::Writer and Dp::Reader move
 * the bytes, and Decode takes the whole message from its 16-bit id on. A read past the end turns
 * the reader bad and the message is refused, while surplus elements and overlong strings are cut
 * to a limit. A user list with a wrong element length is still delivered, but short and with
 * complete false.
 */
#include "RoomKernel/base/pack/DpCoder.h"
#include "RoomKernel/base/pack/DpMessages.h"
#include "tests/RoomKernel/base/pack/records/RecordTestSupport.h"

using namespace rectest;

namespace {

template <class M>
bool Decode(M& m, const ls::Bytes& b) {
    return m.Decode(b.data(), uint32_t(b.size()));
}

TEST(DpCoder, GiftRequestWritesTheGoldenBytes) {
    STRU_RX_CL_CRS_GIFT_PROP_USE_RQ_EX r;
    r.sender = 1001;
    r.receiver = 1002;
    r.giftId = 12;
    r.giftName.Assign("rose");
    r.count = 2;
    r.text.Assign(nullptr);
    Dp::Writer w;
    r.Write(w);
    EXPECT_EQ(ls::hex(w.data(), w.size()), ls::hex(Golden("5586 gift request")));
}

TEST(DpCoder, GiftNoticeReadsAndSkipsItsExtension) {
    GiftNoticeEx m;
    ASSERT_TRUE(Decode(m, Golden("5587 with extension")));
    EXPECT_EQ(m.sender, 1001);
    EXPECT_EQ(m.receiver, 1002);
    EXPECT_STREQ(m.giftName.c_str(), "rose");
    EXPECT_EQ(m.useCount, 2u);
    EXPECT_EQ(m.field7, 7u);
    EXPECT_EQ(m.packMark, 1u);
    EXPECT_EQ(m.packBeginNumber, 10u);
    EXPECT_STREQ(m.senderName.c_str(), "ann");
    EXPECT_STREQ(m.receiverName.c_str(), "bob");
    EXPECT_EQ(m.field13, 1);
    GiftNoticeEx e;
    EXPECT_TRUE(Decode(e, Golden("5587 empty extension")));
}

TEST(DpCoder, ExtensionDeclaringMoreThanRemainsDropsTheMessage) {
    ls::Bytes b = Golden("5587 with extension");
    // The extension is the last 8 bytes and its count the 4 before them, so this index is the low
    // byte of the count.
    b[b.size() - 8 - 4] = 9;  // L = 9, one byte more than there is
    GiftNoticeEx m;
    EXPECT_FALSE(Decode(m, b));
}

TEST(DpCoder, TagsOfWireTypesFiveToSevenCarryNothing) {
    ls::Bytes b = Golden("5588 fireworks");
    // Takes off the extension count that ends the golden message, so that an extension of three
    // tags can replace it.
    b.resize(b.size() - 4);
    ls::Writer ext;
    // The low three bits of a tag are its wire type: 0x0d gives 5, 0x0e gives 6 and 0x0f gives 7.
    // The count 3 covers just the tags, so a reader that expected values after them would run out
    // of bytes.
    ext.u32(3).u8(0x0d).u8(0x0e).u8(0x0f);
    b.insert(b.end(), ext.bytes().begin(), ext.bytes().end());
    FireWorksNoticeEx m;
    EXPECT_TRUE(Decode(m, b));
    EXPECT_EQ(m.gainPoint, 100);
    EXPECT_STREQ(m.text.c_str(), "hi");
}

TEST(DpCoder, GiftInfoNoticeFields) {
    GiftInfoNoticeEx m;
    ASSERT_TRUE(Decode(m, Golden("5589 gift info")));
    EXPECT_STREQ(m.senderName.c_str(), "a");
    EXPECT_STREQ(m.receiverName.c_str(), "b");
    EXPECT_EQ(m.field11, 7u);
    EXPECT_EQ(m.senderLevels[4], 5);
    EXPECT_EQ(m.receiverLevels[0], 6);
    EXPECT_STREQ(m.field18.c_str(), "t");
}

// Every message cut short anywhere is dropped.
class DpCuts : public ::testing::TestWithParam<const char*> {};

TEST_P(DpCuts, EveryCutIsDropped) {
    ls::Bytes full = Golden(GetParam());
    // The id is taken from the uncut bytes, since cuts to 0 or 1 byte do not hold it.
    uint16_t id = uint16_t(full[0] | full[1] << 8);
    for (size_t n = 0; n < full.size(); ++n) {
        ls::Bytes cut(full.begin(), full.begin() + long(n));
        // Starts as true so that an id with no case below fails the test instead of passing
        // without a decode.
        bool good = true;
        switch (id) {
            case 5587: {
                GiftNoticeEx m;
                good = Decode(m, cut);
                break;
            }
            case 5588: {
                FireWorksNoticeEx m;
                good = Decode(m, cut);
                break;
            }
            case 5589: {
                GiftInfoNoticeEx m;
                good = Decode(m, cut);
                break;
            }
            case 5590: {
                UserExtraDataEx m;
                good = Decode(m, cut);
                break;
            }
            case 5591: {
                UserListEx m;
                good = Decode(m, cut);
                break;
            }
        }
        EXPECT_FALSE(good) << GetParam() << " cut to " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, DpCuts,
                         ::testing::Values("5587 with extension", "5587 empty extension",
                                           "5588 fireworks", "5589 gift info", "5590 two users",
                                           "5591 two users"));

TEST(DpCoder, StringLongerThanItsCapacityIsCutWithLengthToMatch) {
    ls::Writer w;
    w.u32(25).raw(std::string(25, 's'));
    Dp::Reader r(w.bytes().data(), uint32_t(w.size()));
    Dp::String<20> s;
    r >> s;
    ASSERT_TRUE(r.Good());
    EXPECT_EQ(strlen(s.c_str()), 20u);
    EXPECT_EQ(s.length, 20u);  // the length never counts a byte beyond the text
}

// Position 1 lies before the string's count, not after it: the 4 count bytes are given back when
// the 10 bytes they promise are not there.
TEST(DpCoder, BufferPastTheEndTurnsBadAndRestoresThePosition) {
    ls::Writer w;
    w.u8(1).u32(10).raw("abc", 3);
    Dp::Reader r(w.bytes().data(), uint32_t(w.size()));
    uint8_t b = 0;
    Dp::String<20> s;
    r >> b >> s;
    EXPECT_FALSE(r.Good());
    EXPECT_EQ(r.Position(), 1u);
    uint32_t later = 7;
    r >> later;  // reads nothing once bad
    EXPECT_EQ(later, 7u);
}

// After the count the position is 4, and 4 + 0xfffffffc is 0 in 32 bits, which would pass a check
// of the sum against the size 8.
TEST(DpCoder, HugeBufferCountDoesNotWrap) {
    ls::Writer w;
    w.u32(0xfffffffc).raw("abcd", 4);
    Dp::Reader r(w.bytes().data(), uint32_t(w.size()));
    Dp::Buffer buf;
    r >> buf;
    EXPECT_FALSE(r.Good());
}

TEST(DpCoder, UserExtraDataFields) {
    UserExtraDataEx m;
    ASSERT_TRUE(Decode(m, Golden("5590 two users")));
    EXPECT_EQ(m.flag, 1);
    ASSERT_EQ(m.users.size(), 2u);
    const auto& a = m.users[0];
    EXPECT_EQ(a.userId, 1001);
    EXPECT_EQ(a.peerLevel, 3);
    EXPECT_EQ(a.applaudCount, 10u);
    ASSERT_EQ(a.professions.count, 1u);
    EXPECT_EQ(a.professions.items[0].professionType, 2);
    EXPECT_EQ(a.professions.items[0].professionLevel, 3);
    EXPECT_EQ(a.professions.items[0].growthValue, 100u);
    EXPECT_EQ(m.users[1].vipLevel, 4);
    EXPECT_EQ(m.notRead, 0u);
}

// Each element states the bytes behind its length: 8 for the user id and 2 for a tag with a
// one-byte value. Ids start at 1, so users[99] has id 100.
ls::Bytes ExtraData(uint32_t count) {
    ls::Writer w;
    w.u16(5590).u8(0).u32(count);
    for (uint32_t i = 0; i < count; ++i) w.u32(8 + 2).i64(int64_t(i + 1)).u8(0x08).u8(1);
    return w.take();
}

TEST(DpCoder, UserExtraDataKeepsTheFirstHundred) {
    UserExtraDataEx m;
    EXPECT_TRUE(Decode(m, ExtraData(120)));
    ASSERT_EQ(m.users.size(), 100u);
    EXPECT_EQ(m.users[99].userId, 100);
    EXPECT_EQ(m.notRead, 20u);
}

// The cut removes the last value of the third element, and the two whole elements before it are
// lost with it.
TEST(DpCoder, UserExtraDataElementThatFailsDropsTheMessage) {
    ls::Bytes b = ExtraData(3);
    b.resize(b.size() - 1);
    UserExtraDataEx m;
    EXPECT_FALSE(Decode(m, b));
}

TEST(DpCoder, ProfessionsKeepTheirFirstSixteen) {
    ls::Writer w;
    w.u16(5590).u8(0).u32(1);
    // An item is 1 + 1 + 2 + 4 = 8 bytes, so 20 items make 160. The element length adds the id,
    // the tag and the 4-byte size of the items: 8 + 1 + 4 + 160 = 173.
    w.u32(8 + 1 + 4 + 20 * 8).i64(5).u8(0x54).u32(20 * 8);
    for (int i = 0; i < 20; ++i) w.u8(uint8_t(i)).u8(0).u16(0).u32(uint32_t(i));
    UserExtraDataEx m;
    ASSERT_TRUE(Decode(m, w.bytes()));
    ASSERT_EQ(m.users.size(), 1u);
    EXPECT_EQ(m.users[0].professions.count, 16u);
    EXPECT_EQ(m.users[0].professions.items[15].growthValue, 15u);
}

TEST(DpCoder, UserListFields) {
    UserListEx m;
    ASSERT_TRUE(Decode(m, Golden("5591 two users")));
    EXPECT_TRUE(m.complete);
    ASSERT_EQ(m.users.size(), 2u);
    EXPECT_STREQ(m.users[0].name.c_str(), "ann");
    EXPECT_EQ(m.users[0].photoNumber, 5);
    EXPECT_EQ(m.users[0].userState, 8u);
    EXPECT_EQ(m.users[0].voiceState, 1);
    EXPECT_EQ(m.users[0].power, 2);
    EXPECT_EQ(m.users[1].userId, 1002);
}

// badAt picks the element whose stated length is 3 too high, 28 for the 25 bytes written; the
// default matches no index. The single schema byte announces one extra 4-byte field, written last
// for each user.
ls::Bytes UserList(uint32_t count, uint32_t badAt = UINT32_MAX) {
    ls::Writer w;
    w.u16(5591).u8(1).u32(count).u32(1).u8(Dp::kDword);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t r = 8 + 4 + 1 + 2 + 4 + 1 + 1 + 4;
        w.u32(i == badAt ? r + 3 : r)
            .i64(int64_t(i + 1))
            .u32(1)
            .raw("u", 1)
            .u16(0)
            .u32(0)
            .u8(0)
            .u8(0)
            .u32(9);
    }
    return w.take();
}

// The 50 users above the limit are left out while complete stays true, so the flag does not report
// this cut.
TEST(DpCoder, UserListKeepsTheFirst150) {
    UserListEx m;
    EXPECT_TRUE(Decode(m, UserList(200)));
    EXPECT_TRUE(m.complete);
    ASSERT_EQ(m.users.size(), 150u);
    EXPECT_EQ(m.users[149].userId, 150);
}

// Users 0 and 1 were read before the mismatch at index 2 and are kept; the bad element and those
// behind it are not.
TEST(DpCoder, UserListLengthMismatchEndsTheListButDeliversIt) {
    UserListEx m;
    EXPECT_TRUE(Decode(m, UserList(5, 2)));
    EXPECT_FALSE(m.complete);
    ASSERT_EQ(m.users.size(), 2u);
    EXPECT_EQ(m.users[1].userId, 2);
}

TEST(DpCoder, UserListSchemaLongerThan32EndsTheList) {
    // 40 schema bytes on the wire, 32 kept: the elements carry 40 extra fields,
    // so the first element's length does not match what was read.
    ls::Writer w;
    w.u16(5591).u8(0).u32(1).u32(40).zeros(40);
    // The stated length is 8 + 4 + 2 + 4 + 1 + 1 + 40 = 60, but with 32 one-byte extras only 52
    // bytes are read.
    w.u32(8 + 4 + 2 + 4 + 1 + 1 + 40).i64(1).u32(0).u16(0).u32(0).u8(0).u8(0).zeros(40);
    UserListEx m;
    EXPECT_TRUE(Decode(m, w.bytes()));
    EXPECT_FALSE(m.complete);
    EXPECT_TRUE(m.users.empty());
}

// put returns the total so far, not the bytes just added. Offsets 7999 and 8000 are the two sides
// of the join, so earlier bytes must survive the growth. End then adds four bytes, which gives
// 8504.
TEST(DpCoder, WriterMovesToTheHeapPastItsInlineBuffer) {
    Dp::Writer w;
    std::string a(8000, 'a'), b(500, 'b');
    EXPECT_EQ(w.put(a.data(), a.size()), 8000u);
    EXPECT_EQ(w.put(b.data(), b.size()), 8500u);
    w.End();
    ASSERT_EQ(w.size(), 8504u);
    EXPECT_EQ(w.data()[7999], 'a');
    EXPECT_EQ(w.data()[8000], 'b');
    EXPECT_EQ(w.data()[8503], 0);
}

}  // namespace
