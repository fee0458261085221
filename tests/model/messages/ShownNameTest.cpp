// A peer's name as a line shows it: one line, and set apart from the line
// around it when it could turn its direction.
#include <gtest/gtest.h>

#include <string>

#include "model/messages/ShownName.h"

namespace {

// UTF-8 bytes of U+2068, which opens an isolate, U+2069, which closes it, and U+202E, which forces
// right-to-left order. Being macros, they join with the literals beside them.
#define FSI "\xE2\x81\xA8"
#define PDI "\xE2\x81\xA9"
#define RLO "\xE2\x80\xAE"

struct NameCase {
    const char* name;
    std::string given;
    std::string shown;
};

class ShownNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ShownNameTest, OneLineAndIsolatedWhereItCouldTurn) {
    EXPECT_EQ(model::shownName(GetParam().given), GetParam().shown);
}

// A closing isolate inside the name would end the wrapping one early and let the override after it
// act on the rest of the line, so it is dropped while the override stays.
INSTANTIATE_TEST_SUITE_P(
    Names, ShownNameTest,
    ::testing::Values(NameCase{"PlainStaysAsItIs", "Alice", "Alice"},
                      NameCase{"ChineseStaysAsItIs", "小明", "小明"},
                      NameCase{"LineBreaksDropped", "Al\nice", "Alice"},
                      NameCase{"EveryKindOfBreak",
                               "a\r\nb\rc\xE2\x80\xA8"
                               "d\xC2\x85"
                               "e",
                               "abcde"},
                      NameCase{"AnOverrideIsKeptInside", RLO "Alice", FSI RLO "Alice" PDI},
                      NameCase{"RightToLeftLetters", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                               FSI "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D" PDI},
                      NameCase{"ItsOwnClosingIsolateDropped", "x" PDI RLO "y", FSI "x" RLO "y" PDI},
                      NameCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShownName, NilStaysNil) {
    // Nil and empty stay distinct: the "Empty" row gives back an empty text without isolates.
    EXPECT_EQ(model::shownName(model::OptionalText()), std::nullopt);
}

}  // namespace
