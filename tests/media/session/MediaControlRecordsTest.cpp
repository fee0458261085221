// Golden bytes of the control records, written by hand from the field tables:
// u16 pack type, then the fields little-endian with no gaps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "localservice/common/Bytes.h"
#include "media/engine/session/CMediaPackStream.h"

namespace {

// Pins the wire layout of the control records in both directions. Requests are filled in, packed
// through this helper and compared byte for byte with hand-written records; answers are built as
// bytes, unpacked and read field by field. The last test holds both directions to -1 when the
// buffer is too short.
std::vector<uint8_t> Packed(auto& record) {
    uint8_t buffer[kMediaPackBufferBytes];
    const int n = record.Pack(buffer, sizeof buffer);
    EXPECT_GT(n, 0);
    // A failed expectation above does not stop the helper, so a negative count is clamped to zero
    // here; the caller then compares an empty vector and fails normally.
    return std::vector<uint8_t>(buffer, buffer + (n > 0 ? n : 0));
}

TEST(MediaControlRecords, SentRecordsMatchTheirGoldenBytes) {
    STRU_ALIVE_RQ alive;
    alive.mi64UserID = 0x0102030405060708;
    alive.mwAliveValue = 100;
    alive.muiToken = 0xA1B2C3D4;
    EXPECT_EQ(Packed(alive), ls::unhex("01 00 | 08 07 06 05 04 03 02 01 | 64 00 | d4 c3 b2 a1"));

    STRU_ENTER_BROADCAST_RQ join;
    join.mi64UserID = 5;
    join.muiToken = 7;
    // The bytes de 02 are 0x02de, or 734, a field this test never sets: the value comes from the
    // record's own default.
    EXPECT_EQ(Packed(join), ls::unhex("0b 00 | 05 00 00 00 00 00 00 00 | de 02 | 07 00 00 00"));

    STRU_LEAVE_BROADCAST_RQ leave;
    leave.mi64UserID = -2;
    leave.muiToken = 9;
    EXPECT_EQ(Packed(leave), ls::unhex("1e 00 | fe ff ff ff ff ff ff ff | 09 00 00 00"));

    STRU_REC_AVS_STATE_RQ state;
    state.mi64UserID = 1;
    state.auiMicIndex = 2;
    state.auiChannel = 0x11223344;
    state.auiMediaType = 2;
    state.auiState = 0;
    state.ackID = 3;
    EXPECT_EQ(Packed(state), ls::unhex("64 00 | 01 00 00 00 00 00 00 00 | 02 00 00 00 | "
                                       "44 33 22 11 | 02 00 00 00 | 00 00 00 00 | 03 00 00 00"));

    STRU_MIC_NOTIFY_RS ack;
    ack.mi64UserID = 1;
    ack.muiSequence = 0x1234;
    EXPECT_EQ(Packed(ack), ls::unhex("68 00 | 01 00 00 00 00 00 00 00 | 34 12 00 00"));
}

TEST(MediaControlRecords, JoinWithStringTokenIs84Bytes) {
    STRU_ENTER_BROADCAST700_RQ join;
    join.mi64UserID = 0x100000002;
    join.muiToken = 1;
    // This writes seven bytes, terminator included. The rest of the 64-byte field keeps its
    // initial contents, which must equal the padding in the expected bytes.
    std::strcpy(join.mstrToken, "dev-id");
    join.muiClientID = 19;
    ls::Writer w;
    // The 64-bit user ID is written as two halves, low first: 0x100000002 gives 2, then 1. The
    // sizes add up to 2 + 8 + 2 + 4 + 64 + 4 = 84.
    w.u16(103).u32(2).u32(1).u16(734).u32(1).fixed("dev-id", 64).u32(19);
    EXPECT_EQ(Packed(join), w.bytes());
    EXPECT_EQ(w.size(), 84u);
}

TEST(MediaControlRecords, AnswersReadTheirFields) {
    STRU_ENTER_BROADCAST_RS rs;
    ASSERT_EQ(
        rs.UnPack(ls::unhex("15 00 | 05 00 00 00 00 00 00 00 | 01 00 | 2a 00 00 00").data(), 16),
        1);
    EXPECT_EQ(rs.mi64UserID, 5);
    EXPECT_EQ(rs.mwResult, 1);
    EXPECT_EQ(rs.muiToken, 42u);

    STRU_ENTER_BROADCAST_TOKEN_RS token;
    auto bytes = ls::unhex(
        "47 00 | 05 00 00 00 00 00 00 00 | 03 00 | 2b 00 00 00 | 00 00 00 00 | 00 00 00 00");
    ASSERT_EQ(token.UnPack(bytes.data(), int(bytes.size())), 1);
    EXPECT_EQ(token.mwResult, 3);
    EXPECT_EQ(token.muiToken, 43u);

    ls::Writer w;
    // Type 21 is 0x15, the same as in the 16-byte answer above, so the type alone does not tell
    // the two layouts apart.
    w.u16(21).u64(5).u16(0).u32(0).fixed(std::string(64, 'x'), 64).u32(1);
    STRU_ENTER_BROADCAST700_RS rs700;
    ASSERT_EQ(rs700.UnPack(w.bytes().data(), int(w.size())), 1);
    EXPECT_EQ(rs700.result, 1u);
    EXPECT_EQ(std::strlen(rs700.mstrToken), 63u);  // terminated although the wire's is not

    STRU_REC_AVS_STATE_RS state;
    ls::Writer s;
    s.u16(101).u64(9).u32(1).u32(77).u32(1).u32(1).u32(4);
    ASSERT_EQ(state.UnPack(s.bytes().data(), int(s.size())), 1);
    EXPECT_EQ(state.auiChannel, 77u);
    EXPECT_EQ(state.ackID, 4u);
}

TEST(MediaControlRecords, OverrunGivesMinusOne) {
    STRU_ENTER_BROADCAST_RS rs;
    // One byte short: the fields need 2 + 8 + 2 + 4 = 16 bytes and 15 are given, so the last field
    // is cut.
    auto shortAnswer = ls::unhex("15 00 | 05 00 00 00 00 00 00 00 | 01 00 | 2a 00 00");
    EXPECT_EQ(rs.UnPack(shortAnswer.data(), int(shortAnswer.size())), -1);
    STRU_ENTER_BROADCAST700_RQ join;
    // One byte less than the 84 this record packs to.
    uint8_t small[83];
    EXPECT_EQ(join.Pack(small, sizeof small), -1);
    EXPECT_EQ(MediaPackTypeOf(small, 1), -1);
}

}  // namespace
