// The label: which pieces its attributions make, its content size, what it
// draws, what a touch does, and how it fetches and redraws a missing
// picture. Fixed widths: a 14-point wide character is 14 wide, ASCII 7, a
// line 17 high, ttLineHeight 18.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/room/richtext/TQImageStyle.h"
#include "app/room/richtext/TQTextStyle.h"
#include "app/room/richtext/TQTextStyleLabel.h"
#include "platform/gfx/RecordingContext.h"
#include "platform/testkit/HeadlessApp.h"
#include "tests/app/room/richtext/RichTextFakes.h"

using gfx::Color;
using gfx::Rect;

namespace label_test {

const gfx::Font k14 = gfx::Font::systemFont(14);
const Color kYellow = Color::rgba(242 / 255.0, 242 / 255.0, 121 / 255.0);
// One placeholder character, which a picture at its index replaces: in "ab" P "cd" a picture at 2
// gives "ab", the picture, "cd". Being a plain char pointer, it can be joined only to a
// std::string, hence the std::string(P) at the start of many texts.
constexpr const char* P = "\x02";

// Returns the label with its attributions still open: the caller adds pieces and must then call
// endAddAttribution before reading the chain or the sizes. The width is the one at which lines
// wrap.
std::shared_ptr<TQTextStyleLabel> makeLabel(const std::shared_ptr<rttest::FakeEnvironment>& env,
                                            const std::string& text, double width = 300) {
    auto label = TQTextStyleLabel::initWithText(text);
    label->setEnvironment(env);
    label->setFrame({0, 0, width, 20});
    label->startAddAttribution();
    return label;
}

// "kind:text" per piece: "text:ab", "box:Alice#7", "image:Icon_peer2.png".
std::vector<std::string> kinds(const TQTextStyleLabel& label) {
    std::vector<std::string> out;
    // Walks the chain by raw pointers, which is enough because the label keeps the pieces alive
    // during the loop.
    for (const TQBaseStyle* s = label.rootStyle().get(); s; s = s->nextStyle().get()) {
        if (s->styleType() == kTQStyleImage)
            out.push_back("image:" + static_cast<const TQImageStyle&>(*s).imagePath.value_or(""));
        else if (s->styleType() == kTQStyleBox)
            out.push_back("box:" + static_cast<const TQBoxTextStyle&>(*s).text + "#" +
                          std::to_string(static_cast<const TQBoxTextStyle&>(*s).tag));
        else
            out.push_back("text:" + static_cast<const TQTextStyle&>(*s).text);
    }
    return out;
}

// One text, the attributions added to it in the order given, and the pieces expected from them.
// For runs and boxes the two numbers are start and length, so {2, 10} on "abcdef" is cut to
// "cdef"; a picture uses just the first.
struct ChainCase {
    const char* name;
    std::string text;
    // 't' a run (a, b), 'b' a box (a, b) tag 7, 'p' a picture at a.
    std::vector<std::tuple<char, uint32_t, uint32_t>> adds;
    // Empty when no chain is built and the text stays one plain block.
    std::vector<std::string> expected;
};

// gtest prints a failing case through this operator; without it the parameter would show up as raw
// bytes.
std::ostream& operator<<(std::ostream& o, const ChainCase& c) {
    return o << c.name;
}

class Chain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(Chain, Pieces) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    auto label = makeLabel(env, GetParam().text);
    for (auto [kind, a, b] : GetParam().adds) {
        // The font is left unset, so the run takes the label's.
        if (kind == 't') label->setAttributionText({}, Color::redColor(), {a, b});
        if (kind == 'b')
            label->setAttributionBoxText({a, b}, k14, Color::whiteColor(), Color::clear(),
                                         Color::grayColor(), 7);
        if (kind == 'p') label->setAttributionImage("Icon_peer2.png", "png", {}, {}, a, {20, 20});
    }
    label->endAddAttribution();
    EXPECT_EQ(kinds(*label), GetParam().expected);
}

// Text between attributions becomes pieces of its own. In "abc" the run {3, 2} starts where the
// text ends, so the build stops there: the later {1, 1} makes no piece and "bc" comes out whole.
// An empty box at 4 makes no piece either, yet still splits "cd" from "ef". Overlapping runs {0,
// 3} and {1, 3} repeat "bc", and the rest goes on from 4, the end of the second. Pictures added
// after a box still come out by position, as the three badges before Alice show. The case names
// become test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Chain,
    ::testing::Values(
        ChainCase{"PictureInsideFiveCharacters",
                  std::string("ab") + P + "cd",
                  {{'p', 2, 0}},
                  {"text:ab", "image:Icon_peer2.png", "text:cd"}},
        ChainCase{"FirstAttributionAtThreeDrawsTheThreeBefore",
                  "abcdef",
                  {{'t', 3, 2}},
                  {"text:abc", "text:de", "text:f"}},
        ChainCase{"BadgesAndName",
                  std::string(P) + P + P + "Alice 说：hi",
                  {{'b', 3, 5}, {'p', 0, 0}, {'p', 1, 0}, {'p', 2, 0}},
                  {"image:Icon_peer2.png", "image:Icon_peer2.png", "image:Icon_peer2.png",
                   "box:Alice#7", "text: 说：hi"}},
        ChainCase{"EmptyBoxLastStillDrawsTheTextAfterIt",
                  "abcdef",
                  {{'t', 0, 2}, {'b', 4, 0}},
                  {"text:ab", "text:cd", "text:ef"}},
        ChainCase{"RunAtTheEndStopsTheBuildButTheTextBeforeShows",
                  "abc",
                  {{'t', 0, 1}, {'t', 3, 2}, {'t', 1, 1}},
                  {"text:a", "text:bc"}},
        ChainCase{"RunPastTheEndIsCut", "abcdef", {{'t', 2, 10}}, {"text:ab", "text:cdef"}},
        ChainCase{"OverlappingRunsEachDrawTheirOwn",
                  "abcdef",
                  {{'t', 0, 3}, {'t', 1, 3}},
                  {"text:abc", "text:bcd", "text:ef"}},
        ChainCase{"PictureRightAfterTheTextIsKept",
                  "ab",
                  {{'p', 2, 0}},
                  {"text:ab", "image:Icon_peer2.png"}},
        // A picture where no character stands would leave the line without
        // its text: it is dropped.
        ChainCase{"PictureBeyondTheEndAloneLeavesThePlainText", "hello", {{'p', 9, 0}}, {}},
        ChainCase{"PictureBeyondTheEndAmongRunsIsDropped",
                  "hello",
                  {{'t', 0, 2}, {'p', 9, 0}},
                  {"text:he", "text:llo"}},
        ChainCase{"NoAttributionsNoPieces", "hello", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Label, PiecesTakeTheLabelsFontAndColourWhereTheirOwnAreUnset) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    auto label = makeLabel(env, "abcd");
    // Differs from k14, so the checks can tell a font taken from the label from one set on the
    // piece. The first run sets just a colour and the second just a font, so each has one value to
    // inherit.
    label->font = gfx::Font::systemFont(15);
    label->textColor = kYellow;
    label->setAttributionText({}, Color::redColor(), {0, 2});
    label->setAttributionText(k14, {}, {2, 2});
    label->endAddAttribution();
    // The casts hold because both attributions are plain runs that together cover "abcd" without a
    // gap.
    auto& a = static_cast<TQTextStyle&>(*label->rootStyle());
    auto& b = static_cast<TQTextStyle&>(*a.nextStyle());
    EXPECT_EQ(a.font, gfx::Font::systemFont(15));
    EXPECT_EQ(a.textColor, Color::redColor());
    EXPECT_EQ(b.font, k14);
    EXPECT_EQ(b.textColor, kYellow);
}

TEST(Label, WithoutAttributionsTheTextIsOneWrappedBlock) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    // Three characters take 42 of the 50; a fourth would need 56, so the six make two lines.
    auto label = makeLabel(env, "你好世界你好", 50);
    label->textColor = kYellow;
    label->endAddAttribution();
    EXPECT_FALSE(label->rootStyle());
    // Three wide characters a line: 42 wide, two lines of 17.
    EXPECT_EQ(label->contentWdith(), 42);
    // The plain block counts 17 a line, the measured height, and not the 18 of ttLineHeight that a
    // wrapped line of a chain takes.
    EXPECT_EQ(label->contentHeight(), 34);
    gfx::RecordingContext ctx;
    label->drawLayerInto(ctx);
    const auto texts = ctx.callsNamed("drawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "你好世界你好");
    // The block is drawn into the label's own 50 x 20, although its content is 34 high.
    EXPECT_EQ(texts[0].args, (std::vector<double>{0, 0, 50, 20, 14, 0}));
    // The last fill colour is the one in force for the text; the first one set belongs to the
    // background.
    EXPECT_EQ(ctx.callsNamed("setFillColor").back().text, kYellow.hex());

    // A label without text has no line at all, so its height is 0 and not one line.
    auto none = TQTextStyleLabel::init();
    none->setEnvironment(env);
    none->endAddAttribution();
    EXPECT_EQ(none->contentHeight(), 0);
    EXPECT_EQ(none->contentWdith(), 0);
}

TEST(Label, APictureBeyondTheTextDoesNotHideIt) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    auto label = makeLabel(env, "hello");
    label->imageSize = {20, 20};
    label->textParseType = TQTextStyleLabel::kParseControl;
    // Index 20 lies far past the five characters of "hello", so the picture is dropped and no
    // other piece is left to show the text.
    label->control = "ff:,B,0,0|20:face_smile.gif";
    label->endAddAttribution();
    EXPECT_EQ(label->contentHeight(), 17);  // the plain block's one line
    gfx::RecordingContext ctx;
    label->drawLayerInto(ctx);
    ASSERT_EQ(ctx.callsNamed("drawText").size(), 1u);
    EXPECT_EQ(ctx.callsNamed("drawText")[0].text, "hello");
}

TEST(Label, APlaceholderWithoutAPictureIsDrawnAsNothing) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    // Two placeholders but one picture: the one at index 1 stays in the text in front of "Bob".
    auto label = makeLabel(env, std::string(P) + P + "Bob");
    label->setAttributionImage("Icon_peer2.png", "png", {}, {}, 0, {20, 20});
    label->endAddAttribution();
    // The badge and three ASCII characters of 7; the leftover placeholder adds nothing.
    EXPECT_EQ(label->contentWdith(), 20 + 21);
    gfx::RecordingContext ctx;
    label->drawLayerInto(ctx);
    ASSERT_EQ(ctx.callsNamed("drawText").size(), 1u);
    // The leftover \x02 is drawn as U+2060, the word joiner, which has no width and no visible
    // shape.
    EXPECT_EQ(ctx.callsNamed("drawText")[0].text, "\u2060Bob");
}

TEST(Label, ContentSizeOfAChain) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    // A 20-high badge, then a name and 20 wide characters at width 300:
    // the first line is 20 high, the second 18.
    std::string text = std::string(P) + "Bob";
    // The content would be 20 + 21 + 20 x 14 = 321 wide, more than 300, so it must wrap.
    for (int i = 0; i < 20; ++i) text += "我";
    auto label = makeLabel(env, text, 300);
    label->setAttributionImage("Icon_peer2.png", "png", {}, {}, 0, {20, 20});
    label->setAttributionBoxText({1, 3}, k14, Color::whiteColor(), Color::clear(),
                                 Color::grayColor(), 5);
    label->endAddAttribution();
    // The badge sets the height of the first line; the second holds text alone and takes
    // ttLineHeight.
    EXPECT_EQ(label->contentHeight(), 20 + 18);
    // Once the chain wraps, its width is the label's full width, not the widest line: 41 plus 18
    // characters of 14 would be 293.
    EXPECT_EQ(label->contentWdith(), 300);
    // The same start without the long tail stays on one line, so here the width is the sum of the
    // pieces.
    auto one = makeLabel(env, std::string(P) + "Bob", 300);
    one->setAttributionImage("Icon_peer2.png", "png", {}, {}, 0, {20, 20});
    one->endAddAttribution();
    EXPECT_EQ(one->contentHeight(), 20);
    EXPECT_EQ(one->contentWdith(), 20 + 21);
}

// A starting height, the two adjust flags and the whole frame expected afterwards, so that a
// change to the origin would be noticed too.
struct HeightCase {
    double viewHeight;
    bool adjust;
    bool adjustWidth;
    Rect expected;
};

class AutoAdjust : public ::testing::TestWithParam<HeightCase> {};

// The content is one 40-high, 25-wide picture.
TEST_P(AutoAdjust, GrowsButNeverShrinks) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    auto label = makeLabel(env, P);
    // Replaces the frame given by makeLabel. The frame and both flags are set before
    // endAddAttribution, so that they are in force when the content is built.
    label->setFrame({5, 6, 300, GetParam().viewHeight});
    label->isAutoAdjustHeight = GetParam().adjust;
    label->isAutoAdjustWidht = GetParam().adjustWidth;
    label->setAttributionImage("big.png", "png", {}, {}, 0, {25, 40});
    label->endAddAttribution();
    EXPECT_EQ(label->contentHeight(), 40);
    EXPECT_EQ(label->frame(), GetParam().expected);
}

// The flags work independently. Height only grows: 20 becomes 40 for the 40-high picture, while 60
// stays 60. Width follows the content in either direction, so 300 shrinks to 25. The origin 5, 6
// stays put.
INSTANTIATE_TEST_SUITE_P(Cases, AutoAdjust,
                         ::testing::Values(HeightCase{20, true, false, {5, 6, 300, 40}},
                                           HeightCase{60, true, false, {5, 6, 300, 60}},
                                           HeightCase{20, false, false, {5, 6, 300, 20}},
                                           HeightCase{20, true, true, {5, 6, 25, 40}},
                                           HeightCase{20, false, true, {5, 6, 25, 20}}));

TEST(Label, DrawsPiecesInOrderWithThePictureCentred) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    env->bundle["Icon_peer2.png"] = {20, 20};
    env->bundle["Icon_user_power1.png"] = {12, 12};
    auto label = makeLabel(env, std::string(P) + P + "Ann: hi");
    label->textColor = kYellow;
    // The name is added before the badges that stand in front of it; the drawing must still follow
    // the positions in the text.
    label->setAttributionBoxText({2, 3}, k14, Color::whiteColor(), Color::clear(),
                                 Color::grayColor(), 3);
    label->setAttributionImage("Icon_peer2.png", "png", {}, {}, 0, {20, 20});
    label->setAttributionImage("Icon_user_power1.png", "png", {}, {}, 1, {12, 12});
    label->endAddAttribution();
    gfx::RecordingContext ctx;
    label->drawLayerInto(ctx);
    std::vector<std::string> seen;
    for (const auto& c : ctx.calls()) {
        if (c.op == "drawImage" || c.op == "drawText")
            seen.push_back(c.op + " " + c.text + " " + gfx::formatNumber(c.args[0]) + "," +
                           gfx::formatNumber(c.args[1]));
    }
    // Each x is the sum of the widths before it: 0, then 20, then 20 + 12 = 32, then 32 + 3 x 7 =
    // 53. The 12-high badge is centred in the 20-high line, (20 - 12) / 2 = 4.
    EXPECT_EQ(seen, (std::vector<std::string>{"drawImage Icon_peer2 0,0",
                                              "drawImage Icon_user_power1 20,4",
                                              "drawText Ann 32,0", "drawText : hi 53,0"}));
    // The label's own background is cleared, not painted.
    EXPECT_EQ(ctx.calls().front().op, "setFillColor");
    EXPECT_EQ(ctx.calls().front().text, Color::white(1, 0).hex());
}

// ---- Touches

class TouchRecorder : public ui::View {
  public:
    using View::View;
    // Tell apart the two things the label can pass up to its parent: a tap on a name reaches the
    // row as a cancelled touch, one elsewhere as an ended touch.
    int ended = 0, cancelled = 0;
    void touchesEnded(const ui::TouchSet&, const ui::Event*) override { ++ended; }
    void touchesCancelled(const ui::TouchSet&, const ui::Event*) override { ++cancelled; }
};

// Puts the different callbacks into one list, so the tests check their order as well as their
// arguments. A missing link is recorded as "nil".
class RecordingDelegate : public TQTextStyleLabelDelegate {
  public:
    std::vector<std::string> calls;
    void styleSelected(int64_t tag) override { calls.push_back("selected " + std::to_string(tag)); }
    void styleSelectedWithUrlString(const std::optional<std::string>& url) override {
        calls.push_back("url " + url.value_or("nil"));
    }
    void textStyleLabelTap() override { calls.push_back("tap"); }
};

class LabelTouches : public ::testing::Test {
  protected:
    void SetUp() override {
        row = std::make_shared<TouchRecorder>(Rect{0, 0, 400, 60});
        // By index: the badge at 0, Alice at 1 to 5, then the space, 说 and ： at 6 to 8, and Bob at
        // 9 to 11. The box ranges below rely on this.
        label = makeLabel(env, std::string(P) + "Alice 说：Bob", 300);
        // Taller than its one line of text, which leaves room inside the label but below the names
        // for the taps that miss.
        label->setFrame({10, 10, 300, 40});
        // Alice at x 20 + 10 (one 20-wide badge), Bob after " 说：".
        label->setAttributionImage("Icon_peer2.png", "png", {}, {}, 0, {20, 20});
        label->setAttributionBoxText({1, 5}, k14, Color::whiteColor(), Color::clear(),
                                     Color::grayColor(), 10001);
        // The tag is larger than 32 bits can hold, so it arrives intact only if it stays an
        // int64_t on its whole way to the delegate.
        label->setAttributionBoxText({9, 3}, k14, Color::whiteColor(), Color::clear(),
                                     Color::grayColor(), 9000000001LL, std::string("http://x"));
        label->endAddAttribution();
        label->delegate = delegate;
        row->addSubview(label);
        app.show(row);
    }
    // Finds the n-th box, counted from 0, passing over pictures and plain runs. That box must
    // exist: past the last one the walk ends on a null pointer, which is then dereferenced.
    TQBoxTextStyle& box(int n) {
        TQBaseStyle* s = label->rootStyle().get();
        for (int seen = -1; s; s = s->nextStyle().get())
            if (s->styleType() == kTQStyleBox && ++seen == n) break;
        return static_cast<TQBoxTextStyle&>(*s);
    }

    // Declared before the label and the row, so it is destroyed after them.
    testkit::HeadlessApp app;
    std::shared_ptr<rttest::FakeEnvironment> env = std::make_shared<rttest::FakeEnvironment>();
    std::shared_ptr<TouchRecorder> row;
    std::shared_ptr<TQTextStyleLabel> label;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// Alice's box is (20, 0, 35, 17) in the label, at (30, 10) in the window;
// Bob's (62+... ) follows " 说：" (7 + 14 + 14).
TEST_F(LabelTouches, ATapOnANameSendsItsTagThenItsLinkAndCancelsForTheRow) {
    // In the label this is (30, 5), inside Alice's box, which spans x 20 to 55 and y 0 to 17.
    app.tap({40, 15});
    // Both callbacks come for a name without a link too, the second with no URL.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"selected 10001", "url nil"}));
    EXPECT_EQ(row->cancelled, 1);
    EXPECT_EQ(row->ended, 0);
    EXPECT_FALSE(box(0).shouldHighLight);

    delegate->calls.clear();
    // Bob's place is read from the layout; adding the label's origin of 10, 10 turns it into
    // window coordinates.
    const Rect bob = box(1).firstText->rect;
    app.tap({10 + bob.midX(), 10 + bob.midY()});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"selected 9000000001", "url http://x"}));
}

TEST_F(LabelTouches, TouchDownHighlightsAndLiftingElsewhereIsATap) {
    app.touchDown({40, 15});
    EXPECT_TRUE(box(0).shouldHighLight);
    EXPECT_FALSE(box(1).shouldHighLight);
    // The redraw is checked after the loop has run, so it may be asked for through the loop and
    // not at once.
    app.runUntilIdle();
    EXPECT_TRUE(label->needsDisplay());
    // Uses up the redraw asked for by the touch down, so the last check proves that lifting asked
    // for one of its own.
    app.render();
    // In the label this is (240, 30): still inside its 40 points of height, but below the 17-high
    // names.
    app.touchMove({250, 40});
    app.touchUp({250, 40});
    EXPECT_FALSE(box(0).shouldHighLight);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tap"}));
    EXPECT_EQ(row->ended, 1);
    EXPECT_EQ(row->cancelled, 0);
    app.runUntilIdle();
    EXPECT_TRUE(label->needsDisplay());  // the highlight went: redrawn
}

TEST_F(LabelTouches, ATapOutsideTheNamesIsATap) {
    // Lands on the label beside the names, so the label reports a tap and the row still gets the
    // end of the touch.
    app.tap({250, 40});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tap"}));
    EXPECT_EQ(row->ended, 1);
}

TEST_F(LabelTouches, ACancelledTouchDropsTheHighlight) {
    app.touchDown({40, 15});
    ASSERT_TRUE(box(0).shouldHighLight);
    app.touchCancel();
    EXPECT_FALSE(box(0).shouldHighLight);
    // A cancelled touch counts neither as a selection nor as a tap.
    EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(LabelTouches, ARebuildClearsTheHighlight) {
    app.touchDown({40, 15});
    // Takes the pieces away while a finger is on one of them. The label must not hold on to the
    // old highlighted box: lifting at the place where Alice was finds no name and is a plain tap.
    label->startAddAttribution();
    label->endAddAttribution();
    EXPECT_FALSE(label->rootStyle());
    app.touchUp({40, 15});
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"tap"}));
}

// ---- Pictures to download

class LabelDownloads : public ::testing::Test {
  public:
    // Public because the plain LabelDownload test below uses it without deriving from this
    // fixture.
    static constexpr const char* kUrl = "http://emotions.test/rx/EmotionsImage/wave.gif";
    void SetUp() override {
        // Just the default picture is there at first; wave.gif is in neither the bundle nor the
        // documents, so drawing has to fall back and ask for it.
        env->bundle["IM_default_chatFace.png"] = {20, 20};
        label = makeLabel(env, std::string("hi") + P, 300);
        label->setAttributionImage("wave.gif", {}, std::string(kUrl),
                                   std::string("IM_default_chatFace.png"), 2, {20, 20});
        label->endAddAttribution();
        app.show(label);
    }

  protected:
    // Every call is a full draw of its own, outside the app's render, and can start a download
    // just as a render does. A bundle picture is recorded without its ending, a downloaded one
    // under its full file name.
    std::vector<std::string> pictures() {
        gfx::RecordingContext ctx;
        label->drawLayerInto(ctx);
        std::vector<std::string> out;
        for (const auto& c : ctx.callsNamed("drawImage")) out.push_back(c.text);
        return out;
    }

    testkit::HeadlessApp app;
    std::shared_ptr<rttest::FakeEnvironment> env = std::make_shared<rttest::FakeEnvironment>();
    std::shared_ptr<TQTextStyleLabel> label;
};

TEST_F(LabelDownloads, AMissingPictureIsAskedForOnceWithOneObserver) {
    EXPECT_EQ(pictures(), (std::vector<std::string>{"IM_default_chatFace"}));
    EXPECT_EQ(pictures(), (std::vector<std::string>{"IM_default_chatFace"}));
    app.render();
    // Three draws by now, two direct and one by the app, and still one request and one observer.
    ASSERT_EQ(env->requests.size(), 1u);
    EXPECT_EQ(env->requests[0], std::make_pair(std::string(kUrl), int32_t(1)));
    EXPECT_EQ(env->center.observerCount(), 1u);
    EXPECT_EQ(label->observedUrlCount(), 1u);
    EXPECT_EQ(label->pendingDownloadCount(), 1u);
}

TEST_F(LabelDownloads, ItsNoticeRedrawsAndTheNextDrawShowsThePicture) {
    app.render();
    const int drawn = label->displayCount();
    // The file is put in place before the notice is posted, as the redraw looks for it again.
    env->documents["wave.gif"] = {20, 20};
    env->center.post(kUrl);
    app.runUntilIdle();
    EXPECT_TRUE(label->needsDisplay());
    app.render();
    // Exactly one more draw: a single notice must not cause a series of redraws.
    EXPECT_EQ(label->displayCount(), drawn + 1);
    EXPECT_EQ(pictures(), (std::vector<std::string>{"wave.gif"}));
    EXPECT_EQ(env->requests.size(), 1u);
    EXPECT_EQ(label->pendingDownloadCount(), 0u);
}

TEST_F(LabelDownloads, ANoticeFromTheDownloadThreadRedrawsOnTheMainLoop) {
    app.render();
    const int drawn = label->displayCount();
    std::thread queueThread([this] { env->center.post(kUrl); });
    // After the join the post has returned, so the next check sees what the notice did on the
    // posting thread itself: nothing yet. The count changes only once the main loop runs the
    // label's handler.
    queueThread.join();
    EXPECT_EQ(label->pendingDownloadCount(), 1u);  // nothing touched off the loop
    app.runUntilIdle();
    app.render();
    EXPECT_EQ(label->displayCount(), drawn + 1);
}

TEST_F(LabelDownloads, WithoutANoticeItIsAskedForAgainAfterTheRetryTime) {
    pictures();
    // One millisecond short of the retry time, so the draw must not ask again.
    app.advance((TQTextStyleLabel::kDownloadRetryMs - 1) / 1000.0);
    pictures();
    EXPECT_EQ(env->requests.size(), 1u);
    // Reaches the retry time exactly, which is already enough for a new request.
    app.advance(0.001);
    pictures();
    EXPECT_EQ(env->requests.size(), 2u);
    // The second request goes on using the first one's observer. A second observer for the same
    // URL would make each notice arrive twice.
    EXPECT_EQ(env->center.observerCount(), 1u);
}

TEST(LabelDownload, ABundlePictureOrAPresentFileIsNotDownloaded) {
    auto env = std::make_shared<rttest::FakeEnvironment>();
    env->documents["wave.gif"] = {20, 20};
    // First a downloadable picture whose file is already in the documents, then a bundle picture
    // that has no URL to be fetched from.
    for (bool bundled : {false, true}) {
        auto label = makeLabel(env, std::string("hi") + P);
        if (bundled)
            label->setAttributionImage("Icon_peer2.png", "png", {}, {}, 2, {20, 20});
        else
            label->setAttributionImage("wave.gif", {}, std::string(LabelDownloads::kUrl), {}, 2,
                                       {20, 20});
        label->endAddAttribution();
        gfx::RecordingContext ctx;
        label->drawLayerInto(ctx);
    }
    EXPECT_TRUE(env->requests.empty());
    EXPECT_EQ(env->center.observerCount(), 0u);
}

TEST_F(LabelDownloads, RebuildingDropsObserversOfFinishedDownloadsAndDeathDropsTheRest) {
    pictures();
    // Ends the download without putting a file in place, so the picture is still missing when the
    // rebuilt label draws it.
    env->center.post(kUrl);
    app.runUntilIdle();
    label->startAddAttribution();
    // Starting a rebuild is enough to drop the finished download's observer; endAddAttribution is
    // not needed for it.
    EXPECT_EQ(env->center.observerCount(), 0u);
    label->setAttributionImage("wave.gif", {}, std::string(kUrl), {}, 2, {20, 20});
    label->endAddAttribution();
    pictures();
    // The draw after the rebuild asked for the picture afresh and so registered an observer again.
    // This one is still waiting when the label dies.
    EXPECT_EQ(env->center.observerCount(), 1u);
    // The view tree shares ownership of the label, so it has to let go as well before reset() can
    // destroy it.
    label->removeFromSuperview();
    label.reset();
    EXPECT_EQ(env->center.observerCount(), 0u);
    env->center.post(kUrl);  // nobody left to hear it
    app.runUntilIdle();
}

}  // namespace label_test
