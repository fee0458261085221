// The pieces measured by the text engine itself (the pinned font): cuts
// stay whole code points, bisection cuts where the walk one code point at a
// time cuts, and the memo gives what measuring again gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/room/richtext/TQTextStyle.h"
#include "app/room/richtext/TQTextStyleLabel.h"
#include "platform/foundation/TextCodec.h"
#include "platform/gfx/TextEngine.h"
#include "tests/app/room/richtext/RichTextFakes.h"

namespace pango_test {

const gfx::Font k15 = gfx::Font::systemFont(15);

class PangoEnvironment : public rttest::FakeEnvironment {
  public:
    TQPangoMeasurer pango;
    PangoEnvironment() { measuring = &pango; }
};

const char* const kLines[] = {
    "大家好，欢迎来到直播间！今天我们聊聊音乐和电影，有什么想听的歌可以发在公屏上哦～",
    "Hello everyone, welcome to the room. Tonight: music, films and a few songs you ask for.",
    "混排 mixed 文本 with emoji 😀😂👍 and rare 𠀀𠀁𠀂 characters, 再加一些标点：“引号”、（括号）。",
    "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀",
    "averyveryverylongwordwithoutanyspacethatmustbecutsomewhereinthemiddleofitallright",
};

std::shared_ptr<TQTextStyle> layOut(TQTextStyleEnvironment& env, const std::string& text,
                                    double width, double startX) {
    auto before = std::make_shared<TQBaseStyle>();
    before->endPoint = {startX, 0};
    before->lastLineWidht = startX;
    before->lineTag = 1;
    auto piece = std::make_shared<TQTextStyle>(text, k15, gfx::Color::blackColor());
    before->setNextStyle(piece);
    piece->setFrameValue({0, 0, width, 100}, env);
    piece->takeNextStyle();
    before->takeNextStyle();
    return piece;
}

TEST(PangoLayout, TtLineHeightIsTheEnginesLineHeightPlusOne) {
    TQPangoMeasurer m;
    EXPECT_EQ(m.ttLineHeight(k15), gfx::TextEngine::shared().lineHeight(k15) + 1);
    EXPECT_EQ(m.measure("聊天", k15, 300),
              gfx::TextEngine::shared().measure("聊天", k15, 300, 0, gfx::LineBreakMode::Clip));
    EXPECT_EQ(m.measure("", k15, 300), gfx::Size(0, 0));
}

// A badge slot without a badge keeps its placeholder, which shows nothing.
TEST(PangoLayout, APlaceholderTakesNoRoom) {
    TQPangoMeasurer m;
    // (A glyph's shaping context may move it by a fraction; a box would be
    // some ten points wide.)
    const gfx::Size with = m.measure("\x02\x02\x02Bob 说：", k15, 300);
    const gfx::Size without = m.measure("Bob 说：", k15, 300);
    EXPECT_NEAR(with.width, without.width, 1.5);
    EXPECT_EQ(with.height, without.height);
}

// Fallback fonts (colour emoji, Extension B) must not make one line read as
// two: the layout tells a wrap by the measured height.
TEST(PangoLayout, EmojiAndRareCharactersFitOnOneLine) {
    PangoEnvironment env;
    for (const char* t : {"Emoji 😀👍🎉 and rare 𠀀𠀁𠀂", "😀", "𠀀", "我😀𠀀a"}) {
        auto piece = layOut(env, t, 715, 0);
        EXPECT_FALSE(piece->endText) << t << ": " << piece->describe();
        EXPECT_EQ(piece->firstText->text, t);
        EXPECT_EQ(piece->lineTag, 1);
    }
}

TEST(PangoLayout, CutsAreWholeCodePointsAndGiveTheTextBack) {
    PangoEnvironment env;
    for (const char* line : kLines) {
        for (double w : {120.0, 233.0, 310.0, 715.0}) {
            for (double x : {0.0, 57.0}) {
                auto piece = layOut(env, line, w, x);
                std::string joined;
                for (auto* s : {&piece->firstText, &piece->middleText, &piece->endText}) {
                    if (!*s) continue;
                    EXPECT_EQ(platform::fromUtf16(platform::toUtf16((*s)->text)), (*s)->text);
                    joined += (*s)->text;
                    EXPECT_LE((*s)->rect.width(), w);
                }
                EXPECT_EQ(joined, line) << w << " " << x;
                EXPECT_TRUE(piece->firstText || piece->endText);
            }
        }
    }
}

TEST(PangoLayout, BisectionCutsWhereTheWalkCuts) {
    PangoEnvironment env;
    env.pango.setMemoEnabled(false);
    for (const char* line : kLines) {
        for (double w : {120.0, 310.0, 715.0}) {
            TQTextStyle::setPrefixSearch(TQTextStyle::PrefixSearch::Linear);
            const std::string walked = layOut(env, line, w, 40)->describe();
            TQTextStyle::setPrefixSearch(TQTextStyle::PrefixSearch::Bisection);
            EXPECT_EQ(layOut(env, line, w, 40)->describe(), walked) << line << " at " << w;
        }
    }
}

TEST(PangoLayout, TheMemoAnswersWhatMeasuringAgainAnswers) {
    PangoEnvironment memo, plain;
    plain.pango.setMemoEnabled(false);
    for (const char* line : kLines) {
        const std::string first = layOut(memo, line, 310, 20)->describe();
        EXPECT_EQ(layOut(memo, line, 310, 20)->describe(), first);
        EXPECT_EQ(layOut(plain, line, 310, 20)->describe(), first);
    }
    EXPECT_GT(memo.pango.memoHits(), 0u);
}

TEST(PangoLayout, ALabelLineOfTheRoomLaysOutAndDraws) {
    auto env = std::make_shared<PangoEnvironment>();
    env->bundle["Icon_peer2.png"] = {20, 20};
    auto label = TQTextStyleLabel::initWithText("\x02Alice 说：" + std::string(kLines[2]));
    label->setEnvironment(env);
    label->setFrame({0, 0, 300, 20});
    label->font = k15;
    label->setAttributionImage("Icon_peer2.png", "png", {}, {}, 0, {20, 20});
    label->setAttributionBoxText({1, 5}, k15, gfx::Color::whiteColor(), gfx::Color::clear(),
                                 gfx::Color::grayColor(), 1);
    label->endAddAttribution();
    const double line = env->pango.ttLineHeight(k15);
    EXPECT_GT(label->contentHeight(), 20 + line);  // at least two lines
    EXPECT_EQ(label->contentWdith(), 300);
    auto picture = label->snapshot();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), 300);
}

// A peer's text may hold line breaks: each of its lines is laid out, the
// last one too, one line apart.
TEST(PangoLayout, EveryLineOfATextWithLineBreaksIsLaidOut) {
    PangoEnvironment env;
    for (const char* text : {"one\ntwo\nthree\nfour", "一\n二\n三\n四", "one\n\nthree\nfour"}) {
        auto piece = layOut(env, text, 715, 0);
        std::string back;
        double bottom = 0;
        for (const auto* s : {&piece->firstText, &piece->middleText, &piece->endText}) {
            if (!*s) continue;
            back += (*s)->text;
            bottom = std::max(bottom, (*s)->rect.maxY());
        }
        EXPECT_EQ(back, text);
        // The first line steps down by the font's ttLineHeight, the others by
        // a line each: the fourth line starts after three, and ends the piece.
        const double line = env.pango.measure("one", k15, 715).height;
        const double first = env.pango.ttLineHeight(k15);
        ASSERT_TRUE(piece->endText) << piece->describe();
        EXPECT_NE(piece->endText->text.front(), '\n') << piece->describe();
        EXPECT_NEAR(piece->endText->rect.y(), first + 2 * line, 0.5) << piece->describe();
        EXPECT_NEAR(bottom, first + 3 * line, 0.5) << text << ": " << piece->describe();
    }
}

}  // namespace pango_test
