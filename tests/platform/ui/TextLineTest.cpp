// A long line laid out in pieces: where its caret stops fall against the
// whole line measured at once, edits that give the same stops as a fresh
// layout, and pieces that never part a character from its marks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/foundation/TextCodec.h"
#include "platform/ui/TextLine.h"
#include "platform/ui/TextMetrics.h"

namespace {

// One font for every layout here, since stops of an edited line, a fresh line and the whole line
// can be compared only when all are measured alike.
const gfx::Font kFont = gfx::Font::systemFont(15);

// Each round adds 10 characters, but either 10 or 14 bytes, as each Chinese character takes three.
// Three rounds make 38 bytes, so sample(60) is 600 characters in 760 bytes, and byte offsets below
// are not character counts.
std::string sample(int tens) {
    std::string s;
    for (int i = 0; i < tens; ++i) s += i % 3 ? "聊天chat 12 " : "Hello, wo ";
    return s;
}

// Every character boundary of a text.
std::vector<size_t> boundaries(const std::string& s) {
    // Starts with 0, so an empty text still has one boundary; after that nextCodePoint moves pos
    // past one code point at a time, and the last entry is s.size(). A combining mark counts as a
    // code point of its own.
    std::vector<size_t> out{0};
    for (size_t pos = 0; pos < s.size();) {
        platform::nextCodePoint(s, &pos);
        out.push_back(pos);
    }
    return out;
}

TEST(TextLineTest, AShortLineIsMeasuredAsOne) {
    ui::TextLine line;
    const std::string text = "聊天 chat";
    line.set(text, kFont);
    const ui::CaretStops whole = ui::caretStops(text, kFont);
    EXPECT_EQ(line.pieceCount(), 1u);
    for (size_t b : boundaries(text)) EXPECT_DOUBLE_EQ(line.xAt(b), whole.xAt(b)) << b;
    EXPECT_DOUBLE_EQ(line.width(), whole.width());
}

// Pieces are measured apart and added up, so stops may differ from the whole line's by up to 1.0.
// The trip back through nearest() must still be exact; 37 and 211 are character boundaries in this
// sample, as nearest() could not return an offset inside a character.
TEST(TextLineTest, ALongLineStopsWhereTheWholeLineDoes) {
    ui::TextLine line;
    const std::string text = sample(40);  // 400 characters
    line.set(text, kFont);
    EXPECT_GT(line.pieceCount(), 5u);
    const ui::CaretStops whole = ui::caretStops(text, kFont);
    for (size_t b : boundaries(text)) EXPECT_NEAR(line.xAt(b), whole.xAt(b), 1.0) << b;
    EXPECT_NEAR(line.width(), whole.width(), 1.0);
    for (size_t b : {size_t(0), size_t(37), size_t(211), text.size()})
        EXPECT_EQ(line.nearest(line.xAt(b)), b);
}

struct Edit {
    const char* name;
    size_t at;      // byte offset in the sample, rounded down to a boundary
    size_t remove;  // bytes from there
    const char* insert;
};

class TextLineEditTest : public ::testing::TestWithParam<Edit> {};

TEST_P(TextLineEditTest, AnEditGivesTheStopsOfAFreshLayout) {
    const Edit e = GetParam();
    const std::string before = sample(60);
    std::string after = before;
    // An offset past the end, such as 100000, becomes an append at 760. Reading before[760] is
    // then allowed: it is the string's terminating null, which is no continuation byte. Offset 64
    // falls on the last byte of a Chinese character and steps back to 62.
    size_t at = std::min(e.at, before.size());
    while (at > 0 && (static_cast<unsigned char>(before[at]) & 0xC0) == 0x80) --at;
    // The end is rounded up where the start is rounded down, so a removal takes whole characters
    // and the text stays valid UTF-8.
    size_t end = std::min(before.size(), at + e.remove);
    while (end < before.size() && (static_cast<unsigned char>(before[end]) & 0xC0) == 0x80) ++end;
    after.replace(at, end - at, e.insert);

    ui::TextLine edited;
    edited.set(before, kFont);
    // The count keeps growing over the line's life, so the cost of the second set() is the
    // difference from this reading.
    const uint64_t first = edited.measuredChars();
    edited.set(after, kFont);
    ui::TextLine fresh;
    fresh.set(after, kFont);
    // Only the pieces near the edit were laid out again.
    EXPECT_LE(edited.measuredChars() - first,
              4 * ui::TextLine::kPieceChars + platform::utf16Length(e.insert));
    EXPECT_EQ(edited.text(), after);
    for (size_t b : boundaries(after)) EXPECT_NEAR(edited.xAt(b), fresh.xAt(b), 0.5) << b;
}

INSTANTIATE_TEST_SUITE_P(Edits, TextLineEditTest,
                         ::testing::Values(Edit{"TypedAtTheEnd", 100000, 0, "x"},
                                           Edit{"TypedAtTheStart", 0, 0, "y"},
                                           Edit{"TypedInTheMiddle", 300, 0, "中"},
                                           Edit{"DeletedInTheMiddle", 300, 1, ""},
                                           Edit{"ASpaceTypedInTheMiddle", 301, 0, " "},
                                           Edit{"AMarkTypedAtAPieceEdge", 64, 0, "\xCC\x81"},
                                           Edit{"ARunReplaced", 120, 90, "replaced text"},
                                           Edit{"EverythingButTheEndDeleted", 0, 700, ""}),
                         [](const ::testing::TestParamInfo<Edit>& info) {
                             return std::string(info.param.name);
                         });

// Each pair is 3 bytes, 600 in all, enough for several pieces. If a piece ended between a letter
// and its accent, the next one would begin with the accent instead of "e". The range up to 1e9
// takes in the whole line.
TEST(TextLineTest, APieceNeverEndsBeforeAMark) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "e\xCC\x81";  // e and a combining acute accent
    ui::TextLine line;
    line.set(text, kFont);
    EXPECT_GT(line.pieceCount(), 1u);
    line.forEachPiece(0, 1e9, [&](const ui::TextLine::Piece& p, std::string_view piece) {
        EXPECT_EQ(piece.substr(0, 1), "e") << p.start;
    });
}

// Both edges start at 0, so visiting nothing fails the last check. The pieces visited must cover
// 5000 to 5300 without going far beyond it.
TEST(TextLineTest, OnlyThePiecesInViewAreVisited) {
    ui::TextLine line;
    line.set(sample(1000), kFont);  // 10,000 characters
    size_t visited = 0;
    double from = 0, to = 0;
    line.forEachPiece(5000, 5300, [&](const ui::TextLine::Piece& p, std::string_view) {
        if (visited++ == 0) from = p.x;
        to = p.x + p.width();
    });
    EXPECT_LE(visited, 3u);
    EXPECT_LE(from, 5000);
    EXPECT_GE(to, 5300);
}

}  // namespace
