// Where a picture goes among a label's attributions: it takes the character
// it stands on out of the run that covers it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/room/richtext/TQTextStyleLabel.h"
#include "tests/app/room/richtext/RichTextFakes.h"

namespace split_test {

// The 't' and 'b' adds use this same colour and font, so listOf can tell by comparing whether a
// split-off rest kept them.
const gfx::Color kRed = gfx::Color::redColor();
const gfx::Font kBold = gfx::Font::boldSystemFont(15);

// "text 0+5", "box 3+5 #7", "image 2": the list in order.
std::vector<std::string> listOf(const TQTextStyleLabel& label) {
    std::vector<std::string> out;
    // A label without a list reads the same as one with an empty list; a test that must tell them
    // apart asks attributionList() itself.
    if (!label.attributionList()) return out;
    for (const auto& a : *label.attributionList()) {
        const std::string r =
            std::to_string(a->range.location) + "+" + std::to_string(a->range.length);
        // The casts below are unchecked: attributionType must match the object's real class, and
        // whatever is neither picture nor box is read as a text run.
        switch (a->attributionType) {
            case kTQAttributionImage:
                out.push_back("image " + std::to_string(a->range.location));
                break;
            case kTQAttributionBox:
                out.push_back("box " + r + " #" +
                              std::to_string(static_cast<TQAttributionBoxText&>(*a).tag));
                break;
            default: {
                auto& t = static_cast<TQAttributionText&>(*a);
                // A word is added only on equality, so a rest that lost its font or colour fails
                // its case by a missing word.
                out.push_back("text " + r + (t.textColor == kRed ? " red" : "") +
                              (t.font == kBold ? " bold" : ""));
            }
        }
    }
    return out;
}

struct SplitCase {
    // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char* name;
    // Adds in order: 't' a red bold run (a, b), 'b' a box (a, b) tag 7,
    // 'p' a picture at a.
    std::vector<std::tuple<char, uint32_t, uint32_t>> adds;
    std::vector<std::string> expected;
};

std::ostream& operator<<(std::ostream& o, const SplitCase& c) {
    return o << c.name;
}

class AttributionSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(AttributionSplit, PictureTakesItsCharacterOutOfTheRun) {
    auto label = TQTextStyleLabel::initWithText("0123456789");
    label->startAddAttribution();
    // The second number is a length, not an end: (2, 5) covers 2 to 6. For 'p' it is unused.
    for (auto [kind, a, b] : GetParam().adds) {
        if (kind == 't') label->setAttributionText(kBold, kRed, {a, b});
        if (kind == 'b')
            label->setAttributionBoxText({a, b}, kBold, kRed, gfx::Color::clear(),
                                         gfx::Color::grayColor(), 7);
        if (kind == 'p') label->setAttributionImage("Icon_peer2.png", "png", {}, {}, a, {20, 20});
    }
    EXPECT_EQ(listOf(*label), GetParam().expected);
}

// A run 2+5 covers 2 to 6. A picture at 4 leaves 2+2, itself, and 5+2; at 2 or 6 one side would be
// empty and is left out. Cut from a box, the part behind becomes a text run with the box's font
// and colour but without its tag. A picture goes before a run that starts after it, even when
// added last, while runs stay in the order added.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributionSplit,
    ::testing::Values(
        SplitCase{"PictureAloneIsAppended", {{'p', 4, 0}}, {"image 4"}},
        SplitCase{"AtTheStartOfARunTheRunStartsOneLater",
                  {{'t', 2, 5}, {'p', 2, 0}},
                  {"image 2", "text 3+4 red bold"}},
        SplitCase{"AtTheEndOfARunTheRunLosesItsLastAndNoEmptyRestFollows",
                  {{'t', 2, 5}, {'p', 6, 0}},
                  {"text 2+4 red bold", "image 6"}},
        SplitCase{"InsideARunTheRestKeepsFontAndColour",
                  {{'t', 2, 5}, {'p', 4, 0}},
                  {"text 2+2 red bold", "image 4", "text 5+2 red bold"}},
        SplitCase{"InsideABoxTheRestIsNoBox",
                  {{'b', 2, 5}, {'p', 4, 0}},
                  {"box 2+2 #7", "image 4", "text 5+2 red bold"}},
        SplitCase{"AOneCharacterRunOnThePictureGoes", {{'t', 3, 1}, {'p', 3, 0}}, {"image 3"}},
        SplitCase{"BadgesThenNameInTheirOrder",
                  {{'b', 2, 4}, {'p', 0, 0}, {'p', 1, 0}},
                  {"image 0", "image 1", "box 2+4 #7"}},
        SplitCase{"BeforeALaterRun", {{'t', 5, 2}, {'p', 1, 0}}, {"image 1", "text 5+2 red bold"}},
        SplitCase{"AfterTheLastRun", {{'t', 0, 2}, {'p', 8, 0}}, {"text 0+2 red bold", "image 8"}},
        SplitCase{"BetweenRuns",
                  {{'t', 0, 2}, {'t', 6, 2}, {'p', 4, 0}},
                  {"text 0+2 red bold", "image 4", "text 6+2 red bold"}},
        SplitCase{"AnEmptyRunCoversNothing",
                  {{'t', 3, 0}, {'p', 3, 0}},
                  {"text 3+0 red bold", "image 3"}},
        SplitCase{"RunsAreAppendedInTheOrderAdded",
                  {{'t', 6, 2}, {'t', 0, 2}},
                  {"text 6+2 red bold", "text 0+2 red bold"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The list goes through three states: null before the first add, filled, then empty but not null
// after the restart.
TEST(AttributionList, StartAddAttributionEmptiesListAndChain) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    auto label = TQTextStyleLabel::initWithText("abc");
    label->setEnvironment(env);
    label->setFrame({0, 0, 300, 40});
    EXPECT_FALSE(label->attributionList());
    label->setAttributionText({}, kRed, {0, 2});
    label->endAddAttribution();
    // Stops here if endAddAttribution() built no chain, since the check that the restart drops it
    // would then prove nothing.
    ASSERT_TRUE(label->rootStyle());
    label->startAddAttribution();
    EXPECT_FALSE(label->rootStyle());
    ASSERT_TRUE(label->attributionList());
    EXPECT_TRUE(label->attributionList()->empty());
    EXPECT_EQ(label->text, "abc");
}

}  // namespace split_test
