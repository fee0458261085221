/*
 * Checks the table-driven conversion between GB2312 and Big5 bytes. Tables of examples run through
 * both the appending and the in-place form, which must agree. The index functions turn a byte pair
 * into a table position, and their results are checked separately, including pairs that lie
 * outside the tables. The last tests walk the tables themselves and a broad mix of byte pairs, to
 * show that entries fill both bytes and that the output does not outgrow the input.
 */
#include <gtest/gtest.h>

#include "model/text/CodeTables.h"
#include "tests/model/text/Bytes.h"

using namespace model;
using namespace texttest;

namespace {

struct PairCase {
    const char* name;
    std::string from;
    std::string to;
};

class GbToBig5Pairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(GbToBig5Pairs, Converts) {
    std::string out;
    // The result is 1 even where nothing could be converted, as with a lone lead byte.
    EXPECT_EQ(GbToBig5Append(GetParam().from, &out), 1);
    EXPECT_EQ(out, GetParam().to);
    std::string inPlace = GetParam().from;
    EXPECT_EQ(GbToBig5InPlace(inPlace), GetParam().to);
}

// A converted pair stays two bytes long, so a space or an unassigned pair becomes two blanks, not
// one. In 說, D5 66, the trail byte lies below A1, so both bytes are copied together; skipping only
// D5 would leave 66 to be read as the letter f.
INSTANTIATE_TEST_SUITE_P(
    Examples, GbToBig5Pairs,
    ::testing::Values(PairCase{"Guo", kGbGuo, kBig5Guo}, PairCase{"Shuo", kGbShuo, kBig5Shuo},
                      PairCase{"Zhong", kGbZhong, kBig5Zhong},
                      PairCase{"GuoMen", kGbGuo + kGbMen, kBig5Guo + kBig5Men},
                      PairCase{"Ascii", "Hello, 123!", "Hello, 123!"},
                      PairCase{"IdeographicSpaceIsBlanks", bytes({0xA1, 0xA1}), "  "},
                      PairCase{"UnassignedRowIsBlanks", bytes({0xAA, 0xA1}), "  "},
                      PairCase{"LoneLeadByteKept", "a" + bytes({0xB9}), "a" + bytes({0xB9})},
                      PairCase{"MixedAscii", "x" + kGbZhong + "y", "x" + kBig5Zhong + "y"},
                      // A character outside GB2312 passes whole: its trail byte is never
                      // read as part of a GB2312 pair, and never pairs with the next byte.
                      PairCase{"TraditionalShuoKept", kGbTradShuo, kGbTradShuo},
                      PairCase{"TraditionalMenKept", kGbTradMen, kGbTradMen},
                      PairCase{"TraditionalGuoThenMen", kGbTradGuo + kGbMen, kGbTradGuo + kBig5Men},
                      PairCase{"FourByteKept", kGbGrin + kGbZhong, kGbGrin + kBig5Zhong}),
    [](const auto& info) { return std::string(info.param.name); });

class Big5ToGbPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(Big5ToGbPairs, Converts) {
    std::string out;
    EXPECT_EQ(Big5ToGbAppend(GetParam().from, &out), 1);
    EXPECT_EQ(out, GetParam().to);
    std::string inPlace = GetParam().from;
    EXPECT_EQ(Big5ToGbInPlace(inPlace), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Big5ToGbPairs,
    ::testing::Values(PairCase{"Guo", kBig5Guo, kGbGuo}, PairCase{"Men", kBig5Men, kGbMen},
                      PairCase{"GuoMen", kBig5Guo + kBig5Men, kGbGuo + kGbMen},
                      PairCase{"Ascii", "plain text", "plain text"},
                      PairCase{"IdeographicSpaceIsBlanks", bytes({0xA1, 0x40}), "  "},
                      PairCase{"LoneLeadByteKept", kBig5Guo + bytes({0xB0}),
                               kGbGuo + bytes({0xB0})}),
    [](const auto& info) { return std::string(info.param.name); });

struct IndexCase {
    std::string pair;
    // Plain arithmetic without a range check: A1 40 gives 0x40 - 0xA1 = -97. A caller has to test
    // the bounds before using it on a table; -1 is returned for fewer than two bytes.
    long gb;
    int isBig5;
    // Big5 rows have 157 cells: trails 40 to 7E take 0 to 62 and A1 to FE take 63 to 156. A trail
    // in the gap, such as 80, gives -1, but a low lead such as 41 still yields a negative number.
    long big5;
};

class PairIndexes : public ::testing::TestWithParam<IndexCase> {};

TEST_P(PairIndexes, FollowTheRows) {
    EXPECT_EQ(GbPairIndex(GetParam().pair), GetParam().gb);
    EXPECT_EQ(IsBig5Pair(GetParam().pair), GetParam().isBig5);
    EXPECT_EQ(Big5PairIndex(GetParam().pair), GetParam().big5);
}

INSTANTIATE_TEST_SUITE_P(Rows, PairIndexes,
                         ::testing::Values(IndexCase{bytes({0xA1, 0xA1}), 0, 1, 63},
                                           IndexCase{bytes({0xF7, 0xFE}), 8177, 1, 86 * 157 + 156},
                                           IndexCase{bytes({0xA1, 0x40}), -97, 1, 0},
                                           IndexCase{bytes({0xFE, 0xFE}), 93 * 94 + 93, 1, 14757},
                                           IndexCase{bytes({0xA1, 0x80}), -33, 0, -1},
                                           IndexCase{bytes({0x41, 0xA1}), 0x41 * 94 + 0xA1 - 15295,
                                                     0, 0x41 * 157 + 0xA1 - 25375},
                                           IndexCase{"a", -1, 0, -1}, IndexCase{"", -1, 0, -1}));

TEST(CodeTables, EveryEntryIsTwoNonZeroBytes) {
    // A zero half would put a NUL byte into the converted text.
    for (uint16_t e : kGbToBig5Table) {
        EXPECT_NE(e >> 8, 0);
        EXPECT_NE(e & 0xFF, 0);
    }
    for (uint16_t e : kBig5ToGbTable) {
        EXPECT_NE(e >> 8, 0);
        EXPECT_NE(e & 0xFF, 0);
    }
    // Rows AA to AF of GB2312 are unassigned.
    for (size_t row = 0xAA; row <= 0xAF; ++row)
        for (size_t cell = 0; cell < 94; ++cell)
            EXPECT_EQ(kGbToBig5Table[(row - 0xA1) * 94 + cell], kUnmappedCode);
}

// Converting in place depends on this, since the result has to fit where the source was.
TEST(CodeTables, ResultNeverGrows) {
    std::string all;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0x30; trail <= 0xFF; trail += 7) all += bytes({lead, trail});
    std::string gb;
    std::string big5;
    GbToBig5Append(all, &gb);
    Big5ToGbAppend(all, &big5);
    EXPECT_LE(gb.size(), all.size());
    EXPECT_LE(big5.size(), all.size());
}

}  // namespace
