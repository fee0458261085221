/*
 * Pins the exact answers of the text helpers for hex and colour reading, image names, replacing
 * and counting, key/value and URL parsing, markup removal, character checks, hashing, escaping and
 * ordering. Most groups are tables: a struct holds one row, an empty parameterised fixture carries
 * it, and the TEST_P body compares the helper's answer with the row. The rows are mainly edge
 * cases such as empty text, multi-byte characters, missing parts and values beyond the integer
 * range. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "model/text/DateCategory.h"
#include "model/text/DictionaryCategory.h"
#include "model/text/StringCategory.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/TextCodec.h"

using namespace model;

namespace {

struct HexCase {
    std::string text;
    int32_t value;
};

class HexValue : public ::testing::TestWithParam<HexCase> {};

// A character that is no hex digit adds nothing: "g1" and "国1" both give 1. Only the low 32 bits
// survive, read as signed: "FFFFFFFF" is -1, and the ninth digit of "1FFFFFFFF" is lost, which
// gives -1 again.
TEST_P(HexValue, ReadsDigitsFromTheEnd) {
    EXPECT_EQ(exchageValue(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, HexValue,
                         ::testing::Values(HexCase{"ff", 255}, HexCase{"FF", 255},
                                           HexCase{"1F", 31}, HexCase{"g1", 1}, HexCase{"", 0},
                                           HexCase{"7FFFFFFF", 0x7FFFFFFF}, HexCase{"FFFFFFFF", -1},
                                           HexCase{"1FFFFFFFF", -1}, HexCase{"国1", 1}));

struct ColourCase {
    std::string text;
    int r, g, b;
};

class Colours : public ::testing::TestWithParam<ColourCase> {};

// The digit pairs are taken from the left as blue, green and red, so "102030" has blue 0x10, green
// 0x20 and red 0x30. A missing pair counts as 255: "1020" has no red pair and gives red 255, and
// an empty text gives white.
TEST_P(Colours, AreWrittenBlueGreenRed) {
    EXPECT_EQ(getRGBr(GetParam().text), GetParam().r);
    EXPECT_EQ(getRGBg(GetParam().text), GetParam().g);
    EXPECT_EQ(getRGBb(GetParam().text), GetParam().b);
}

INSTANTIATE_TEST_SUITE_P(Cases, Colours,
                         ::testing::Values(ColourCase{"0000FF", 255, 0, 0},
                                           ColourCase{"FF", 255, 255, 255},
                                           ColourCase{"102030", 0x30, 0x20, 0x10},
                                           ColourCase{"1020", 255, 0x20, 0x10},
                                           ColourCase{"", 255, 255, 255}));

// The name ends at the first dot and the type is everything after it, so "a.b.gif" has the type
// "b.gif". A name without a dot gets the type "png".
TEST(StringCategory, ImageNameAndType) {
    EXPECT_EQ(getImageName("a.b.gif"), "a");
    EXPECT_EQ(getImageType("a.b.gif"), "b.gif");
    EXPECT_EQ(getImageName("face"), "face");
    EXPECT_EQ(getImageType("face"), "png");
}

struct ReplaceCase {
    std::string text, a, b, result;
};

class Replace : public ::testing::TestWithParam<ReplaceCase> {};

// The search goes on behind the inserted text. With "aaa", "a" and "aa" each letter is doubled
// once to six letters; searching the inserted text again would find new matches without end. An
// empty search text changes nothing, and the bytes of the Chinese characters around a match stay
// whole.
TEST_P(Replace, IgnoresLetterCase) {
    EXPECT_EQ(replaceAllString(GetParam().text, GetParam().a, GetParam().b), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Cases, Replace,
                         ::testing::Values(ReplaceCase{"xAbyab", "ab", "-", "x-y-"},
                                           ReplaceCase{"aaa", "a", "aa", "aaaaaa"},
                                           ReplaceCase{"abc", "", "x", "abc"},
                                           ReplaceCase{"国AB国", "ab", "门", "国门国"}));

struct CountCase {
    std::string text, p;
    size_t n;
};

class Count : public ::testing::TestWithParam<CountCase> {};

// The search resumes after the whole match, so "aaaa" holds "aa" twice and not three times. The
// third 国 of "国国国" is left over and the count is 1.
TEST_P(Count, NonOverlapping) {
    EXPECT_EQ(countContainString(GetParam().text, GetParam().p), GetParam().n);
}

INSTANTIATE_TEST_SUITE_P(Cases, Count,
                         ::testing::Values(CountCase{"aaaa", "aa", 2}, CountCase{"", "a", 0},
                                           CountCase{"abcabc", "c", 2}, CountCase{"abc", "x", 0},
                                           CountCase{"国国国", "国国", 1}));

// The counts of the list's entries are added up: "a" twice, "b" once and "-" twice make 5.
TEST(StringCategory, CountOverAList) {
    EXPECT_EQ(countContainStringList("a-b-a", {"a", "b", "-"}), 5u);
}

// An empty optional covers two cases: the marker is absent, or what follows it is no integer.
TEST(StringCategory, IntegerAfterString) {
    EXPECT_EQ(getSpecifyIntergerAfterString("level=12", "="), std::optional<std::string>("12"));
    EXPECT_EQ(getSpecifyIntergerAfterString("level=x", "="), std::nullopt);
    EXPECT_EQ(getSpecifyIntergerAfterString("level", "="), std::nullopt);
}

// A line break ends a value only when a new key follows. The break after "1" is therefore dropped,
// while the last one stays in "2\n". A line without "=" continues the value before it, and with no
// key before it, it is dropped. Only the first "=" splits, so "k=v=w" gives "v=w".
TEST(StringCategory, KeyValuesWithTrailingLineBreak) {
    auto kv = keyValues("a=1\nb=2\n");
    EXPECT_EQ(kv["a"], "1");
    EXPECT_EQ(kv["b"], "2\n");
    auto cont = keyValues("a=1\nnext\nb=2");
    EXPECT_EQ(cont["a"], "1\nnext");
    EXPECT_EQ(cont["b"], "2");
    EXPECT_TRUE(keyValues("orphan\n").empty());
    EXPECT_EQ(keyValues("k=v=w")["k"], "v=w");
}

// A part without "=", like "y", is skipped, which leaves two entries. Text without "?" is read as
// parameters from its start, and of two equal names the later value wins.
TEST(StringCategory, UrlParameters) {
    auto p = getURLParameters("http://h/p?x=1&y&z=3");
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(p["x"], "1");
    EXPECT_EQ(p["z"], "3");
    auto whole = getURLParameters("a=1&a=2");
    EXPECT_EQ(whole["a"], "2");
}

struct FlattenCase {
    std::string html, text;
};

class Flatten : public ::testing::TestWithParam<FlattenCase> {};

// The entities are removed and not translated: "x &GT; y" keeps the two blanks around the entity
// and gets no ">". Letter case does not matter. A "<" that belongs to no complete tag stays, as in
// "a < b" and "open <tag".
TEST_P(Flatten, RemovesTagsAndTwoEntities) {
    EXPECT_EQ(flattenHTML(GetParam().html), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Flatten,
    ::testing::Values(FlattenCase{"<b>bold</b>", "bold"}, FlattenCase{"a&nbsp;b", "ab"},
                      FlattenCase{"x &GT; y", "x  y"}, FlattenCase{"no tags", "no tags"},
                      FlattenCase{"<B>a</B><b>c", "ac"}, FlattenCase{"a < b <i>c</i>", "a < b c"},
                      FlattenCase{"open <tag", "open <tag"},
                      FlattenCase{"<font color=red>红</font>", "红"}));

struct CheckCase {
    std::string text;
    // The four expected answers, in the order in which the test body asks for them. noDigit is
    // what isExistChar returns, and true there does not strictly mean that the text has no digit:
    // "12\n3" gives true as well.
    bool letterAndNum, nickname, hanZi, noDigit;
};

class Checks : public ::testing::TestWithParam<CheckCase> {};

// The rows mark the limits. onlyLetterAndNum wants a letter first and takes 6 and 16 characters
// but not 5 or 17. onlyLetterAndNumAndHanZi takes 20 characters but not 21, counted as characters
// since 20 Chinese ones are 60 bytes of UTF-8. onlyHanZi accepts one Chinese character and refuses
// two. Empty text fails these three.
TEST_P(Checks, MatchTheWholeText) {
    EXPECT_EQ(onlyLetterAndNum(GetParam().text), GetParam().letterAndNum);
    EXPECT_EQ(onlyLetterAndNumAndHanZi(GetParam().text), GetParam().nickname);
    EXPECT_EQ(onlyHanZi(GetParam().text), GetParam().hanZi);
    EXPECT_EQ(isExistChar(GetParam().text), GetParam().noDigit);
}

INSTANTIATE_TEST_SUITE_P(Cases, Checks,
                         ::testing::Values(CheckCase{"abc123", true, true, false, false},
                                           CheckCase{"1abcde", false, true, false, false},
                                           CheckCase{"abcde", false, true, false, true},
                                           CheckCase{"abcdefghijklmnop", true, true, false, true},
                                           CheckCase{"abcdefghijklmnopq", false, true, false, true},
                                           CheckCase{"国", false, true, true, true},
                                           CheckCase{"国门", false, true, false, true},
                                           CheckCase{"", false, false, false, true},
                                           CheckCase{"a b", false, false, false, true},
                                           CheckCase{"12\n3", false, false, false, true},
                                           CheckCase{"一二三四五六七八九十一二三四五六七八九十",
                                                     false, true, false, true},
                                           CheckCase{"一二三四五六七八九十一二三四五六七八九十一",
                                                     false, false, false, true}));

TEST(StringCategory, Md5) {
    EXPECT_EQ(MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The hash covers the text up to the first zero byte. The length 7 is needed here, since a
    // string made from the bare literal would already end at that byte.
    EXPECT_EQ(MD5(std::string("abc\0def", 7)), MD5("abc"));
}

// 国 goes out as its two GB bytes B9 FA, not as UTF-8. The characters that give a URL its
// structure, "/", "?", "=" and "&", stay as they are, so a whole address can be passed. A "%" is
// escaped, so text that is already escaped would be escaped twice.
TEST(StringCategory, UrlEscapeOfGbBytes) {
    EXPECT_EQ(GB2312AndURLEncode("国 a/b?c=1&d"), "%B9%FA%20a/b?c=1&d");
    EXPECT_EQ(urlEscape("100%\r\n+"), "100%25%0D%0A+");
}

// The division by ten cuts towards zero: 25 gives 2 and -25 gives -2, not -3. Text that is no
// number counts as 0.
TEST(StringCategory, RmbToJiao) {
    EXPECT_EQ(exchangeRMBToJ("25"), "2");
    EXPECT_EQ(exchangeRMBToJ("-25"), "-2");
    EXPECT_EQ(exchangeRMBToJ("x"), "0");
}

// Reading stops at the first character that is no digit. Numbers too large for 32 bits end at the
// nearest limit instead of wrapping round.
TEST(StringCategory, IntegerValueClampsAndSkipsBlanks) {
    EXPECT_EQ(textIntValue("  42abc"), 42);
    EXPECT_EQ(textIntValue("99999999999"), INT32_MAX);
    EXPECT_EQ(textIntValue("-99999999999"), INT32_MIN);
    EXPECT_EQ(textLongLongValue("-9223372036854775808"), INT64_MIN);
}

// A match at index 0 and no match at all both give the whole text back, so the second row cannot
// tell these two cases apart.
TEST(StringCategory, HttpUrlFromAboveIndexZero) {
    EXPECT_EQ(getHttpUrl("see http://x"), "http://x");
    EXPECT_EQ(getHttpUrl("http://x"), "http://x");
    EXPECT_EQ(getHttpUrl("none"), "none");
}

// The signs are the reverse of a usual comparison: 1 means that the first text comes later. The
// emoji starts with the unit 0xD83D, which is below 0xFFFD, so in descending order it comes
// second. Comparing UTF-8 bytes would turn this round, as F0 is above EF.
TEST(StringCategory, CompareDescendingReversesTheOrder) {
    EXPECT_EQ(compareDescending("a", "b"), 1);
    EXPECT_EQ(compareDescending("b", "a"), -1);
    EXPECT_EQ(compareDescending("a", "a"), 0);
    // UTF-16 order: a character above the BMP sorts below U+FFFD.
    EXPECT_EQ(compareDescending("😀", "\uFFFD"), 1);
}

TEST(StringCategory, AgeFromBirthday) {
    // The second argument is the wall time in milliseconds. The May birthday has already passed in
    // December, so the age is the plain difference of the years, 2025 - 1990 = 35.
    platform::ManualClock clock(0, 1'765'000'000'000);  // December 2025
    EXPECT_EQ(calculationAgeFromBrithdayString("1990-05-01", clock), 35);
}

// An id may be a number or a text with digits: 5 is compared with "7" by value. An entry without
// an id sorts last. activityBefore must answer false for equal entries, because std::sort needs a
// strict ordering.
TEST(DictionaryCategory, LargerIdFirst) {
    nlohmann::json a = {{"id", 5}}, b = {{"id", "7"}}, c = {{"name", "x"}};
    EXPECT_EQ(sortActivityList(a, b), 1);
    EXPECT_EQ(sortActivityList(b, a), -1);
    EXPECT_EQ(sortActivityList(a, a), 0);
    std::vector<nlohmann::json> list = {a, c, b};
    std::sort(list.begin(), list.end(), activityBefore);
    EXPECT_EQ(list[0], b);
    EXPECT_EQ(list[2], c);
}

}  // namespace
