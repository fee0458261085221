/*
 * Checks the chat records against golden byte sequences and against hand-built or altered input. A
 * table pairs a name with a function that fills the record, and one parameterised test runs the
 * check on each pair. The later tests pin how a wrong text length is handled: the text is left
 * empty and reading goes on, so the fields behind it may take bytes that were meant as text.
 */
#include "RoomKernel/base/pack/ChatRecords.h"
#include "tests/RoomKernel/base/pack/records/RecordTestSupport.h"

using namespace rectest;

namespace {

class ChatGolden : public ::testing::TestWithParam<GoldenCase> {};
TEST_P(ChatGolden, PacksAndReadsBack) {
    GetParam().check();
}

// The names are more than labels: Golden is given "5383 private" too, so a renamed case must still
// match its bytes. The room lines leave bodyLength unset because packing derives it.
const GoldenCase kChatCases[] = {
    Case<STRU_RX_CL_CRS_DATA_ID_350>("5383 public five bytes",
                                     [](STRU_RX_CL_CRS_DATA_ID_350& r) {
                                         r.roomId = 7;
                                         Set(r.body.content, "hello");
                                         r.body.sender = 1001;
                                         r.sender = 1001;
                                     }),
    Case<STRU_RX_CL_CRS_DATA_ID_350>("5383 private",
                                     [](STRU_RX_CL_CRS_DATA_ID_350& r) {
                                         r.roomId = 7;
                                         r.privateTarget = 1002;
                                         Set(r.body.mood, "m");
                                         Set(r.body.control, "c");
                                         Set(r.body.content, "hi");
                                         r.body.sender = 1001;
                                         r.body.receiver = 1002;
                                         r.body.chatType = 1;
                                         r.sender = 1001;
                                     }),
    Case<STRU_RX_CL_CRS_FLOWERS_ID>("5408 flower",
                                    [](STRU_RX_CL_CRS_FLOWERS_ID& r) {
                                        r.receiver = 1002;
                                        r.sender = 1001;
                                        r.flowerIndex = 3;
                                    }),
    Case<STRU_CL_CRS_CHATROOM_BROADCAST_RQ>("5360 abc",
                                            [](STRU_CL_CRS_CHATROOM_BROADCAST_RQ& r) {
                                                r.userId = 1001;
                                                Set(r.text, "abc");
                                                // Counts the three letters and the zero byte after
                                                // them.
                                                r.textLength = 4;
                                            }),
};

INSTANTIATE_TEST_SUITE_P(Records, ChatGolden, ::testing::ValuesIn(kChatCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "5383 private" becomes 5383_private. The names must still differ
                             // after this.
                             for (auto& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// The body has 21 fixed bytes (two 2-byte text lengths, two 8-byte ids, a 1-byte chat type) plus 5
// for "hello", 26 in all. Before it stand 2 + 4 + 8 + 2 bytes and after it the 8-byte sender,
// which makes 50. Pack stores the computed length in the record.
TEST(ChatRecords, PublicLineOfFiveBytesHasBody26AndPacksTo50) {
    auto r = std::make_unique<STRU_RX_CL_CRS_DATA_ID_350>();
    Set(r->body.content, "hello");
    ls::Bytes b = Pack(*r);
    EXPECT_EQ(b.size(), 50u);
    EXPECT_EQ(r->bodyLength, 26);
}

TEST(ChatRecords, ReadsTheThreeTextsAndParties) {
    auto r = Read<STRU_RX_CL_CRS_DATA_ID_350>(Golden("5383 private"));
    EXPECT_EQ(r->bodyLength, 25);
    EXPECT_STREQ(r->body.mood, "m");
    EXPECT_STREQ(r->body.control, "c");
    EXPECT_STREQ(r->body.content, "hi");
    EXPECT_EQ(r->body.receiver, 1002);
    EXPECT_EQ(r->body.chatType, 1);
    EXPECT_EQ(r->sender, 1001);
}

TEST(ChatRecords, BodyLengthTooSmallLeavesContentEmptyAndReadsOnWhereItWouldBegin) {
    ls::Bytes b = Golden("5383 private");
    // Offset 14 is the low byte of the body length, behind the 2-byte id, 4-byte room and 8-byte
    // private target. The content length becomes 20 - 1 - 1 - 21 = -3, so no content is read.
    b[14] = 20;  // B = 20 < a + b + 21
    auto r = Read<STRU_RX_CL_CRS_DATA_ID_350>(b);
    EXPECT_STREQ(r->body.content, "");
    EXPECT_STREQ(r->body.mood, "m");
    // The body sender is read from the content's two bytes "hi" onward.
    EXPECT_EQ(r->body.sender & 0xffff, 0x6968);
}

// The declared 1024 still counts in the content length although no mood was read; with 0 in its
// place, 24 - 21 = 3 would make "abc" the content.
TEST(ChatRecords, MoodLengthPastTheBytesLeavesMoodEmptyAndReadsOnAfterTheLength) {
    // a = 0x0400 > 1025: mood empty, control length read from the next bytes.
    ls::Writer w;
    w.u16(5383).u32(7).i64(0).u16(24).u16(0x0400).u16(0).raw("abc", 3).i64(1001).i64(0).u8(0).i64(
        1001);
    auto r = Read<STRU_RX_CL_CRS_DATA_ID_350>(w.bytes());
    EXPECT_STREQ(r->body.mood, "");
    EXPECT_STREQ(r->body.control, "");
    // c = 24 - 1024 - 0 - 21 < 0: content empty too.
    EXPECT_STREQ(r->body.content, "");
}

// The 1025 letters arrive without a zero byte and strlen still finds 1025, so the array must keep
// one byte beyond its longest text.
TEST(ChatRecords, FullLengthTextsStayTerminated) {
    ls::Writer w;
    std::string big(1025, 'q');
    w.u16(5383)
        .u32(7)
        .i64(0)
        .u16(uint16_t(1025 + 21))
        .u16(0)
        .u16(0)
        .raw(big)
        .i64(1)
        .i64(2)
        .u8(0)
        .i64(1);
    auto r = Read<STRU_RX_CL_CRS_DATA_ID_350>(w.bytes());
    EXPECT_EQ(strlen(r->body.content), 1025u);
    EXPECT_EQ(r->body.receiver, 2);
}

TEST(ChatRecords, BroadcastOfFullCapacityFillsTheArrayAndIsTerminated) {
    ls::Writer w;
    w.u16(5360).i64(1001).u16(513).raw(std::string(513, 'z'));
    auto r = Read<STRU_CL_CRS_CHATROOM_BROADCAST_RQ>(w.bytes());
    EXPECT_EQ(r->textLength, 513);
    EXPECT_EQ(strlen(r->text), 513u);
}

// One byte above the limit drops the whole text instead of cutting it, and textLength goes to 0
// with it, so it never counts bytes that text does not hold.
TEST(ChatRecords, BroadcastLongerThanItsArrayIsEmpty) {
    ls::Writer w;
    w.u16(5360).i64(1001).u16(514).raw(std::string(514, 'z'));
    auto r = Read<STRU_CL_CRS_CHATROOM_BROADCAST_RQ>(w.bytes());
    EXPECT_EQ(r->textLength, 0);
    EXPECT_STREQ(r->text, "");
}

}  // namespace
