/*
 * Checks records that describe their layout once, in Serialize, which runs for both packing and
 * unpacking. PackMessage puts the 16-bit message id before the fields and returns the byte count,
 * or -1 when a strict record fails; UnpackMessage can return 1 even when fields are missing. The
 * test records cover a conditional field, a byte array with a separate length, and lists held by
 * pointer or by vector. A pointer list filled by unpacking belongs to the record until Clean
 * releases it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RoomKernel/base/pack/CPackStream.h"
#include "localservice/common/Bytes.h"

namespace {

struct STRU_TEST_ENTRY {
    uint32_t miId;
    char mszName[8];
    int Serialize(CPackStream& s) { return s.Fields(miId, mszName); }
};

struct STRU_TEST_RECORD {
    RC_MESSAGE_ID(5372)
    int64_t miUserId;
    uint8_t mbyFlag;
    char mszName[16];
    uint16_t miDataLen;
    char mszData[8];
    uint32_t miOptional;
    uint8_t mbyCount;
    STRU_TEST_ENTRY* mpEntries;

    // The order matters when reading: miDataLen must be known before Bytes, which carries no count
    // of its own, and mbyFlag before the test for the optional field. The results of the steps are
    // dropped, so the answer is 1 even after short input.
    int Serialize(CPackStream& s) {
        s.Fields(miUserId, mbyFlag, mszName, miDataLen);
        s.Bytes(mszData, miDataLen);
        if (mbyFlag) s.Field(miOptional);
        s.List(mbyCount, mpEntries);
        return 1;
    }
    void Clean() { CPackStream::FreeList(mpEntries); }
};

struct STRU_TEST_STRICT {
    RC_MESSAGE_ID_STRICT(101)
    char mszName[4];
    int Serialize(CPackStream& s) { return s.Fields(mszName); }
};

struct STRU_TEST_VECTOR {
    RC_MESSAGE_ID(7)
    int16_t miCount;
    std::vector<STRU_TEST_ENTRY> mEntries;
    // The count on the wire comes from the vector, so miCount may still be 0 when packing starts,
    // as in VectorListsRoundTrip.
    int Serialize(CPackStream& s) { return s.List(miCount, mEntries); }
};

std::vector<char> RecordChars(const ls::Bytes& b) {
    return std::vector<char>(b.begin(), b.end());
}

TEST(RecordHelper, PacksIdAndFieldsInOrder) {
    STRU_TEST_RECORD rec{};
    rec.miUserId = 0x0102030405060708;
    rec.mbyFlag = 1;
    std::strcpy(rec.mszName, "ab");
    rec.miDataLen = 3;
    std::memcpy(rec.mszData, "xyz", 3);
    rec.miOptional = 9;
    STRU_TEST_ENTRY entries[2] = {{5, "e1"}, {6, ""}};
    rec.mbyCount = 2;
    rec.mpEntries = entries;
    char buf[128];
    const int n = rec.PackMessage(buf, sizeof buf);
    const ls::Bytes expected = ls::Writer()
                                   .u16(5372)
                                   .i64(0x0102030405060708)
                                   .u8(1)
                                   .text16("ab")
                                   .u16(3)
                                   .raw("xyz")
                                   .u32(9)
                                   .u8(2)
                                   .u32(5)
                                   .text16("e1")
                                   .u32(6)
                                   .text16("")
                                   .take();
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    EXPECT_EQ(ls::hex(reinterpret_cast<uint8_t*>(buf), n), ls::hex(expected));
    rec.mpEntries = nullptr;  // not ours to free

    STRU_TEST_RECORD back{};
    EXPECT_EQ(back.UnpackMessage(buf, n), 1);
    EXPECT_EQ(back.miUserId, 0x0102030405060708);
    EXPECT_STREQ(back.mszName, "ab");
    // Only three bytes travel; the terminator is a zero that back{} put in the array.
    EXPECT_EQ(std::string(back.mszData), "xyz");
    EXPECT_EQ(back.miOptional, 9u);
    ASSERT_EQ(back.mbyCount, 2);
    EXPECT_EQ(back.mpEntries[0].miId, 5u);
    EXPECT_STREQ(back.mpEntries[0].mszName, "e1");
    EXPECT_EQ(back.mpEntries[1].miId, 6u);
    back.Clean();
    EXPECT_EQ(back.mpEntries, nullptr);
}

// fc 14 is 5372 with the low byte first. With no count to read, mbyCount stays 0 and the list
// pointer stays null, so there is nothing to Clean.
TEST(RecordHelper, OnlyTheIdGivesZerosAndResultOne) {
    const auto in = RecordChars(ls::unhex("fc 14"));
    STRU_TEST_RECORD rec{};
    EXPECT_EQ(rec.UnpackMessage(in.data(), static_cast<int>(in.size())), 1);
    EXPECT_EQ(rec.miUserId, 0);
    EXPECT_STREQ(rec.mszName, "");
    EXPECT_EQ(rec.mbyCount, 0);
    EXPECT_EQ(rec.mpEntries, nullptr);
}

// The array is sized by the count on the wire, not by the elements present, so each index below
// mbyCount can be read.
TEST(RecordHelper, ListElementsPastTheEndStayZero) {
    // count 3 but only the first element is there.
    const auto in = RecordChars(
        ls::Writer().u16(5372).i64(1).u8(0).text16("").u16(0).u8(3).u32(77).text16("z").take());
    STRU_TEST_RECORD rec{};
    EXPECT_EQ(rec.UnpackMessage(in.data(), static_cast<int>(in.size())), 1);
    ASSERT_EQ(rec.mbyCount, 3);
    EXPECT_EQ(rec.mpEntries[0].miId, 77u);
    EXPECT_STREQ(rec.mpEntries[0].mszName, "z");
    EXPECT_EQ(rec.mpEntries[2].miId, 0u);
    rec.Clean();
}

// Four letters in char[4] leave no terminator, so the text step gives -1 and this record passes it
// on. With "abc" the size is 2 for the id, 2 for the text count and 3 letters, 7 in all.
TEST(RecordHelper, StrictPackReportsAFailingStep) {
    STRU_TEST_STRICT rec{};
    std::memcpy(rec.mszName, "abcd", 4);  // fills its capacity
    char buf[16];
    EXPECT_EQ(rec.PackMessage(buf, sizeof buf), -1);
    std::strcpy(rec.mszName, "abc");
    EXPECT_EQ(rec.PackMessage(buf, sizeof buf), 7);
}

TEST(RecordHelper, VectorListsRoundTrip) {
    STRU_TEST_VECTOR rec{};
    rec.mEntries = {{1, "a"}, {2, "b"}};
    char buf[64];
    const int n = rec.PackMessage(buf, sizeof buf);
    // Id and list count, then for each entry a 4-byte miId, a 2-byte text count and one letter: 18
    // bytes.
    EXPECT_EQ(n, 2 + 2 + 2 * (4 + 3));
    STRU_TEST_VECTOR back{};
    back.UnpackMessage(buf, n);
    ASSERT_EQ(back.miCount, 2);
    ASSERT_EQ(back.mEntries.size(), 2u);
    EXPECT_STREQ(back.mEntries[1].mszName, "b");
    // A negative count reads as an empty list.
    const auto neg = RecordChars(ls::unhex("07 00 ff ff"));
    STRU_TEST_VECTOR none{};
    none.UnpackMessage(neg.data(), static_cast<int>(neg.size()));
    EXPECT_TRUE(none.mEntries.empty());
}

}  // namespace
