/*
 * Checks the records for users entering, leaving and being operated on, for room properties and
 * for black lists. The table rows fill a record by hand and hold it to its vector when packing and
 * reading. The later tests feed altered or shortened bytes and settle how reading reacts: missing
 * bytes leave zeros, a count that is too high keeps the entries that are there, and a text that is
 * too long makes the whole record fail. The last test covers the sending side, where a long text
 * is cut before it is packed.
 */
#include "RoomKernel/base/pack/UserRecords.h"
#include "tests/RoomKernel/base/pack/records/RecordTestSupport.h"

using namespace rectest;

namespace {

// Every row is of the same parameter type whatever record it tests, because the record type is
// hidden inside its check function.
class UserGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(UserGolden, PacksAndReadsBack) {
    GetParam().check();
}

// Names must match the vector table exactly, as they are the key by which the expected bytes are
// found. Fields left out of a row are zeros or empty texts in the vector.
const GoldenCase kUserCases[] = {
    Case<UserEnterNotify>("5519 enter",
                          [](UserEnterNotify& r) {
                              r.room = 7;
                              r.userId = 1001;
                              Set(r.name, "ann");
                              r.photoNumber = 5;
                              r.afterPhoto = 1;
                              // Has bits set in both the lowest and the highest byte, so a wrong
                              // byte order shows: the wire form is 08 00 00 01.
                              r.stateBits = 0x01000008;
                              r.stateWord2 = 2;
                              Set(r.text101, "x");
                              for (int i = 0; i < 5; ++i) r.values[i] = uint32_t(i + 1);
                          }),
    Case<UserListNotify>("5520 list of two",
                         [](UserListNotify& r) {
                             r.room = 7;
                             r.users.resize(2);
                             // The two users differ in which fields they fill. Their entries have
                             // no length in front, so the second is found only if the first was
                             // read to its exact end.
                             auto& a = r.users[0];
                             a.userId = 1001;
                             Set(a.name, "a");
                             a.photoNumber = 3;
                             a.afterPhoto = 9;
                             a.stateBits = 4;
                             a.afterState1 = 1;
                             a.afterState2 = 2;
                             a.stateWord2 = 6;
                             r.users[1].userId = 1002;
                             // This is the last field of the last entry, so it comes out right
                             // only if everything before it was read with the right size.
                             Set(r.users[1].text16, "zz");
                         }),
    Case<UserLeaveNotify>("5382 leave",
                          [](UserLeaveNotify& r) {
                              r.room = 7;
                              r.userId = 1002;
                              r.leaveType = 2;
                              Set(r.reason, "bye");
                          }),
    Case<STRU_CL_CRS_OPERATION_ON_USER_RQ>("5551 operate",
                                           [](STRU_CL_CRS_OPERATION_ON_USER_RQ& r) {
                                               r.operatorId = 1001;
                                               r.operation = 3;
                                               // The target follows the operation here, while the
                                               // 5370 record below has both ids first and then the
                                               // type.
                                               r.target = 1002;
                                               r.value = 60;
                                           }),
    Case<UserOperatedNotify>("5370 operated",
                             [](UserOperatedNotify& r) {
                                 r.operatorId = 1001;
                                 r.target = 1002;
                                 r.operationType = 4;
                                 Set(r.description, "ok");
                             }),
    Case<RoomMessage5362>("5362",
                          [](RoomMessage5362& r) {
                              r.first = 1;
                              r.userId = 1001;
                              r.third = 2;
                              r.secondUser = 1002;
                              Set(r.text, "t");
                          }),
    Case<STRU_RX_CL_CRS_CHG_USER_INFO_ID>("5554 two items",
                                          [](STRU_RX_CL_CRS_CHG_USER_INFO_ID& r) {
                                              r.userId = 1001;
                                              r.items.resize(2);
                                              r.items[0].kind = 1;
                                              Set(r.items[0].value, "a");
                                              // The value stays empty but is still sent as a zero
                                              // count, so this item takes three bytes, 02 00 00.
                                              r.items[1].kind = 2;
                                          }),
    Case<STRU_RX_CL_CRS_GENERAL_PACK_350>("5384 no payload",
                                          [](STRU_RX_CL_CRS_GENERAL_PACK_350& r) {
                                              r.roomId = 7;
                                              r.target = 1002;
                                              r.bodySender = 1001;
                                              r.bodyTarget = 1002;
                                              r.kind = 9;
                                              // The sender comes after the body and is separate
                                              // from bodySender inside it. With no payload the
                                              // body length is 18: two 8-byte ids and the 2-byte
                                              // kind.
                                              r.sender = 1001;
                                          }),
    Case<STRU_RX_CL_CRS_GENERAL_PACK_350>("5384 payload",
                                          [](STRU_RX_CL_CRS_GENERAL_PACK_350& r) {
                                              r.roomId = 7;
                                              r.target = 1002;
                                              r.bodySender = 1001;
                                              r.bodyTarget = 1002;
                                              r.kind = 9;
                                              // Gives the number of bytes used in payload and
                                              // raises the packed body length from 18 to 20.
                                              r.payloadLength = 2;
                                              // Values above 0x7f check that payload bytes pass
                                              // unchanged, even where char is signed.
                                              r.payload[0] = char(0xab);
                                              r.payload[1] = char(0xcd);
                                              r.sender = 1001;
                                          }),
    Case<STRU_CL_CRS_CHATROOM_USER_STATE_CHG_ID>("5363 hermit",
                                                 [](STRU_CL_CRS_CHATROOM_USER_STATE_CHG_ID& r) {
                                                     r.userId = 1001;
                                                     r.stateKind = 1;
                                                     r.value = 1;
                                                 }),
    Case<STRU_RX_CL_CRS_HALL_STAT_CHG_ID>("5410 hall state",
                                          [](STRU_RX_CL_CRS_HALL_STAT_CHG_ID& r) {
                                              r.userId = 1001;
                                              r.roomId = 7;
                                              r.propertyType = 3;
                                              r.value = 1;
                                          }),
    Case<STRU_CL_CRS_CHATROOM_PROPERTY_CHG_RQ>("5377 property",
                                               [](STRU_CL_CRS_CHATROOM_PROPERTY_CHG_RQ& r) {
                                                   r.userId = 1001;
                                                   Set(r.topic, "t");
                                                   Set(r.salutatory, "hi");
                                                   r.locked = 1;
                                               }),
    Case<RoomPropertyNotify>("5378 property",
                             [](RoomPropertyNotify& r) {
                                 r.userId = 1001;
                                 // On the wire two empty texts come before the password, each sent
                                 // as 00 00.
                                 Set(r.password, "pw");
                             }),
    Case<RoomTextNotify>("5379 texts",
                         [](RoomTextNotify& r) {
                             r.userId = 1001;
                             Set(r.topic, "t");
                             Set(r.salutatory, "s");
                         }),
    Case<STRU_RX_CL_CRS_BLACK_QUERY_RQ>("5385 black query",
                                        [](STRU_RX_CL_CRS_BLACK_QUERY_RQ& r) { r.userId = 1001; }),
    Case<STRU_RX_CL_CRS_BLACKIP_LIST_RQ>(
        "5387 black ip query", [](STRU_RX_CL_CRS_BLACKIP_LIST_RQ& r) { r.userId = 1001; }),
    Case<BlackListAnswer>("5386 black list",
                          [](BlackListAnswer& r) {
                              r.userId = 1001;
                              // Packs to 16 bytes: an 8-byte id, then -1 as ff ff ff ff and 2 as
                              // 32-bit values.
                              r.entries.push_back({1002, -1, 2});
                          }),
    Case<BlackIPListAnswer>("5388 black ip list",
                            [](BlackIPListAnswer& r) {
                                r.userId = 1001;
                                // One 32-bit value longer than a 5386 entry, so 20 bytes.
                                r.entries.push_back({1002, 0x0100007f, 2, 3});
                            }),
    Case<UserLevelNotify>("5540 peer",
                          [](UserLevelNotify& r) {
                              r.userId = 1001;
                              r.level = 3;
                          }),
};

INSTANTIATE_TEST_SUITE_P(Records, UserGolden, ::testing::ValuesIn(kUserCases),
                         [](const auto& info) {
                             // Spaces are not allowed in gtest names, so "5382 leave" turns into
                             // 5382_leave.
                             std::string n = info.param.name;
                             for (auto& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Looks at the fields by name, where the table check only compares packed bytes.
TEST(UserRecords, EnterNoticeFieldsReadFromGoldenBytes) {
    auto r = Read<UserEnterNotify>(Golden("5519 enter"));
    EXPECT_EQ(r->userId, 1001);
    EXPECT_STREQ(r->name, "ann");
    EXPECT_EQ(r->photoNumber, 5);
    EXPECT_EQ(r->stateBits, 0x01000008u);
    EXPECT_EQ(r->stateWord2, 2u);
    EXPECT_STREQ(r->text101, "x");
    // The last of the five values, so the whole array was read in place.
    EXPECT_EQ(r->values[4], 5u);
}

TEST(UserRecords, OnlyTheIdYieldsZerosAndEmptyTexts) {
    // Read also asserts a result of 1, so a message that ends right after its id counts as a
    // success. This differs from a text that is too long, which gives -1.
    auto r = Read<UserEnterNotify>(ls::unhex("8f 15"));
    EXPECT_EQ(r->userId, 0);
    EXPECT_STREQ(r->name, "");
    EXPECT_EQ(r->stateWord2, 0u);
}

TEST(UserRecords, UserListWithCountZeroIsEmpty) {
    auto r = Read<UserListNotify>(ls::unhex("90 15 | 07 00 00 00 | 00 00"));
    EXPECT_TRUE(r->users.empty());
}

TEST(UserRecords, UserListCountBeyondTheBytesKeepsWholeEntriesOnly) {
    // Count 0xffff, but the bytes of the golden message hold two entries.
    ls::Bytes b = Golden("5520 list of two");
    // The count sits at offset 6, after the two-byte id and the four-byte room.
    b[6] = 0xff;
    b[7] = 0xff;
    auto r = Read<UserListNotify>(b);
    // Reading stops when the bytes run out, and the 65533 users that are announced but absent add
    // no entries.
    ASSERT_EQ(r->users.size(), 2u);
    EXPECT_EQ(r->users[1].userId, 1002);
    EXPECT_STREQ(r->users[1].text16, "zz");
}

TEST(UserRecords, TextWithCountAtCapacityFailsTheRecord) {
    // Leave reason count 0xffff: the reason stays empty and the record fails.
    const ls::Bytes leave = ls::unhex("06 15 | 07 00 00 00 | ea 03 00 00 00 00 00 00 | 02 | ff ff");
    UserLeaveNotify r{};
    EXPECT_EQ(UnpackMessage(r, reinterpret_cast<const char*>(leave.data()), int(leave.size())), -1);
    EXPECT_STREQ(r.reason, "");
    // A 201-byte info value is too long: the following item is not read from
    // its bytes as if it were a field; the whole record fails.
    ls::Writer w;
    // The list announces two items. The first has kind 1 and a value count of 201, and the bytes
    // after it are laid out like a second item of kind 7 with the text v.
    w.u16(5554).i64(1001).u8(2).u8(1).u16(201).u8(7).u16(1).raw("v", 1);
    const ls::Bytes& b = w.bytes();
    STRU_RX_CL_CRS_CHG_USER_INFO_ID info{};
    EXPECT_EQ(UnpackMessage(info, reinterpret_cast<const char*>(b.data()), int(b.size())), -1);
}

TEST(UserRecords, GeneralPackBodyShorterThanItsFixedPartCarriesNoPayload) {
    ls::Bytes b = Golden("5384 payload");
    // Offset 14 is the body length, after the id (2), the room (4) and the target (8). The fixed
    // part needs 18, and 17 - 18 is -1, or 65535 in an unsigned 16-bit value.
    b[2 + 4 + 8] = 0x11;  // B = 17: the payload length wraps
    b[2 + 4 + 8 + 1] = 0x00;
    auto r = Read<STRU_RX_CL_CRS_GENERAL_PACK_350>(b);
    EXPECT_EQ(r->payloadLength, 0);
    // The 18 fixed bytes are read even though the length claims 17, so the kind is still right.
    EXPECT_EQ(r->kind, 9);
    // The sender is then read from where the payload began.
    EXPECT_EQ(r->sender & 0xffff, 0xcdab);
}

TEST(UserRecords, NegativeBlackListCountCarriesNoEntries) {
    // The count ff ff is taken as -1 here, not as 65535. The 16 bytes after it would make up one
    // whole entry, so the empty list results from the sign and not from a lack of data. The 5520
    // user list treats the same two bytes as a large count.
    auto r =
        Read<BlackListAnswer>(ls::unhex("0a 15 | e9 03 00 00 00 00 00 00 | ff ff | ea 03 00 00 00 "
                                        "00 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(r->userId, 1001);
    EXPECT_TRUE(r->entries.empty());
}

TEST(UserRecords, SendingSideCutsTextsToCapacity) {
    STRU_CL_CRS_OPERATION_ON_USER_RQ r;
    std::string longReason(400, 'r');
    // Of the 400 characters 256 are kept, and strlen can measure them because a terminating zero
    // follows.
    pack::CopyText(r.reason, longReason.c_str());
    EXPECT_EQ(strlen(r.reason), 256u);
    // A null source clears the field, so the text of the earlier call does not remain.
    pack::CopyText(r.reason, nullptr);
    EXPECT_STREQ(r.reason, "");
    // Packs with the full 256 bytes: 2 id + 8 + 1 + 8 + 4 + 2 + 256.
    pack::CopyText(r.reason, longReason.c_str());
    // The text is sent at its full 256 bytes without the terminating zero, which would have made
    // the total 282.
    EXPECT_EQ(Pack(r).size(), 281u);
}

}  // namespace
