/*
 * Checks the gift, balance, loudspeaker and award records against fixed wire bytes. Each table row
 * pairs the name of a vector with a function that fills a record; its check packs that record,
 * compares the result with the vector, then reads the vector and packs it once more. The tests
 * after the table read a vector, or bytes built with ls::Writer, and look at single fields:
 * derived lengths, signs, counts larger than the data and names too long for their field. A row
 * finds its vector through the name string, so the two must change together.
 */
#include "RoomKernel/base/pack/GiftRecords.h"
#include "tests/RoomKernel/base/pack/records/RecordTestSupport.h"

using namespace rectest;

namespace {

// The parameter carries its own check as a closure, so one test body serves records of different
// types.
class GiftGolden : public ::testing::TestWithParam<GoldenCase> {};
TEST_P(GiftGolden, PacksAndReadsBack) {
    GetParam().check();
}

// Where a row leaves a plain field unset, the vector spells it as zeros: the 5524 answer, for
// instance, has one leading and four trailing zero bytes that no line here fills.
const GoldenCase kGiftCases[] = {
    Case<STRU_RX_CL_CRS_GIFT_PROP_USE_RQ>("5523 gift",
                                          [](STRU_RX_CL_CRS_GIFT_PROP_USE_RQ& r) {
                                              r.sender = 1001;
                                              r.receiver = 1002;
                                              r.giftId = 12;
                                              Set(r.giftName, "rose");
                                              r.count = 2;
                                          }),
    Case<GiftUseAnswer>("5524 answer",
                        [](GiftUseAnswer& r) {
                            r.sender = 1001;
                            r.receiver = 1002;
                            r.giftId = 12;
                            Set(r.giftName, "rose");
                            r.count = 2;
                        }),
    Case<BalanceNotify>("5529 balance -1",
                        [](BalanceNotify& r) {
                            r.userId = 1001;
                            r.balance = -1;
                        }),
    Case<STRU_RX_CRS_CL_LOUDSPEAKER_NOTIFY>("5530 loudspeaker abc",
                                            [](STRU_RX_CRS_CL_LOUDSPEAKER_NOTIFY& r) {
                                                r.sender = 1001;
                                                r.speakerType = 1;
                                                // The sender is on the wire twice, once outside and
                                                // once inside the body, and each copy is filled
                                                // separately. bodyLength is not filled, so the
                                                // vector's 18 00 has to come out of packing.
                                                r.body.sender = 1001;
                                                Set(r.body.content, "abc");
                                            }),
    Case<AwardBigSurpriseNotify>("5535 one entry",
                                 [](AwardBigSurpriseNotify& r) {
                                     r.packMark = 1;
                                     r.userId = 1001;
                                     Set(r.userName, "ann");
                                     r.giftId = 12;
                                     // Four 32-bit words, so one entry takes 16 bytes.
                                     r.entries.push_back({1, 2, 3, 4});
                                 }),
    Case<FireWorksNotify>("5536 fireworks",
                          [](FireWorksNotify& r) {
                              r.userId = 1001;
                              Set(r.userName, "ann");
                              r.giftId = 12;
                              r.useCount = 3;
                              r.gainPoint = 100;
                          }),
    Case<AwardPropListNotify>("5537 no entries",
                              [](AwardPropListNotify& r) {
                                  r.packMark = 1;
                                  r.userId = 1001;
                                  Set(r.userName, "ann");
                                  r.giftId = 12;
                                  r.maximumTimes = 5;
                              }),
    Case<RoomMessage5528>("5528 notice",
                          [](RoomMessage5528& r) {
                              r.sender = 1001;
                              Set(r.senderName, "a");
                              r.receiver = 1002;
                              Set(r.receiverName, "b");
                              Set(r.text, "hi");
                              r.field10 = 7;
                              // The runs 1 to 5 and 6 to 10 do not overlap, so swapping the two
                              // arrays would show in the bytes.
                              for (int i = 0; i < 5; ++i) {
                                  r.senderLevels[i] = uint8_t(i + 1);
                                  r.receiverLevels[i] = uint8_t(i + 6);
                              }
                          }),
    Case<RoomMessage5451>("5451 notice",
                          [](RoomMessage5451& r) {
                              r.sender = 1001;
                              Set(r.senderName, "a");
                              r.receiver = 1002;
                              Set(r.receiverName, "b");
                              for (int i = 0; i < 6; ++i) r.bytes6[i] = uint8_t(i + 1);
                              // Filled by hand to match the two bytes of text. The nested body's
                              // length is not set here; the vector has 16 00, which is 22 = 2 + 2
                              // + 1 + 8 + 8 + 1 for the content x.
                              r.textLength = 2;
                              Set(r.text, "hi");
                              Set(r.body.content, "x");
                              r.body.sender = 1001;
                              r.body.receiver = 1002;
                          }),
    Case<RoomMessage5525>("5525 notice",
                          [](RoomMessage5525& r) {
                              r.first = 1001;
                              r.second = 1002;
                              r.value = 12;
                              Set(r.text, "t");
                              for (int i = 0; i < 5; ++i) r.values[i] = uint32_t(i + 1);
                              Set(r.name1, "a");
                              Set(r.name2, "b");
                          }),
};

INSTANTIATE_TEST_SUITE_P(Records, GiftGolden, ::testing::ValuesIn(kGiftCases),
                         [](const auto& info) {
                             // gtest takes only letters, digits and underscores in these names and
                             // wants them unique within the suite: "5529 balance -1" becomes
                             // 5529_balance__1.
                             std::string n = info.param.name;
                             for (auto& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// 24 is two empty texts of 2 bytes each, 3 bytes of content, two 8-byte ids and a last byte. The
// content has no count of its own, so its size follows from this length: 24 - 21 = 3.
TEST(GiftRecords, LoudspeakerWithContentAbcHasBody24) {
    auto r = Read<STRU_RX_CRS_CL_LOUDSPEAKER_NOTIFY>(Golden("5530 loudspeaker abc"));
    EXPECT_EQ(r->bodyLength, 24);
    EXPECT_STREQ(r->body.content, "abc");
    EXPECT_EQ(r->speakerType, 1);
}

TEST(GiftRecords, NegativeBalanceStaysNegativeWhenWidened) {
    auto r = Read<BalanceNotify>(Golden("5529 balance -1"));
    // An unsigned 32-bit field would widen to 4294967295 here.
    int64_t wide = r->balance;
    EXPECT_EQ(wide, -1);
}

TEST(GiftRecords, AwardListWithNoEntriesDeliversTheHeader) {
    auto r = Read<AwardPropListNotify>(Golden("5537 no entries"));
    EXPECT_EQ(r->maximumTimes, 5u);
    EXPECT_STREQ(r->userName, "ann");
    EXPECT_TRUE(r->entries.empty());
}

struct AwardCountCase {
    uint32_t declared;
    size_t bytes;  // entry bytes present
    // Counts the 16-byte entries of the 5535 record; the 5537 half of the test works out its own
    // figure.
    size_t expected;
};

class AwardCounts : public ::testing::TestWithParam<AwardCountCase> {};

// A count naming more entries than the bytes hold keeps only the whole entries,
// whatever the count (no wrap in n x 16, no allocation for absent entries).
TEST_P(AwardCounts, CountIsCutToTheWholeEntriesPresent) {
    const auto& c = GetParam();
    ls::Writer w;
    w.u16(5535).u32(1).i64(1001).text16("ann").u32(12).u32(0).u32(c.declared);
    // Bytes count up from 1, so the first little-endian word is 0x04030201.
    for (size_t i = 0; i < c.bytes; ++i) w.u8(uint8_t(i + 1));
    auto r = Read<AwardBigSurpriseNotify>(w.bytes());
    EXPECT_EQ(r->entries.size(), c.expected);
    if (c.expected > 0) {
        EXPECT_EQ(r->entries[0].awardCount, 0x04030201u);
    }
    ls::Writer p;
    p.u16(5537).u32(1).i64(1001).text16("ann").u32(12).u32(5).u32(c.declared);
    for (size_t i = 0; i < c.bytes; ++i) p.u8(uint8_t(i));
    auto list = Read<AwardPropListNotify>(p.bytes());
    // Entries are 8 bytes here, so the same rows give other results: 15 bytes hold one entry and
    // 40 bytes hold five.
    EXPECT_EQ(list->entries.size(), std::min<size_t>(c.declared, c.bytes / 8));
}

// 0x10000001 x 16 is 16 in 32-bit arithmetic, which would look like one entry, yet 32 bytes must
// give two. Of 40 bytes the last 8 are dropped, and a count of 0 yields nothing even with 16 bytes
// present.
INSTANTIATE_TEST_SUITE_P(Awards, AwardCounts,
                         ::testing::Values(AwardCountCase{1, 16, 1}, AwardCountCase{2, 16, 1},
                                           AwardCountCase{0x10000001u, 32, 2},
                                           AwardCountCase{0xffffffffu, 40, 2},
                                           AwardCountCase{3, 15, 0}, AwardCountCase{0, 16, 0}));

TEST(GiftRecords, NameOf21BytesFailsTheRecord) {
    ls::Writer w;
    w.u16(5536).i64(1001).text16(std::string(21, 'n')).u32(12);
    const ls::Bytes& b = w.bytes();
    FireWorksNotify r{};
    // The gift id is never taken from the name's bytes: the record fails.
    EXPECT_EQ(UnpackMessage(r, reinterpret_cast<const char*>(b.data()), int(b.size())), -1);
    // A refused name leaves the field empty, not partly filled.
    EXPECT_STREQ(r.userName, "");
    ls::Writer fits;
    // 20 bytes still fit. The message stops after the gift id, and the absent use count and gain
    // do not keep Read from succeeding.
    fits.u16(5536).i64(1001).text16(std::string(20, 'n')).u32(12);
    auto ok = Read<FireWorksNotify>(fits.bytes());
    EXPECT_EQ(ok->userName, std::string(20, 'n'));
    EXPECT_EQ(ok->giftId, 12u);
}

}  // namespace
