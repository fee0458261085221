/*
 * Checks helpers that take and return positions in UTF-16 units although the text is stored as
 * UTF-8. The sample has characters of one, three and four bytes, so the two ways of counting drift
 * apart: 国, 😀 and b start at the units 1, 2 and 4 but at the bytes 1, 4 and 8. The text is 5 units
 * and 9 bytes long.
 */
#include <gtest/gtest.h>

#include "platform/foundation/TextCodec.h"

using namespace platform;

namespace {

// "a国😀b": units a=0, 国=1, 😀=2..3, b=4
const std::string kText = "a国😀b";

struct SubCase {
    size_t start, length;
    std::string part;
};

class Utf16Sub : public ::testing::TestWithParam<SubCase> {};

// A range that runs past the end is cut there, and a start at the end gives an empty text. Half a
// surrogate pair yields nothing: start 3 with length 2 covers the second half of the emoji and
// "b", and only "b" remains.
TEST_P(Utf16Sub, CutsByUnits) {
    EXPECT_EQ(utf16Substring(kText, GetParam().start, GetParam().length), GetParam().part);
}

INSTANTIATE_TEST_SUITE_P(Ranges, Utf16Sub,
                         ::testing::Values(SubCase{0, 1, "a"}, SubCase{1, 1, "国"},
                                           SubCase{2, 2, "😀"}, SubCase{1, 3, "国😀"},
                                           SubCase{2, 1, ""},  // half a pair
                                           SubCase{3, 2, "b"}, SubCase{4, 10, "b"},
                                           SubCase{5, 1, ""}, SubCase{0, 99, kText}));

TEST(Utf16, LengthAndOffsets) {
    EXPECT_EQ(utf16Length(kText), 5u);
    EXPECT_EQ(utf16ToByteOffset(kText, 2), 4u);
    EXPECT_EQ(utf16ToByteOffset(kText, 4), 8u);
    // A position behind the end gives the byte length instead of an error.
    EXPECT_EQ(utf16ToByteOffset(kText, 50), kText.size());
    EXPECT_EQ(byteToUtf16Offset(kText, 8), 4u);
    EXPECT_EQ(utf16SubstringFrom(kText, 2), "😀b");
    EXPECT_EQ(utf16SubstringTo(kText, 2), "a国");
}

TEST(Utf16, FindCountsUnits) {
    EXPECT_EQ(utf16Find(kText, "b"), std::optional<size_t>(4));
    EXPECT_EQ(utf16Find(kText, "国"), std::optional<size_t>(1));
    EXPECT_EQ(utf16Find("abab", "ab", 1), std::optional<size_t>(2));
    EXPECT_EQ(utf16Find(kText, "x"), std::nullopt);
    // An empty search text counts as not found, unlike std::string::find, which would return the
    // start position.
    EXPECT_EQ(utf16Find(kText, ""), std::nullopt);
}

TEST(Utf16, ConversionsBothWays) {
    EXPECT_EQ(toUtf16(kText), u"a国😀b");
    EXPECT_EQ(fromUtf16(u"a国😀b"), kText);
    // A lone surrogate has no valid UTF-8 form and becomes the replacement character. In the other
    // direction a bad byte becomes the same character.
    EXPECT_EQ(fromUtf16(std::u16string(1, char16_t(0xD800))), "\uFFFD");
    EXPECT_EQ(toUtf16("\xFF"), std::u16string(1, char16_t(0xFFFD)));
    EXPECT_EQ(utf16Length("\xE4\xBD"), 2u);  // a truncated sequence: two bad bytes
}

}  // namespace
