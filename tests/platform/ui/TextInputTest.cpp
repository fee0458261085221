// Text fields and text views in a headless window: typing, the caret kept in
// view, keys, the clipboard, the input method's composition, the delegate's
// should-change rule and its order of calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/TextCodec.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace {

using ui::Rect;
using ui::TextRange;

// Typing one character at a time, as a person does.
void typeEach(testkit::HeadlessApp& app, const std::string& text) {
    // Walks whole code points, so a character is never split: 聊 is three bytes, and substr(i, next
    // - i) passes all three in one typeText call. Each character is therefore a separate edit that
    // asks the delegate and moves the caret.
    for (size_t i = 0; i < text.size();) {
        size_t next = i;
        platform::nextCodePoint(text, &next);
        app.typeText(text.substr(i, next - i));
        i = next;
    }
}

// Each repeat is ten UTF-16 units but fourteen bytes, since 聊 and 天 take three bytes each. Twenty
// repeats give 200 units, and the tests measure with utf16Length, not size(). The text ends in a
// space, which matters to the pixel check below.
std::string twoHundredCharacters() {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "聊天chat 12 ";  // ten characters
    return s;
}

// Writes each delegate call into one list, so a test can compare the exact order and also notice
// calls that should not have happened. The public flags are the delegate's answers, and a test may
// change them between keystrokes.
class FieldLog : public ui::TextFieldDelegate {
  public:
    std::vector<std::string> calls;
    size_t limit = 0;  // 0: none
    bool allowReturn = true;
    bool allowEnd = true;
    bool textFieldShouldBeginEditing(ui::TextField&) override {
        calls.push_back("shouldBegin");
        return true;
    }
    void textFieldDidBeginEditing(ui::TextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(ui::TextField&) override {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(ui::TextField&) override { calls.push_back("didEnd"); }
    bool textFieldShouldChangeCharactersInRange(ui::TextField& f, TextRange range,
                                                const std::string& s) override {
        // The range and the replacement become one string, for example shouldChange(1,0,"房"), so
        // expectations can be written as plain text. The range is in UTF-16 units.
        calls.push_back("shouldChange(" + std::to_string(range.location) + "," +
                        std::to_string(range.length) + ",\"" + s + "\")");
        // The room's chat limit: deleting always, else at most `limit` units.
        if (limit == 0 || s.empty()) return true;
        // The field's text is still the one before the edit here. With a limit of 145, a single
        // character is accepted at 144 units and refused at 145.
        return platform::utf16Length(f.text()) + platform::utf16Length(s) <= limit;
    }
    bool textFieldShouldReturn(ui::TextField&) override {
        calls.push_back("shouldReturn");
        return allowReturn;
    }
    void textFieldDidChange(ui::TextField&) override { calls.push_back("didChange"); }
};

// Every field test starts with an empty field that is already first responder and with an empty
// log.
struct FieldFixture : ::testing::Test {
    testkit::HeadlessApp app;
    std::shared_ptr<ui::TextField> field = std::make_shared<ui::TextField>(Rect{100, 100, 300, 30});
    std::shared_ptr<FieldLog> log = std::make_shared<FieldLog>();
    void SetUp() override {
        field->setFont(gfx::Font::systemFont(15));
        field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        field->setDelegate(log);
        app.show(field);
        // The field is put in the window first and then given the keyboard. A failed ASSERT in
        // SetUp makes GoogleTest skip the test body, so no test goes on with an inactive field.
        ASSERT_TRUE(field->becomeFirstResponder());
        // Becoming first responder has already logged shouldBegin and didBegin. Without this the
        // tests that compare the whole list would see those two entries first.
        log->calls.clear();
    }
    // Dereferences the result unchecked, so call it only while the field has a caret. The
    // rectangle is in the field's own coordinates, like textRect().
    ui::Rect caretInField() const { return *field->caretRect(); }
};

TEST_F(FieldFixture, TwoHundredCharactersKeepTheCaretInView) {
    typeEach(app, twoHundredCharacters());
    EXPECT_EQ(platform::utf16Length(field->text()), 200u);
    const Rect caret = caretInField();
    const Rect visible = field->textRect();
    EXPECT_GE(caret.minX(), visible.minX());
    EXPECT_LE(caret.maxX(), visible.maxX());
    EXPECT_GT(field->scrollOffset(), 0);
    // The end of the text is drawn next to the caret: just left of it there
    // is ink on the white field.
    gfx::ImagePtr shot = app.render();
    // The rendered image is indexed by window position, so the caret is converted from the field's
    // coordinates before any pixel is read.
    const Rect c = field->convertRectToView(caret, nullptr);
    // Looks for one dark pixel in a strip of about thirteen columns left of the caret. The strip
    // is wide because the text ends in a space, so the nearest glyph is the 2 before it. It stops
    // short of the caret so that the caret itself does not count as ink.
    bool ink = false;
    for (int x = int(c.minX()) - 14; x < int(c.minX()) - 1; ++x)
        for (int y = int(c.minY()) + 2; y < int(c.maxY()) - 2; ++y)
            ink |= shot->pixel(x, y).r < 0.5;
    EXPECT_TRUE(ink);
    // Home scrolls back to the start.
    app.pressKey(ui::Key::Home);
    EXPECT_EQ(field->scrollOffset(), 0);
    EXPECT_GE(caretInField().minX(), visible.minX());
    app.pressKey(ui::Key::End);
    EXPECT_LE(caretInField().maxX(), visible.maxX());
}

TEST_F(FieldFixture, TheRuleVetoesTypingPastTheLimitButNotDeleting) {
    // The limit falls in the middle of the 200 characters: the first 145 are accepted and the
    // other 55 are each asked about and refused.
    log->limit = 145;
    typeEach(app, twoHundredCharacters());
    EXPECT_EQ(platform::utf16Length(field->text()), 145u);
    const std::string full = field->text();
    app.typeText("x");
    EXPECT_EQ(field->text(), full);
    app.pressKey(ui::Key::Backspace);
    EXPECT_EQ(platform::utf16Length(field->text()), 144u);
    // A paste that would pass the limit is refused whole.
    ui::Pasteboard::generalPasteboard().setString("abc");
    // Here 144 + 3 is over 145. One more character would still fit, so an unchanged length shows
    // that the paste was not cut down to fit.
    app.pressKey(ui::Key::Letter, ui::KeyModifierControl, 'v');
    EXPECT_EQ(platform::utf16Length(field->text()), 144u);
}

// The caret goes to 2 after "ab", to 1 after Left and to 2 after 房. Backspace then asks for (1,1)
// and puts it back at 1, and Delete asks for (1,1) again, this time covering b. Left logs nothing,
// and "ab" arrives as one edit because it is typed in one call.
TEST_F(FieldFixture, EditsGoThroughTheRuleWithTheirRanges) {
    app.typeText("ab");
    app.pressKey(ui::Key::Left);
    app.typeText("房");
    app.pressKey(ui::Key::Backspace);
    app.pressKey(ui::Key::Delete);
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(log->calls,
              (std::vector<std::string>{
                  "shouldChange(0,0,\"ab\")", "didChange", "shouldChange(1,0,\"房\")", "didChange",
                  "shouldChange(1,1,\"\")", "didChange", "shouldChange(1,1,\"\")", "didChange"}));
}

TEST_F(FieldFixture, SelectionAndTheClipboardKeys) {
    app.typeText("hello world");
    app.pressKey(ui::Key::Left, ui::KeyModifierShift);
    app.pressKey(ui::Key::Left, ui::KeyModifierShift);
    // The caret starts at 11, the end of "hello world". Two Shift-Left steps extend back to 9,
    // which selects "ld".
    EXPECT_EQ(field->selectedRange(), (TextRange{9, 2}));
    app.pressKey(ui::Key::Letter, ui::KeyModifierControl, 'x');
    EXPECT_EQ(field->text(), "hello wor");
    EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), std::string("ld"));
    app.pressKey(ui::Key::Home);
    app.pressKey(ui::Key::Letter, ui::KeyModifierControl, 'v');
    EXPECT_EQ(field->text(), "ldhello wor");
    app.pressKey(ui::Key::Letter, ui::KeyModifierControl, 'a');
    app.pressKey(ui::Key::Letter, ui::KeyModifierControl, 'c');
    EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), std::string("ldhello wor"));
    app.typeText("new");  // typing replaces the selection
    EXPECT_EQ(field->text(), "new");
}

TEST_F(FieldFixture, ASecureFieldNeverGivesItsTextToTheClipboard) {
    field->setSecureTextEntry(true);
    app.typeText("secret");
    // A known value is placed first, so that any copy or cut that got through would show as a
    // change.
    ui::Pasteboard::generalPasteboard().setString("before");
    app.pressKey(ui::Key::Letter, ui::KeyModifierControl, 'a');
    app.pressKey(ui::Key::Letter, ui::KeyModifierControl, 'c');
    // Everything is selected at this point, so the cut has something to take. It must leave both
    // the pasteboard and the text alone, otherwise the text would be lost without a copy.
    app.pressKey(ui::Key::Letter, ui::KeyModifierControl, 'x');
    EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), std::string("before"));
    EXPECT_EQ(field->text(), "secret");
    EXPECT_EQ(field->displayText(), "●●●●●●");
}

TEST_F(FieldFixture, CompositionShowsThenCommitsOnce) {
    app.typeText("说");
    app.compose("ni", 2);
    EXPECT_EQ(field->text(), "说");
    EXPECT_EQ(field->editor().displayText(), "说ni");
    app.compose("ni'hao", 6);
    // The caret stands after the composition, in view.
    const Rect caret = caretInField();
    EXPECT_GT(caret.minX(), 0);
    // The one change comes from typing 说. The two compositions since then altered only the
    // displayed text, so the delegate has not heard of them.
    EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "didChange"), 1);
    // The committed text takes the place of the marked text, so ni'hao never reaches text().
    app.typeText("你好");  // the input method commits
    EXPECT_EQ(field->text(), "说你好");
    EXPECT_FALSE(field->editor().hasMarkedText());
    EXPECT_EQ(log->calls.back(), "didChange");
    // An empty composition ends it without a change.
    app.compose("x", 1);
    app.compose("", 0);
    EXPECT_EQ(field->text(), "说你好");
}

// The Return key and a typed "\n" take the same path: the delegate is asked, and the exit event
// fires only if it agrees. The log holds just the two shouldReturn entries, so neither was offered
// to the should-change rule as an insertion.
TEST_F(FieldFixture, ReturnAsksTheDelegateAndEndsOnExitWhenItAgrees) {
    int onExit = 0;
    field->addAction([&](ui::Control&, const ui::Event*) { ++onExit; },
                     ui::ControlEventEditingDidEndOnExit);
    app.pressKey(ui::Key::Return);
    EXPECT_EQ(onExit, 1);
    log->allowReturn = false;
    app.typeText("\n");
    EXPECT_EQ(onExit, 1);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"shouldReturn", "shouldReturn"}));
    EXPECT_TRUE(field->isFirstResponder());  // Return alone does not resign
    EXPECT_EQ(field->text(), "");
}

TEST_F(FieldFixture, BeginAndEndEditingInUIKitsOrder) {
    // This field has no delegate, so every entry in the log comes from the first one.
    auto other = std::make_shared<ui::TextField>(Rect{100, 200, 300, 30});
    app.show(other);
    log->allowEnd = false;
    EXPECT_FALSE(other->becomeFirstResponder());  // the field keeps it
    EXPECT_TRUE(field->isFirstResponder());
    log->allowEnd = true;
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_FALSE(field->isEditing());
    // The first shouldEnd is the refused attempt and has no didEnd after it. The second is the
    // accepted one.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"shouldEnd", "shouldEnd", "didEnd"}));
    log->calls.clear();
    app.tap({150, 115});  // a tap gives the field the keyboard again
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"shouldBegin", "didBegin"}));
    // Taken out of the window, the field resigns.
    log->calls.clear();
    field->removeFromSuperview();
    EXPECT_EQ(app.window()->firstResponder(), nullptr);
    // Removal does not ask shouldEnd, unlike losing the keyboard to another field. The delegate is
    // only told that editing has ended.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"didEnd"}));
}

TEST_F(FieldFixture, TheClearButtonEmptiesTheField) {
    // The button shows in this mode because SetUp has already made the field first responder.
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    app.typeText("abc");
    app.runUntilIdle();
    // The clear button sits at the right end.
    app.tap({100 + 300 - 5 - 9, 115});
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isFirstResponder());
}

class ViewLog : public ui::TextViewDelegate {
  public:
    int changes = 0;
    // The replacement is compared as a whole, which fits both Return and a typed "\n", since each
    // arrives as a lone line break.
    bool textViewShouldChangeTextInRange(ui::TextView&, TextRange, const std::string& s) override {
        // The feedback page's rule: no line breaks.
        return s != "\n";
    }
    void textViewDidChange(ui::TextView&) override { ++changes; }
};

struct ViewFixture : ::testing::Test {
    testkit::HeadlessApp app;
    std::shared_ptr<ui::TextView> view = std::make_shared<ui::TextView>(Rect{100, 100, 300, 100});
    std::shared_ptr<ViewLog> log = std::make_shared<ViewLog>();
    void SetUp() override {
        view->setFont(gfx::Font::systemFont(15));
        view->setDelegate(log);
        app.show(view);
        ASSERT_TRUE(view->becomeFirstResponder());
    }
};

TEST_F(ViewFixture, TwoHundredCharactersWrapAndKeepTheCaretInView) {
    typeEach(app, twoHundredCharacters());
    EXPECT_EQ(platform::utf16Length(view->text()), 200u);
    EXPECT_GT(view->lines().size(), 4u);
    // The start and end of a line are byte offsets, as they index the UTF-8 text directly. Each
    // line must fit the 300-wide view less the padding on both sides, with one unit of tolerance.
    for (const auto& l : view->lines())
        EXPECT_LE(
            gfx::measureText(view->text().substr(l.start, l.end - l.start), view->font()).width,
            300 - 2 * ui::TextView::kLineFragmentPadding + 1);
    const Rect caret = *view->caretRect();
    const Rect visible = view->visibleRect();
    EXPECT_GT(view->contentOffset().y, 0);
    EXPECT_GE(caret.minY(), visible.minY());
    EXPECT_LE(caret.maxY(), visible.maxY());
    EXPECT_GE(caret.minX(), visible.minX());
    EXPECT_LE(caret.maxX(), visible.maxX());
}

TEST_F(ViewFixture, LineBreaksGoThroughTheRule) {
    app.typeText("第一行");
    app.pressKey(ui::Key::Return);
    app.typeText("\n");
    EXPECT_EQ(view->text(), "第一行");
    // Only 第一行 counted as a change; the two refused breaks did not.
    EXPECT_EQ(log->changes, 1);
    // This relies on the view not keeping its delegate alive: dropping the fixture's pointer is
    // enough to remove the rule.
    log.reset();  // no rule: Return breaks the line
    app.pressKey(ui::Key::Return);
    app.typeText("二");
    EXPECT_EQ(view->text(), "第一行\n二");
    ASSERT_EQ(view->lines().size(), 2u);
    // A hard line ends at a line break in the text and not where the view wrapped it.
    EXPECT_TRUE(view->lines()[0].hard);
}

// In UTF-16 units the lines start at 0, 4 and 10, the breaks are at 3 and 9, and the text ends at
// 12. Down from column 5 is clamped to 12, which is column 2. The next Up goes to 4 + 2 = 6, so
// the column is taken from the clamped place and not remembered from before. Up on the first line
// goes to the start.
TEST_F(ViewFixture, UpDownHomeAndEndMoveByLine) {
    // Ideographs are all one width, so columns line up.
    view->setText("一二三\n四五六七八\n九十");
    view->setSelectedRange({5, 0});  // after 四
    app.pressKey(ui::Key::Home);
    EXPECT_EQ(view->selectedRange(), (TextRange{4, 0}));
    app.pressKey(ui::Key::End);
    EXPECT_EQ(view->selectedRange(), (TextRange{9, 0}));
    app.pressKey(ui::Key::Down);  // past the end of the short last line
    EXPECT_EQ(view->selectedRange(), (TextRange{12, 0}));
    app.pressKey(ui::Key::Up);  // two characters in, on the middle line
    EXPECT_EQ(view->selectedRange(), (TextRange{6, 0}));
    app.pressKey(ui::Key::Up);
    EXPECT_EQ(view->selectedRange(), (TextRange{2, 0}));
    app.pressKey(ui::Key::Up);
    EXPECT_EQ(view->selectedRange(), (TextRange{0, 0}));
}

TEST_F(ViewFixture, CompositionInAWrappedViewThenCommit) {
    app.typeText("反馈");
    app.compose("fan'kui", 7);
    EXPECT_EQ(view->text(), "反馈");
    EXPECT_EQ(log->changes, 1);
    app.typeText("反馈");
    EXPECT_EQ(view->text(), "反馈反馈");
    // The composition added no change of its own; the commit is the second one.
    EXPECT_EQ(log->changes, 2);
}

}  // namespace

namespace {

// Typing into a long text costs what typing into a short one does: each
// keystroke lays out a few pieces near the caret, not the whole text.
TEST_F(FieldFixture, AKeystrokeInALongTextLaysOutOnlyWhatChanged) {
    std::string start;
    for (int i = 0; i < 300; ++i) start += "聊天chat 12 ";  // 3,000 characters
    field->setText(start);
    // Laying out the initial 3,000 characters happens here, before perKey takes its first reading.
    app.render();
    // The counter only accumulates, so the cost is the difference between two readings averaged
    // over 50 keys. The caret is asked for after each key to include the work of placing it, and
    // the final render adds the cost of drawing.
    const auto perKey = [&](auto&& key) {
        const uint64_t before = field->shownLine().measuredChars();
        for (int i = 0; i < 50; ++i) {
            key();
            (void)field->caretRect();
        }
        app.render();
        return (field->shownLine().measuredChars() - before) / 50;
    };
    const uint64_t atEnd = perKey([&] { app.typeText("x"); });
    app.pressKey(ui::Key::Home);
    const uint64_t atStart = perKey([&] { app.typeText("y"); });
    const uint64_t deleting = perKey([&] { app.pressKey(ui::Key::Delete); });
    // The bound depends on the piece size and not on the text length, so laying out the whole text
    // on each key would fail it once the text is much longer than four pieces.
    for (uint64_t n : {atEnd, atStart, deleting}) EXPECT_LE(n, 4 * ui::TextLine::kPieceChars);
    // 3,000 characters plus 50 x and 50 y, less the 50 removed by Delete.
    EXPECT_EQ(platform::utf16Length(field->text()), 3100u - 50u);
    // The caret still stands where the text says.
    app.pressKey(ui::Key::End);
    const Rect caret = caretInField();
    EXPECT_LE(caret.maxX(), field->textRect().maxX());
    EXPECT_GE(caret.minX(), field->textRect().minX());
}

// A paste of 30,000 characters is laid out once, and the field shows its end
// next to the caret.
TEST_F(FieldFixture, APasteOfThirtyThousandCharactersIsLaidOutOnce) {
    std::string big;
    for (int i = 0; i < 3000; ++i) big += "聊天chat 12 ";
    ui::Pasteboard::generalPasteboard().setString(big);
    app.pressKey(ui::Key::Letter, ui::KeyModifierControl, 'v');
    EXPECT_EQ(field->text(), big);
    app.render();
    // The count is taken from the start, as the field was empty before the paste. A second full
    // layout would bring it to about 60,000, while the allowance leaves room for a few pieces
    // redone near the caret.
    EXPECT_LE(field->shownLine().measuredChars(), 30000u + 4 * ui::TextLine::kPieceChars);
    const Rect caret = caretInField();
    EXPECT_LE(caret.maxX(), field->textRect().maxX());
    EXPECT_GE(caret.minX(), field->textRect().minX());
    gfx::ImagePtr shot = app.render();
    const Rect c = field->convertRectToView(caret, nullptr);
    // The same strip as in the 200-character test; this text also ends in a space. It shows that
    // the end of the paste was drawn, not merely measured.
    bool ink = false;
    for (int x = int(c.minX()) - 14; x < int(c.minX()) - 1; ++x)
        for (int y = int(c.minY()) + 2; y < int(c.maxY()) - 2; ++y)
            ink |= shot->pixel(x, y).r < 0.5;
    EXPECT_TRUE(ink);
}

}  // namespace
