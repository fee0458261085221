// The editing model: edits at the caret and over selections, the ranges the
// should-change rule sees (UTF-16 units, surrogate pairs counting two), the
// rule's veto, caret moves on character boundaries and the marked text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/TextEditing.h"

namespace {

using ui::TextEditing;
using ui::TextRange;

struct Asked {
    TextRange range;
    std::string replacement;
};

struct EditCase {
    const char* name;
    std::string start;
    TextRange selection;  // before the edit, UTF-16 units
    enum Op { Insert, Backward, Forward } op;
    std::string typed;
    std::string result;
    TextRange asked;  // what the rule was asked to replace
    TextRange selectionAfter;
};

class Edits : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edits, ChangeTheTextAndAskTheRuleWithUtf16Ranges) {
    const EditCase& c = GetParam();
    TextEditing e;
    e.setText(c.start);
    e.setSelectedRange(c.selection);
    std::vector<Asked> asked;
    auto rule = [&](TextRange r, const std::string& s) {
        asked.push_back({r, s});
        return true;
    };
    bool changed = false;
    if (c.op == EditCase::Insert) changed = e.insert(c.typed, rule);
    if (c.op == EditCase::Backward) changed = e.deleteBackward(rule);
    if (c.op == EditCase::Forward) changed = e.deleteForward(rule);
    EXPECT_TRUE(changed);
    EXPECT_EQ(e.text(), c.result);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].range, c.asked);
    EXPECT_EQ(asked[0].replacement, c.op == EditCase::Insert ? c.typed : "");
    EXPECT_EQ(e.selectedRange(), c.selectionAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Edits,
    ::testing::Values(
        EditCase{"typeAtTheEnd", "ab", {2, 0}, EditCase::Insert, "c", "abc", {2, 0}, {3, 0}},
        EditCase{"typeInTheMiddle", "ad", {1, 0}, EditCase::Insert, "bc", "abcd", {1, 0}, {3, 0}},
        EditCase{
            "typeOverASelection", "abcd", {1, 2}, EditCase::Insert, "X", "aXd", {1, 2}, {2, 0}},
        EditCase{"chineseCountsOneUnitEach",
                 "房间",
                 {2, 0},
                 EditCase::Insert,
                 "聊天",
                 "房间聊天",
                 {2, 0},
                 {4, 0}},
        // U+1F600 is two UTF-16 units and four bytes.
        EditCase{"emojiIsTwoUnits",
                 "a\xF0\x9F\x98\x80",
                 {3, 0},
                 EditCase::Insert,
                 "b",
                 "a\xF0\x9F\x98\x80"
                 "b",
                 {3, 0},
                 {4, 0}},
        EditCase{"backspaceTakesOneCharacter",
                 "a房",
                 {2, 0},
                 EditCase::Backward,
                 "",
                 "a",
                 {1, 1},
                 {1, 0}},
        EditCase{"backspaceTakesAWholeEmoji",
                 "a\xF0\x9F\x98\x80",
                 {3, 0},
                 EditCase::Backward,
                 "",
                 "a",
                 {1, 2},
                 {1, 0}},
        EditCase{"backspaceTakesTheSelection",
                 "abcd",
                 {1, 2},
                 EditCase::Backward,
                 "",
                 "ad",
                 {1, 2},
                 {1, 0}},
        EditCase{"deleteTakesTheNextCharacter",
                 "房间",
                 {0, 0},
                 EditCase::Forward,
                 "",
                 "间",
                 {0, 1},
                 {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextEditing, AVetoedChangeLeavesTextAndCaret) {
    TextEditing e;
    e.setText("limit");
    auto refuse = [](TextRange, const std::string&) { return false; };
    EXPECT_FALSE(e.insert("x", refuse));
    EXPECT_FALSE(e.deleteBackward(refuse));
    EXPECT_EQ(e.text(), "limit");
    EXPECT_EQ(e.caret(), 5u);
    // At the start nothing is deleted and the rule is not asked.
    e.moveTo(0, false);
    int asked = 0;
    EXPECT_FALSE(e.deleteBackward([&](TextRange, const std::string&) { return ++asked, true; }));
    EXPECT_EQ(asked, 0);
}

TEST(TextEditing, MovesStayOnCharacterBoundariesAndExtendSelections) {
    TextEditing e;
    e.setText("a房b");  // bytes: a(1) 房(3) b(1)
    e.moveLeft(false);
    EXPECT_EQ(e.caret(), 4u);
    e.moveLeft(true);
    EXPECT_EQ(e.selectedText(), "房");
    e.moveLeft(true);
    EXPECT_EQ(e.selectedText(), "a房");
    // Without Shift a move collapses the selection to its edge.
    e.moveRight(false);
    EXPECT_EQ(e.caret(), 4u);
    EXPECT_FALSE(e.hasSelection());
    e.moveTo(2, false);  // inside 房: back to its start
    EXPECT_EQ(e.caret(), 1u);
    e.selectAll();
    EXPECT_EQ(e.selectedRange(), (TextRange{0, 3}));
}

TEST(TextEditing, MarkedTextShowsAtTheCaretUntilCommitted) {
    TextEditing e;
    e.setText("说");
    e.setMarkedText("ni'hao", 3);
    EXPECT_EQ(e.text(), "说");  // not in the text yet
    EXPECT_EQ(e.displayText(), "说ni'hao");
    EXPECT_EQ(e.displayCaret(), 3u + 3u);
    EXPECT_TRUE(e.insert("你好", nullptr));  // the commit
    EXPECT_FALSE(e.hasMarkedText());
    EXPECT_EQ(e.text(), "说你好");
    EXPECT_EQ(e.displayText(), "说你好");
}

}  // namespace
