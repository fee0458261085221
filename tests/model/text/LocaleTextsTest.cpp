/*
 * Checks how texts follow the user's language: traditional for zh-Hant, simplified for zh-Hans,
 * otherwise unconverted. LocaleTexts gets the language from a callback and optional character
 * lists from its creator. Its plain methods convert with the full tables, while the EXT methods
 * use only those lists, so the two can differ. The lists are tested on their own at the end, both
 * hand-made and loaded from a folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "model/text/LocaleTexts.h"
#include "model/text/TextServices.h"
#include "platform/foundation/TextCodec.h"
#include "tests/model/text/Bytes.h"

using namespace model;
using namespace texttest;

namespace {

std::shared_ptr<const CharacterLists> handLists() {
    // The two texts are matched by position: the first character of one pairs with the first of
    // the other.
    return CharacterLists::fromTexts("国门说", "國門說");
}

struct LocaleCase {
    const char* language;
    std::string text;
    std::string plain;  // currentAppLocatiString
    std::string ext;    // currentAppLocatiStringEXT
};

class ByLanguage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(ByLanguage, FollowsTheUsersLanguage) {
    std::string lang = GetParam().language;
    LocaleTexts texts([lang] { return lang; }, handLists());
    EXPECT_EQ(texts.currentAppLocatiString(GetParam().text), GetParam().plain);
    EXPECT_EQ(texts.currentAppLocatiStringEXT(GetParam().text), GetParam().ext);
}

// 发 separates the two methods: the tables turn it into 發, while the EXT method finds it in neither
// list and leaves it.
INSTANTIATE_TEST_SUITE_P(
    Languages, ByLanguage,
    ::testing::Values(LocaleCase{"zh-Hant", "国门 abc", "國門 abc", "國門 abc"},
                      LocaleCase{"zh-Hant", "中说", "中說", "中說"},
                      LocaleCase{"zh-Hans", "國門說 x", "国门说 x", "国门说 x"},
                      LocaleCase{"en", "国門", "国門", "国門"}, LocaleCase{"", "國", "國", "國"},
                      // The hand lists know only three characters.
                      LocaleCase{"zh-Hant", "发", "發", "发"}));

TEST(LocaleTexts, WithoutListsTheListConversionsChangeNothing) {
    // Null lists are allowed. The EXT methods then hand the text back, and the plain one still
    // converts.
    LocaleTexts texts([] { return std::string("zh-Hant"); }, nullptr);
    EXPECT_EQ(texts.currentAppLocatiStringEXT("国门"), "国门");
    EXPECT_EQ(texts.currentAppLocatGBEXT("國門"), "國門");
    EXPECT_EQ(texts.currentAppLocatiString("国门"), "國門");
}

TEST(LocaleTexts, GbExtSimplifiesWhateverTheLanguage) {
    LocaleTexts texts([] { return std::string("en"); }, handLists());
    EXPECT_EQ(texts.currentAppLocatGBEXT("國門說"), "国门说");
}

TEST(LocaleTexts, ServerBytesInEachLanguage) {
    std::string wire = kGbGuo + kGbMen + "<b>" + kGbTradShuo + "</b>";
    std::string lang;
    // Captured by reference, so the assignments below change the language of the same object; it
    // is asked again on later calls.
    LocaleTexts texts([&lang] { return lang; }, handLists());
    lang = "zh-Hant";
    EXPECT_EQ(texts.currentAppLocatiStringFromBytes(wire), "國門<b>說</b>");
    // GB 18030 from the server is read as such, then simplified.
    lang = "zh-Hans";
    EXPECT_EQ(texts.currentAppLocatiStringFromBytes(wire), "国门<b>说</b>");
    lang = "en";
    // Here the characters stay as sent, but the tags are removed, unlike in the two Chinese cases.
    EXPECT_EQ(texts.currentAppLocatiStringFromBytes(wire), "国门說");
}

TEST(LocaleTexts, NullValueIsTheEmptyText) {
    LocaleTexts texts([] { return std::string("zh-Hant"); }, handLists());
    EXPECT_EQ(texts.currentAppLocatiStringOfValue(nlohmann::json()), "");
    EXPECT_EQ(texts.currentAppLocatiStringEXTOfValue(nlohmann::json()), "");
    EXPECT_EQ(texts.currentAppLocatiStringOfValue(nlohmann::json("国")), "國");
}

TEST(LocaleTexts, LocalizedImageName) {
    std::string lang = "zh-Hant";
    LocaleTexts texts([&lang] { return lang; }, nullptr);
    EXPECT_EQ(texts.loadLocalizedImageWithName("bg"), "bg-Hant");
    lang = "zh-Hans";
    EXPECT_EQ(texts.loadLocalizedImageWithName("bg"), "bg-Hans");
    // A language other than zh-Hant falls back to the -Hans picture.
    lang = "fr";
    EXPECT_EQ(texts.loadLocalizedImageWithName("bg"), "bg-Hans");
}

TEST(CharacterLists, UnequalListsAreRefused) {
    // Two characters against one cannot be paired by position, so no object is made.
    EXPECT_EQ(CharacterLists::fromTexts("国门", "國"), nullptr);
}

TEST(CharacterLists, BuiltListsAreParallelAndAgreeWithTheTables) {
    auto lists = CharacterLists::load(CharacterLists::builtDir());
    // Stops the test here, because the lines below dereference the pointer.
    ASSERT_NE(lists, nullptr);
    ASSERT_EQ(lists->stringGB().size(), lists->stringBIG5().size());
    EXPECT_GT(lists->stringGB().size(), 0u);
    EXPECT_EQ(lists->gbToBig5EXT("国门说"), "國門說");
    EXPECT_EQ(lists->big5ToGbEXT("國門說"), "国门说");
    EXPECT_EQ(lists->gbToBig5EXT(""), "");
}

TEST(CharacterLists, MissingFilesGiveNoLists) {
    EXPECT_EQ(CharacterLists::load("/nonexistent-folder"), nullptr);
}

}  // namespace
