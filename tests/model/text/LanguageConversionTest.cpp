/*
 * Checks conversion between simplified and traditional Chinese, for UTF-8 text and for raw GB or
 * Big5 bytes. The text functions change ideographs and leave Latin letters, punctuation and emoji
 * alone. The place-name variant lets known names override the character tables. The byte functions
 * decode first and return UTF-8 in the other script, so their expected values are written as
 * ordinary text.
 */
#include <gtest/gtest.h>

#include "model/text/LanguageConversion.h"
#include "tests/model/text/Bytes.h"

using namespace model;
using namespace texttest;

namespace {

struct TextCase {
    const char* name;
    std::string from;
    std::string to;
};

class ToTraditional : public ::testing::TestWithParam<TextCase> {};

TEST_P(ToTraditional, ConvertsIdeographsOnly) {
    EXPECT_EQ(gbToBig5(GetParam().from), GetParam().to);
}

// A text may mix both scripts. Characters that are already traditional have to pass through, or
// converting the same text twice would damage it.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToTraditional,
    ::testing::Values(TextCase{"Pairs", "国门说中", "國門說中"},
                      TextCase{"Latin", "abc XYZ 09", "abc XYZ 09"},
                      TextCase{"Mixed", "hi 国, ok", "hi 國, ok"}, TextCase{"Empty", "", ""},
                      // Already traditional: never turned into another character.
                      TextCase{"TraditionalStays", "說門國", "說門國"},
                      TextCase{"OutsideBmp", "😀国", "😀國"},
                      TextCase{"Punctuation", "，。", "，。"}),
    [](const auto& info) { return std::string(info.param.name); });

class ToSimplified : public ::testing::TestWithParam<TextCase> {};

TEST_P(ToSimplified, ConvertsIdeographsOnly) {
    EXPECT_EQ(big5ToGb(GetParam().from), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Texts, ToSimplified,
                         ::testing::Values(TextCase{"Pairs", "國門說中", "国门说中"},
                                           TextCase{"Latin", "abc", "abc"},
                                           TextCase{"SimplifiedStays", "国门说", "国门说"},
                                           TextCase{"Empty", "", ""},
                                           TextCase{"OutsideBmp", "😀門", "😀门"}),
                         [](const auto& info) { return std::string(info.param.name); });

class PlaceNameToTraditional : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlaceNameToTraditional, NamesKeepTheirOwnForms) {
    EXPECT_EQ(gbToBig5PlaceName(GetParam().from), GetParam().to);
}

// 松 shows the difference: it becomes 鬆 in the everyday word 放松 but stays in 松江区. A name can also
// call for a change of its own, as 沈 to 瀋 in 沈阳市.
INSTANTIATE_TEST_SUITE_P(
    Names, PlaceNameToTraditional,
    ::testing::Values(
        TextCase{"PlainName", "广东省", "廣東省"},
        // The everyday form of the character would be wrong here.
        TextCase{"KeepsDian", "海淀区", "海淀區"}, TextCase{"KeepsSong", "松江区", "松江區"},
        TextCase{"KeepsZhou", "周口市", "周口市"}, TextCase{"KeepsXian", "咸阳市", "咸陽市"},
        TextCase{"KeepsLi", "阿里地区", "阿里地區"},
        TextCase{"ShenBecomesShen", "沈阳市", "瀋陽市"},
        // Outside the names the tables decide.
        TextCase{"EverydayWord", "放松", "放鬆"},
        TextCase{"TwoWords", "松原市松江区", "松原市松江區"}, TextCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageConversion, RoundTripOfTheExamplePairs) {
    // This holds for characters that pair one to one. It is no promise for other text, since one
    // simplified character can stand for several traditional ones.
    for (const char* s : {"国门", "说", "中国门"}) EXPECT_EQ(big5ToGb(gbToBig5(s)), s);
}

class BytesToTraditional : public ::testing::TestWithParam<TextCase> {};

TEST_P(BytesToTraditional, DecodesEveryCharacterFromItsOwnForm) {
    EXPECT_EQ(gbToBig5Bytes(GetParam().from), GetParam().to);
}

// Two results differ from the byte tables: the ideographic space survives as U+3000 instead of two
// blanks, and a lone lead byte is dropped, because it would not be valid in UTF-8 output.
INSTANTIATE_TEST_SUITE_P(
    Bytes, BytesToTraditional,
    ::testing::Values(TextCase{"Pairs", kGbGuo + kGbMen, "國門"},
                      TextCase{"Ascii", "room 12", "room 12"},
                      TextCase{"TraditionalKept", kGbTradShuo + kGbTradMen + kGbGuo, "說門國"},
                      TextCase{"FourByte", kGbGrin + kGbZhong, "😀中"},
                      TextCase{"IdeographicSpaceKept", bytes({0xA1, 0xA1}), "\u3000"},
                      TextCase{"LoneLeadDropped", "a" + bytes({0xB9}), "a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageConversion, Big5BytesToSimplified) {
    EXPECT_EQ(big5ToGbBytes(kBig5Guo + kBig5Men + "!"), "国门!");
    EXPECT_EQ(big5ToGbBytes("abc"), "abc");
}

}  // namespace
