// JSON from outside behind the depth limit: the depth count itself, and every
// store of the foundation that reads a file of JSON, given 300,000 levels.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringsTable.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/ScratchDir.h"

using namespace platform;

namespace {

// Far beyond kMaxJsonDepth, so a reader that recursed once per level would risk running out of
// stack here rather than failing an expectation.
constexpr size_t kDeep = 300000;

// depth arrays, or objects {"a": ...}, around a number.
std::string nested(size_t depth, bool objects = false) {
    std::string s;
    // An object level costs six characters, five to open and one to close, and the last one is for
    // the number. Arrays need only two per level, so for them this reserves more than is used.
    s.reserve(depth * 6 + 1);
    for (size_t i = 0; i < depth; ++i) s += objects ? "{\"a\":" : "[";
    s += "1";
    for (size_t i = 0; i < depth; ++i) s += objects ? "}" : "]";
    return s;
}

TEST(JsonText, DepthIsCountedOutsideStrings) {
    EXPECT_EQ(jsonNestingDepth("1"), 0u);
    // The outer array is 1, the object inside it 2 and the array under "a" 3. The sibling [2]
    // closes before the object opens, so it adds nothing.
    EXPECT_EQ(jsonNestingDepth("[1,[2],{\"a\":[3]}]"), 3u);
    // The escaped quote must not end the second string: if it did, the two brackets after it would
    // count and give 3.
    EXPECT_EQ(jsonNestingDepth("[\"[[[{{\", \"\\\"[[\"]"), 1u);
    // Closers with nothing open must not push the count below zero, or the two openers after them
    // would be hidden.
    EXPECT_EQ(jsonNestingDepth("]]]][["), 2u);
    // Counting gives up one past the limit, so the answer means "too deep" and is not the real
    // depth of 300,000.
    EXPECT_EQ(jsonNestingDepth(nested(kDeep)), kMaxJsonDepth + 1);
    // With the last argument true, brackets inside line and block comments are skipped, which
    // leaves the outer array alone.
    EXPECT_EQ(jsonNestingDepth("[// [[[\n/* [[[ */ 1]", kMaxJsonDepth, true), 1u);
    // Without that argument the comment is plain text, and its three brackets are added to the
    // outer one.
    EXPECT_EQ(jsonNestingDepth("[// [[[\n1]"), 4u);
}

TEST(JsonText, TheLimitIsReadAndOneLevelMoreIsNot) {
    for (bool objects : {false, true}) {
        SCOPED_TRACE(objects ? "objects" : "arrays");
        // The limit is inclusive: kMaxJsonDepth levels still parse, and the next expectation
        // refuses one more.
        EXPECT_FALSE(parseJsonText(nested(kMaxJsonDepth, objects)).is_discarded());
        EXPECT_TRUE(parseJsonText(nested(kMaxJsonDepth + 1, objects)).is_discarded());
        EXPECT_TRUE(parseJsonText(nested(kDeep, objects)).is_discarded());
        EXPECT_TRUE(parseOrderedJsonText(nested(kDeep, objects)).is_discarded());
    }
    // Short but broken text gives the same discarded value as text that is too deep, so callers
    // have one failure to test for.
    EXPECT_TRUE(parseJsonText("[1,").is_discarded());
    EXPECT_EQ(parseJsonText(R"({"a":[1,2]})")["a"][1], 2);
}

// Each file of JSON the foundation reads, written 300,000 levels deep: the
// reader refuses it as damaged and the program goes on.
struct DeepFile {
    const char* name;
    // Builds the file's text in the shape this store expects, with the given number of levels
    // placed somewhere inside it.
    std::function<std::string(size_t)> text;
    // True when the store took nothing from the file. The credentials entry also holds a
    // well-formed "u", so taking the good part of a damaged file counts as a failure.
    std::function<bool(const std::string& path)> readsNothing;
};

const DeepFile kFiles[] = {
    {"Settings", [](size_t d) { return "{\"a\":" + nested(d) + "}"; },
     [](const std::string& path) {
         Settings s{nlohmann::json::object()};
         std::string error;
         return !s.loadFile(path, &error) && !error.empty();
     }},
    {"UserDefaults", [](size_t d) { return "{\"values\":{\"k\":" + nested(d) + "}}"; },
     [](const std::string& path) { return UserDefaults(path).keys().empty(); }},
    {"Credentials",
     [](size_t d) { return "{\"credentials\":{\"u\":\"s3cr3t-v\"},\"x\":" + nested(d) + "}"; },
     [](const std::string& path) { return !CredentialStore(path).get("u").has_value(); }},
    {"StringsTable", [](size_t d) { return "{\"ok\":\"x\",\"n\":" + nested(d, true) + "}"; },
     [](const std::string& path) { return !StringsTable().loadFile(path); }},
    {"KeyedArchive", [](size_t d) { return nested(d); },
     [](const std::string& path) { return !unarchiveFromFile(path).has_value(); }},
};

class DeepJsonFile : public ::testing::TestWithParam<DeepFile> {};

TEST_P(DeepJsonFile, IsRefusedAsDamaged) {
    rctest::ScratchDir dir;
    const std::string path = dir.file("deep.json");
    // Asserted because a file that was never written would also give the reader nothing, and the
    // test would pass without trying the depth.
    ASSERT_TRUE(writeFileAtomically(path, GetParam().text(kDeep), 0600));
    EXPECT_TRUE(GetParam().readsNothing(path));
}

// The name becomes part of the test's name, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Stores, DeepJsonFile, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
