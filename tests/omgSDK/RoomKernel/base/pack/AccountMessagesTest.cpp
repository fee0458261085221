// The account records against bytes written by hand from the field tables:
// scalars little-endian, texts as a u16 count and the bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "localservice/common/Bytes.h"
#include "omgSDK/RoomKernel/base/pack/AccountMessages.h"

namespace {

// Packs into a local buffer and returns the bytes as hex, to compare with a string built by H. A
// negative result becomes "fail", which no hex dump can equal, so a refused record shows up as a
// plain mismatch.
template <class T>
std::string Packed(T& record) {
    char out[1025];
    int n = OPackMessage(record, out, sizeof out);
    if (n < 0) return "fail";
    return ls::hex(reinterpret_cast<const uint8_t*>(out), static_cast<size_t>(n));
}

// Zeroes the record, then unpacks the bytes and hands back the unpacker's result: 1 for accepted
// and -1 for refused in the tests below. The zeroing overwrites list pointers as well, so a record
// that is used twice needs its Clean() before the second call. The byte buffer dies on return, so
// what a test reads afterwards must be held by the record.
template <class T>
int Unpacked(T& record, const std::string& hexText) {
    std::memset(&record, 0, sizeof record);
    ls::Bytes b = ls::unhex(hexText);
    return OUnpackMessage(record, reinterpret_cast<const char*>(b.data()),
                          static_cast<int>(b.size()));
}

// Parsing and printing again gives expected strings the same spacing as Packed, so the bars
// between fields can stay in for the reader.
std::string H(const std::string& text) {
    return ls::hex(ls::unhex(text));
}
std::string A(const std::string& ascii) {
    return ls::hex(reinterpret_cast<const uint8_t*>(ascii.data()), ascii.size());
}

TEST(AccountMessages, LoginRequest) {
    STRU_RX_CL_ACS_LGI_RQ r;
    std::memset(&r, 0, sizeof r);
    OCopyText(r.mszUserName, sizeof r.mszUserName, "alice", 50);
    r.mbyLayoutVersion = 24;
    // These 24 characters fill the limit exactly, hence the count 18 00 in the expected bytes. The
    // single 18 before it is the layout version, also 24.
    OCopyText(r.mszPassword, sizeof r.mszPassword, "5eb6893fbe62e1ffd356f5bf", 24);
    OCopyText(r.mszDeviceId, sizeof r.mszDeviceId, "dev-1", 80);
    OCopyText(r.mszVersion, sizeof r.mszVersion, "3.0.911.0", 20);
    OCopyText(r.mszChannel, sizeof r.mszChannel, "7,8", 20);
    r.mbyNoName = 0;
    r.miProductId = 19;
    for (auto& d : r.mszDeviceIdAgain) OCopyText(d, sizeof d, "dev-1", 80);
    const std::string dev = "05 00 " + A("dev-1");
    EXPECT_EQ(Packed(r),
              H("66 00 | 05 00 " + A("alice") + " | 18 | 18 00 " + A("5eb6893fbe62e1ffd356f5bf") +
                " | " + dev + " | 09 00 " + A("3.0.911.0") + " | 00 00 | 03 00 " + A("7,8") +
                " | 00 | 13 00 00 00 | " + dev + dev + dev + dev + dev));
}

// The layout version decides how much is written. With all else zero, the full layout of the test
// above would take 30 bytes; version 20 (hex 14) gives 21. As the values are all zero, the length
// is what shows the difference.
TEST(AccountMessages, LoginRequestOfAnOlderLayoutLeavesOutTheLaterFields) {
    STRU_RX_CL_ACS_LGI_RQ r;
    std::memset(&r, 0, sizeof r);
    r.mbyLayoutVersion = 20;
    EXPECT_EQ(Packed(r),
              H("66 00 | 00 00 | 14 | 00 00 | 00 00 | 00 00 | 00 00 00 00 00 00 00 00 00 00"));
}

TEST(AccountMessages, Requests) {
    // Each byte differs, so a swapped order or a wrong width would show.
    STRU_RX_CL_ACS_HEARTBEAT_RQ hb{0x0102030405060708, 0xA1B2C3D4};
    EXPECT_EQ(Packed(hb), H("f4 01 | 08 07 06 05 04 03 02 01 | d4 c3 b2 a1"));

    STRU_RX_CL_ACS_GETUSERINFO_RQ info{10001, 7};
    EXPECT_EQ(Packed(info), H("5d 02 | 11 27 00 00 00 00 00 00 | 07 00 00 00"));

    // The token goes before the user id here, the reverse of the user info request above. Both are
    // plain numbers in a brace list, so a mix-up would compile.
    STRU_RX_CL_ACS_DOWN_HALLROOM_RQ rooms{7, 10001};
    EXPECT_EQ(Packed(rooms), H("21 03 | 07 00 00 00 | 11 27 00 00 00 00 00 00"));

    STRU_RX_CL_ACS_GETUSERVALUEINFO_RQ value{0, 10001, 7};
    EXPECT_EQ(Packed(value), H("5b 02 | 00 | 11 27 00 00 00 00 00 00 | 07 00 00 00"));

    STRU_RX_CL_ACS_STORE_ROOM_ID store{};
    store.miToken = 7;
    store.miUserId = 10001;
    store.mbyOperation = 1;
    store.miRoomId = 1001;
    OCopyText(store.mszRoomName, sizeof store.mszRoomName, "abc", 40);
    EXPECT_EQ(
        Packed(store),
        H("85 03 | 07 00 00 00 | 11 27 00 00 00 00 00 00 | 01 | e9 03 00 00 | 03 00 61 62 63"));

    STRU_RX_CL_ACS_CHG_STATUS_CM status{10001, 2, 1, 7};
    EXPECT_EQ(Packed(status), H("91 01 | 11 27 00 00 00 00 00 00 | 02 | 01 | 07 00 00 00"));
}

TEST(AccountMessages, ProfileChange) {
    STRU_RX_CL_ACS_SELF_INFO_ITEM items[2] = {};
    items[0].mbyField = 3;
    OCopyText(items[0].mszValue, sizeof items[0].mszValue, "hi", 200);
    items[1].mbyField = 9;
    // The record only points at the array on the stack, and the count of 2 must match it. The last
    // value, 8, is written after the list. The second item has no text, so it packs as its field
    // number and a zero count: 09 00 00.
    STRU_RX_CL_ACS_CHG_SELF_INFO_ID_390 r{10001, 7, 2, items, 8};
    EXPECT_EQ(
        Packed(r),
        H("87 03 | 11 27 00 00 00 00 00 00 | 07 00 00 00 | 02 | 03 02 00 68 69 | 09 00 00 | 08"));
}

TEST(AccountMessages, LoginAnswer) {
    STRU_RX_ACS_CL_LGI_RS r;
    // result | user id | token | reason text | new-user flag
    ASSERT_EQ(Unpacked(r, "67 00 | 01 | 11 27 00 00 00 00 00 00 | 34 12 5a 5a | 02 00 6f 6b | 01"),
              1);
    EXPECT_EQ(r.mbyResult, 1);
    EXPECT_EQ(r.miUserId, 10001);
    // The bytes 34 12 5a 5a are read lowest first, giving 0x5A5A1234.
    EXPECT_EQ(r.miToken, 0x5A5A1234u);
    EXPECT_STREQ(r.mszFailReason, "ok");
    EXPECT_EQ(r.mbyNewUser, 1);
}

TEST(AccountMessages, UserInfoAnswer) {
    STRU_RX_ACS_CL_GETUSERINFO_RS r;
    ASSERT_EQ(
        Unpacked(r,
                 "5e 02 | 11 27 00 00 00 00 00 00 | 03 00 62 6f 62 | 07 00 | 01 | 10 0e 00 00 |"
                 " c6 07 | 05 | 11 | 56 | 01 00 70 | 01 00 63 | 01 00 69 | 01 00 6d | 02 00 41 42"),
        1);
    EXPECT_EQ(r.miUserId, 10001);
    EXPECT_STREQ(r.mszName, "bob");
    EXPECT_EQ(r.musPhoto, 7);
    EXPECT_EQ(r.mbySex, 1);
    // 10 0e 00 00 is 0x0e10, or 3600; the year below is c6 07, 0x07c6, or 1990.
    EXPECT_EQ(r.miTotalOnline, 3600u);
    EXPECT_EQ(r.musBirthYear, 1990);
    EXPECT_EQ(r.mbyBirthMonth, 5);
    EXPECT_EQ(r.mbyBirthDay, 17);
    EXPECT_EQ(r.mbyCountry, 86);
    EXPECT_STREQ(r.mszProvince, "p");
    EXPECT_STREQ(r.mszCity, "c");
    EXPECT_STREQ(r.mszIntro, "i");
    EXPECT_STREQ(r.mszMood, "m");
    EXPECT_STREQ(r.mszBloodType, "AB");
}

// A record may stop early at a field boundary and still be accepted. The fields it does not reach
// keep the zeros that Unpacked set beforehand, unlike a list that breaks off, which is refused.
TEST(AccountMessages, UserInfoEndingAfterTheNameKeepsTheRestEmpty) {
    STRU_RX_ACS_CL_GETUSERINFO_RS r;
    ASSERT_EQ(Unpacked(r, "5e 02 | 11 27 00 00 00 00 00 00 | 03 00 62 6f 62"), 1);
    EXPECT_STREQ(r.mszName, "bob");
    EXPECT_EQ(r.musPhoto, 0);
    EXPECT_EQ(r.miTotalOnline, 0u);
    EXPECT_STREQ(r.mszCity, "");
    EXPECT_STREQ(r.mszBloodType, "");
}

TEST(AccountMessages, Redirect) {
    STRU_RX_ACS_CL_REDIRECT_ID r;
    // user id | kind | IPv4 127.0.0.2 in network order | port 4002
    ASSERT_EQ(Unpacked(r, "01 00 | 11 27 00 00 00 00 00 00 | 02 | 7f 00 00 02 | a2 0f"), 1);
    EXPECT_EQ(r.miUserId, 10001);
    EXPECT_EQ(r.mbyKind, 2);
    // The address stays in network order in memory, so it is checked byte by byte rather than as
    // an integer. The port after it is little-endian like the other scalars: a2 0f is 0x0fa2, or
    // 4002.
    const auto* ip = reinterpret_cast<const uint8_t*>(&r.miAddress);
    EXPECT_EQ(ip[0], 0x7f);
    EXPECT_EQ(ip[3], 0x02);
    EXPECT_EQ(r.musPort, 4002);
}

TEST(AccountMessages, FavouriteRooms) {
    STRU_RX_ACS_CL_DOWN_HALLROOM_RS r;
    // result | count | {name text, room id}
    ASSERT_EQ(Unpacked(r, "22 03 | 01 | 02 | 01 00 61 | e9 03 00 00 | 02 00 62 63 | ea 03 00 00"),
              1);
    EXPECT_EQ(r.mbyResult, 1);
    // Must stop the test on a wrong count, because the items are indexed next.
    ASSERT_EQ(r.mbyCount, 2);
    EXPECT_STREQ(r.mpItems[0].mszRoomName, "a");
    EXPECT_EQ(r.mpItems[0].miRoomId, 1001u);
    EXPECT_STREQ(r.mpItems[1].mszRoomName, "bc");
    EXPECT_EQ(r.mpItems[1].miRoomId, 1002u);
    // Has to come before the record is used again, as Unpacked would wipe the pointer to the
    // items.
    r.Clean();

    ASSERT_EQ(Unpacked(r, "22 03 | 01 | 00"), 1);
    EXPECT_EQ(r.mbyCount, 0);
    // An empty list is valid and leaves the pointer null.
    EXPECT_EQ(r.mpItems, nullptr);
}

// A count is a claim by the sender, so it has to be covered by the bytes that follow. Clean() is
// called after a refusal too, before the record is reused or dropped.
TEST(AccountMessages, ListsThatRunPastTheEndAreRefused) {
    STRU_RX_ACS_CL_DOWN_HALLROOM_RS rooms;
    // Says 5 rooms, holds one.
    EXPECT_EQ(Unpacked(rooms, "22 03 | 01 | 05 | 01 00 61 | e9 03 00 00"), -1);
    rooms.Clean();
    // The second room's id is cut short.
    EXPECT_EQ(Unpacked(rooms, "22 03 | 01 | 02 | 01 00 61 | e9 03 00 00 | 01 00 62 | ea 03"), -1);
    rooms.Clean();

    STRU_RX_ACS_CL_GETUSERVALUEINFO_RS value;
    // The count ff ff announces 65535 entries of 6 bytes each, 393210 bytes in all, while a single
    // entry follows.
    EXPECT_EQ(Unpacked(value,
                       "5c 02 | 11 27 00 00 00 00 00 00 | d2 04 00 00 | ff ff | 01 03 f4 01 00 00"),
              -1);
    value.Clean();
}

TEST(AccountMessages, UserValue) {
    STRU_RX_ACS_CL_GETUSERVALUEINFO_RS r;
    // user id | sum | u16 count | {service, level, grow}
    ASSERT_EQ(Unpacked(r,
                       "5c 02 | 11 27 00 00 00 00 00 00 | d2 04 00 00 | 02 00 | 01 03 f4 01 00 00 |"
                       " 02 04 58 02 00 00"),
              1);
    // d2 04 is 0x04d2, or 1234. It is a field of its own and not the total of the grow values,
    // which are 500 and 600 here.
    EXPECT_EQ(r.miValueSum, 1234u);
    ASSERT_EQ(r.musCount, 2);
    EXPECT_EQ(r.mpItems[0].mbyServiceType, 1);
    EXPECT_EQ(r.mpItems[0].mbyUserLevel, 3);
    EXPECT_EQ(r.mpItems[0].miGrowValue, 500u);
    EXPECT_EQ(r.mpItems[1].miGrowValue, 600u);
    r.Clean();
}

TEST(AccountMessages, ProfileChangeAnswerStoreRoomAndStatus) {
    STRU_RX_ACS_CL_CHG_SELF_INFO_RS chg;
    ASSERT_EQ(Unpacked(chg, "86 03 | 11 27 00 00 00 00 00 00 | 01 | 03"), 1);
    EXPECT_EQ(chg.miUserId, 10001);
    EXPECT_EQ(chg.mbyResult, 1);
    EXPECT_EQ(chg.mbyOption, 3);

    // The same record type is packed in the Requests test, so its field order has to hold in both
    // directions.
    STRU_RX_CL_ACS_STORE_ROOM_ID store;
    ASSERT_EQ(
        Unpacked(store,
                 "85 03 | 07 00 00 00 | 11 27 00 00 00 00 00 00 | 0b | e9 03 00 00 | 01 00 61"),
        1);
    EXPECT_EQ(store.mbyOperation, 11);
    EXPECT_EQ(store.miRoomId, 1001u);
    EXPECT_STREQ(store.mszRoomName, "a");

    STRU_RX_CL_ACS_CHG_STATUS_CM status;
    ASSERT_EQ(Unpacked(status, "91 01 | 11 27 00 00 00 00 00 00 | 00 | 00 | 00 00 00 00"), 1);
    EXPECT_EQ(status.miUserId, 10001);
    EXPECT_EQ(status.mbyValue, 0);
}

TEST(AccountMessages, CopiedTextsAreCutToTheirLimit) {
    // Room for the limit of 20 characters and the terminator.
    char field[21];
    OCopyText(field, sizeof field, "0123456789012345678901234", 20);
    EXPECT_EQ(std::string(field), "01234567890123456789");
    // The shorter text must end at its own terminator, with nothing left showing of the 20
    // characters copied before.
    OCopyText(field, sizeof field, "012345678901", 20);
    EXPECT_EQ(std::string(field), "012345678901");
    // A null source gives an empty text and clears the old one.
    OCopyText(field, sizeof field, nullptr, 20);
    EXPECT_EQ(std::string(field), "");
}

}  // namespace
