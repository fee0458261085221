// The line rules of the pieces, checked to the point with fixed widths: a
// 14-point wide character is 14 wide, ASCII 7, a line 17 high and the
// font's ttLineHeight 18.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/room/richtext/TQImageStyle.h"
#include "app/room/richtext/TQStringCategory.h"
#include "app/room/richtext/TQTextStyle.h"
#include "platform/foundation/TextCodec.h"
#include "platform/gfx/RecordingContext.h"
#include "tests/app/room/richtext/RichTextFakes.h"

using gfx::Point;
using gfx::Rect;

namespace layout_test {

const gfx::Font k14 = gfx::Font::systemFont(14);
constexpr double kH = 18;  // ttLineHeight of k14

std::string wide(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "我";
    return s;
}

std::shared_ptr<TQTextStyle> textPiece(const std::string& t) {
    return std::make_shared<TQTextStyle>(t, k14, gfx::Color::blackColor());
}

std::shared_ptr<TQImageStyle> picturePiece(gfx::Size size, const std::string& path = "pic.png") {
    TQAttributionImage a(path, "png", 0, size);
    return std::make_shared<TQImageStyle>(a);
}

// Links the pieces in order and lays them out in width W.
void layOut(rttest::FakeEnvironment& env, double W, const std::vector<TQStylePtr>& chain) {
    for (size_t i = 1; i < chain.size(); ++i) chain[i - 1]->setNextStyle(chain[i]);
    for (auto& p : chain) p->setFrameValue({0, 0, W, 100}, env);
}

// A piece that ended at (x, 0) on line 1, 18 high: what a piece that starts
// at x sees before it.
std::shared_ptr<TQBaseStyle> endingAt(double x) {
    auto p = std::make_shared<TQBaseStyle>();
    p->endPoint = {x, 0};
    p->lastLineHeight = kH;
    p->lastLineWidht = x;
    p->lineTag = 1;
    return p;
}

struct TextCase {
    const char* name;
    double startX;  // where the piece starts on line 1 (0: first piece)
    double width;
    std::string text;
    std::string expected;  // describe() of the text piece
};

std::ostream& operator<<(std::ostream& o, const TextCase& c) {
    return o << c.name;
}

class TextLayout : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextLayout, Segments) {
    rttest::FakeEnvironment env;
    const TextCase& c = GetParam();
    auto piece = textPiece(c.text);
    if (c.startX > 0) {
        auto before = endingAt(c.startX);
        before->setNextStyle(piece);
        piece->setFrameValue({0, 0, c.width, 100}, env);
    } else {
        layOut(env, c.width, {piece});
    }
    EXPECT_EQ(piece->describe(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLayout,
    ::testing::Values(
        TextCase{"OneLineFits", 0, 310, wide(2),
                 "text first=\"我我\"(0,0,28,17)#1 line=1 h=18 w=28 end=(28,0)"},
        // 10 points are left of 310: not even "我" fits, so the piece starts
        // on the next line and keeps line number 1; the line width is its own.
        TextCase{"AtX300OfWidth310StartsTheNextLine", 300, 310, wide(2),
                 "text first=\"我我\"(0,18,28,17)#1 line=1 h=18 w=28 end=(28,18)"},
        TextCase{"AtX290OfWidth310StaysAndWraps", 290, 310, wide(2),
                 "text first=\"我\"(290,0,14,17)#1 end=\"我\"(0,18,14,17)#1 line=2 h=18 "
                 "w=310 end=(14,18)"},
        TextCase{"TwoLinesHaveNoMiddle", 0, 100, wide(10),
                 "text first=\"我我我我我我我\"(0,0,98,17)#1 end=\"我我我\"(0,18,42,17)#1 "
                 "line=2 h=18 w=100 end=(42,18)"},
        // First line, one whole line in the middle (y 18), the last line
        // under it (18 + 17).
        TextCase{
            "ThreeLines", 0, 100, wide(20),
            "text first=\"我我我我我我我\"(0,0,98,17)#1 middle=\"我我我我我我我\"(0,18,98,17)#2 "
            "end=\"我我我我我我\"(0,35,84,17)#3 line=3 h=18 w=100 end=(84,35)"},
        TextCase{"FourLinesPutTwoInTheMiddle", 0, 100, wide(25),
                 "text first=\"我我我我我我我\"(0,0,98,17)#1 middle=\"" + wide(14) +
                     "\"(0,18,98,34)#2 end=\"我我我我\"(0,52,56,17)#3 line=3 h=18 w=100 "
                     "end=(56,52)"},
        TextCase{"AsciiIsHalfWide", 0, 100, "abcdefghijklmnopq",
                 "text first=\"abcdefghijklmn\"(0,0,98,17)#1 end=\"opq\"(0,18,21,17)#1 "
                 "line=2 h=18 w=100 end=(21,18)"},
        // A character outside the basic plane is one step of the cut: the
        // first line takes it whole.
        TextCase{"AnEmojiIsNeverCut", 0, 100, wide(6) + "😀😀",
                 "text first=\"我我我我我我😀\"(0,0,98,17)#1 end=\"😀\"(0,18,14,17)#1 line=2 "
                 "h=18 w=100 end=(14,18)"},
        TextCase{"EmptyTextTakesNoRoom", 0, 100, "", "text line=1 h=18 w=0 end=(0,0)"}),
    [](const auto& info) { return std::string(info.param.name); });

// However a line falls, the segments put together give the text back, each
// a whole number of code points (no half of a surrogate pair).
TEST(TextLayout, SegmentsAreWholeCodePointsAndGiveTheTextBack) {
    rttest::FakeEnvironment env;
    const std::vector<std::string> texts = {"a😀b𠀀c我d", "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀",
                                            "我" + std::string("𠀋") + "xyz😀😀😀😀😀😀😀😀😀😀"};
    for (const std::string& t : texts) {
        for (double w = 20; w <= 120; w += 7) {
            auto piece = textPiece(t);
            layOut(env, w, {piece});
            std::string joined;
            for (auto* s : {&piece->firstText, &piece->middleText, &piece->endText}) {
                if (!*s) continue;
                EXPECT_EQ(platform::fromUtf16(platform::toUtf16((*s)->text)), (*s)->text)
                    << t << " at " << w;
                joined += (*s)->text;
            }
            EXPECT_EQ(joined, t) << " at " << w;
        }
    }
}

// Bisection finds the cut trying one code point after the other finds.
TEST(TextLayout, BisectionCutsWhereTheLinearWalkCuts) {
    rttest::FakeEnvironment env;
    const std::string t = "Hello 我们 world, 这是一行比较长的聊天 text 😀 with 𠀀 rare ones.";
    for (double w = 30; w <= 330; w += 11) {
        auto a = textPiece(t), b = textPiece(t);
        TQTextStyle::setPrefixSearch(TQTextStyle::PrefixSearch::Linear);
        layOut(env, w, {a});
        TQTextStyle::setPrefixSearch(TQTextStyle::PrefixSearch::Bisection);
        layOut(env, w, {b});
        EXPECT_EQ(a->describe(), b->describe()) << w;
    }
}

TEST(PictureLayout, ATallerPictureRaisesTheLineOfTheTextBeforeIt) {
    rttest::FakeEnvironment env;
    auto text = textPiece(wide(2));
    auto picture = picturePiece({20, 20});
    layOut(env, 310, {text, picture});
    EXPECT_EQ(text->lastLineHeight, 20);
    EXPECT_EQ(picture->lastLineHeight, 20);
    EXPECT_EQ(picture->frame(), Rect(28, 0, 20, 20));
    EXPECT_EQ(picture->endPoint, Point(48, 0));
    EXPECT_EQ(picture->lastLineWidht, 48);
    EXPECT_EQ(picture->lineTag, 1);
}

TEST(PictureLayout, ALowerPictureIsCentredInItsLine) {
    rttest::FakeEnvironment env;
    env.bundle["pic.png"] = {12, 12};
    env.bundle["big.png"] = {20, 20};
    auto big = picturePiece({20, 20}, "big.png");
    auto small = picturePiece({12, 12});
    layOut(env, 310, {big, small});
    EXPECT_EQ(small->lastLineHeight, 20);
    gfx::RecordingContext ctx;
    small->drawInRect(ctx, {}, env);
    ASSERT_EQ(ctx.callsNamed("drawImage").size(), 1u);
    // 12 in 20: 4 below the line's top.
    EXPECT_EQ(ctx.callsNamed("drawImage")[0].args, (std::vector<double>{20, 4, 12, 12}));
}

TEST(PictureLayout, AWidePictureMovesToANewLineUnlessItStartsOne) {
    rttest::FakeEnvironment env;
    auto text = textPiece(wide(1));
    auto moved = picturePiece({300, 20});
    layOut(env, 310, {text, moved});
    EXPECT_EQ(moved->frame(), Rect(0, kH, 300, 20));
    EXPECT_EQ(moved->lineTag, 2);
    EXPECT_EQ(moved->lastLineHeight, 20);
    EXPECT_EQ(moved->lastLineWidht, 310);
    EXPECT_EQ(text->lastLineHeight, kH);  // the line it left keeps its height

    auto first = picturePiece({400, 20});
    layOut(env, 310, {first});
    EXPECT_EQ(first->frame(), Rect(0, 0, 400, 20));
    EXPECT_EQ(first->lineTag, 1);
    EXPECT_EQ(first->endPoint, Point(400, 0));
}

TEST(PictureLayout, WidthZeroTakesTheBundlePicturesSizeOrNothing) {
    rttest::FakeEnvironment env;
    env.bundle["Icon_vip3.png"] = {32, 16};
    auto own = picturePiece({0, 20}, "Icon_vip3.png");
    layOut(env, 310, {own});
    EXPECT_EQ(own->size, gfx::Size(32, 16));
    auto missing = picturePiece({0, 20}, "Icon_missing.png");
    layOut(env, 310, {missing});
    EXPECT_EQ(missing->size, gfx::Size(0, 0));
    EXPECT_EQ(missing->frame(), Rect(0, 0, 0, 0));
}

TEST(PictureLayout, ATextPieceAfterATallPictureSharesItsLine) {
    rttest::FakeEnvironment env;
    auto picture = picturePiece({20, 30});
    auto text = textPiece(wide(30));
    layOut(env, 310, {picture, text});
    // h (18) is not above 30: the text keeps the picture's line height for
    // its first line, and its next line starts 30 lower.
    ASSERT_TRUE(text->endText);
    EXPECT_EQ(text->firstText->rect, Rect(20, 0, 280, 17));
    EXPECT_EQ(text->endText->rect.y(), 30);
    EXPECT_EQ(text->lastLineHeight, kH);
}

TEST(BoxDrawing, ThreeLineBoxFillsThreeRectanglesAndUnderlinesEveryLine) {
    rttest::FakeEnvironment env;
    auto box =
        std::make_shared<TQBoxTextStyle>(wide(25), k14, gfx::Color::whiteColor(),
                                         gfx::Color::blueColor(), gfx::Color::grayColor(), 9);
    layOut(env, 100, {box});
    gfx::RecordingContext ctx;
    box->drawInRect(ctx, {}, env);
    const auto fills = ctx.callsNamed("fillRect");
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[1].args, (std::vector<double>{0, 18, 98, 34}));
    std::vector<double> lineYs;
    for (const auto& m : ctx.callsNamed("moveTo")) lineYs.push_back(m.args[1]);
    // Under the first line, under each of the middle block's two lines
    // (pitch 17), under the last line.
    EXPECT_EQ(lineYs, (std::vector<double>{17, 35, 52, 69}));
    for (const auto& c : ctx.calls()) {
        if (c.op == "setFillColor") {
            EXPECT_NE(c.text, gfx::Color::grayColor().hex());
        }
    }
    box->shouldHighLight = true;
    gfx::RecordingContext pressed;
    box->drawInRect(pressed, {}, env);
    EXPECT_EQ(pressed.callsNamed("setFillColor").front().text, gfx::Color::grayColor().hex());
    const auto texts = pressed.callsNamed("drawText");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2].text, "我我我我");
}

TEST(BoxHit, OnlyItsSegmentsAnswer) {
    rttest::FakeEnvironment env;
    auto box = std::make_shared<TQBoxTextStyle>(wide(10), k14, gfx::Color::whiteColor(),
                                                gfx::Color::clear(), gfx::Color::grayColor(), 9);
    layOut(env, 100, {box});
    EXPECT_TRUE(box->isTouch({5, 5}));
    EXPECT_TRUE(box->isTouch({41, 20}));  // end segment (0, 18, 42, 17)
    EXPECT_FALSE(box->isTouch({50, 20}));
    EXPECT_FALSE(box->isTouch({99, 5}));  // beyond the first segment's 98
    EXPECT_FALSE(textPiece(wide(2))->isTouch({1, 1}));
}

struct NameCase {
    const char* file;
    const char* name;
    const char* type;
    const char* replaced;
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, SplitAtTheFirstDot) {
    EXPECT_EQ(richtext::getImageName(GetParam().file), GetParam().name);
    EXPECT_EQ(richtext::getImageType(GetParam().file), GetParam().type);
    EXPECT_EQ(richtext::replaceImageType(GetParam().file, "png"), GetParam().replaced);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNames,
                         ::testing::Values(NameCase{"face.gif", "face", "gif", "face.png"},
                                           NameCase{"a.b.gif", "a", "b.gif", "a.png"},
                                           NameCase{"plain", "", "", ".png"},
                                           NameCase{".gif", "", "gif", ".png"}));

TEST(Fonts, TheSystemFontIsKnownByNameAndOthersAreNot) {
    EXPECT_EQ(richtext::fontWithName(richtext::fontName(gfx::Font::systemFont(12)), 14),
              gfx::Font::systemFont(14));
    EXPECT_EQ(richtext::fontWithName(richtext::fontName(gfx::Font::boldSystemFont(12)), 9),
              gfx::Font::boldSystemFont(9));
    EXPECT_EQ(richtext::fontWithName("Helvetica", 14), gfx::Font::named("Helvetica", 14));
    EXPECT_FALSE(richtext::fontWithName("NoSuchFontAnywhere", 14));
    EXPECT_FALSE(richtext::fontWithName("", 14));
}

}  // namespace layout_test
