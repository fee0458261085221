// The chat input bar: its elements on pages 0 and 1, the keyboard follow,
// the face picker, the 145 limit, sending with the immediate and the late
// result codes, the whisper switch and the chat target popover.
#include <gtest/gtest.h>

#include "app/room/screen/LRSendGiftViewController.h"
#include "app/widgets/MYShowBoxScrollView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "tests/app/room/chat/ChatFixture.h"

namespace input_bar_test {

using chattest::ChatFixture;
using chattest::Screen;

// Exercises the input bar through the room screen: openPage builds the bar, tests act on the
// field, the buttons and the result callback, and the outcome is read from the field, the tip, the
// alerts and the recorded SendChat calls. A line is judged twice. The code SendChat returns
// decides at once whether the text stays, and a later OnSendChatLineResult can bring a refused
// line back, so the screen has to remember what it sent. Whisper mode and the chosen target
// together decide how a line is addressed. Changing page rebuilds the bar, so buttons must be
// looked up again while the text field carries over.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Turns a bar element into a comparable string, so one table can describe buttons, pictures,
// labels and the field. A button or image view without a picture gives "(none)", and an unexpected
// type gives its class name, which then shows in the failed comparison.
std::string imageOf(const ui::ViewPtr& v) {
    if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) {
        auto img = b->backgroundImageForState(ui::ControlStateNormal);
        return img ? img->name() : "(none)";
    }
    if (auto iv = std::dynamic_pointer_cast<ui::ImageView>(v))
        return iv->image() ? iv->image()->name() : "(none)";
    if (auto l = std::dynamic_pointer_cast<ui::Label>(v)) return "label " + l->text();
    if (std::dynamic_pointer_cast<ui::TextField>(v)) return "field";
    return v->className();
}

struct Element {
    // In the coordinates of the box inside the bar, not of the screen.
    ui::Rect frame;
    std::string shows;
};

struct BarCase {
    const char* name;
    int page;
    // Listed in subview order, because the test compares by index.
    std::vector<Element> elements;
};

class BarLayout : public ChatFixture, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarLayout, TheBarHoldsItsElementsLeftToRight) {
    const auto& c = GetParam();
    openPage(c.page);
    // The cast is itself a check: the bar must be an image view for its background picture to be
    // read below.
    auto b = std::dynamic_pointer_cast<ui::ImageView>(bar());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->frame(), (ui::Rect{165, 718, 775, 50}));
    EXPECT_EQ(b->image()->name(), "BG_room_chat_tool");
    EXPECT_TRUE(b->isUserInteractionEnabled());
    ASSERT_EQ(b->subviews().size(), 1u);
    const auto& box = b->subviews()[0];
    EXPECT_EQ(box->frame(), (ui::Rect{0, 0, 775, 50}));
    // Has to stop the test on a mismatch, since the loop indexes the subviews by the expected
    // count.
    ASSERT_EQ(box->subviews().size(), c.elements.size());
    for (size_t i = 0; i < c.elements.size(); ++i) {
        EXPECT_EQ(box->subviews()[i]->frame(), c.elements[i].frame) << i;
        EXPECT_EQ(imageOf(box->subviews()[i]), c.elements[i].shows) << i;
    }
    // Page 1 has no "对" label and no target button, so the face button moves from index 4 to index
    // 2.
    EXPECT_EQ(box->viewWithTag(Screen::kFaceButtonTag), box->subviews()[c.page == 0 ? 4 : 2]);
    EXPECT_EQ(screen->chatTextField()->returnKeyType(), ui::ReturnKeyType::Send);
}

// The frames follow from each other. On page 0 the input background starts at 332 and is 305 wide,
// ending at 637, and the next button starts 25 further at 662. On page 1 it starts at 180 and is
// 452 wide, ending at 632, with the button at 657. On both pages the field lies 5 inside its
// background on each side, for example 337 and 295 within 332 and 305.
INSTANTIATE_TEST_SUITE_P(
    Pages, BarLayout,
    ::testing::Values(BarCase{"PublicPage",
                              0,
                              {{{15, 0, 25, 50}, "label 对"},
                               {{40, 12, 107, 32}, "BG_room_input"},
                               {{177, 12.5, 95, 25}, "Icon_room_private_chat_selected"},
                               {{207, 11, 85, 28}, "label [ 悄悄的说 ] "},
                               {{287, 14, 25, 25}, "Icon_room_face"},
                               {{332, 10, 305, 32}, "BG_room_input"},
                               {{337, 16, 295, 20}, "field"},
                               {{662, 10, 32.5, 32.5}, "Icon_room_he"},
                               {{724.5, 14, 25, 25}, "Icon_room_send_gift"}}},
                      BarCase{"PrivatePage",
                              1,
                              {{{25, 12.5, 95, 25}, "Icon_room_private_chat_selected"},
                               {{55, 11, 85, 28}, "label [ 悄悄的说 ] "},
                               {{135, 14, 25, 25}, "Icon_room_face"},
                               {{180, 10, 452, 32}, "BG_room_input"},
                               {{185, 16, 442, 20}, "field"},
                               {{657, 10, 32.5, 32.5}, "Icon_room_he"},
                               {{719.5, 14, 25, 25}, "Icon_room_send_gift"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatFixture, TheTypedTextSurvivesARebuildOfTheBar) {
    openPage(Screen::kPublicChatPage);
    auto field = screen->chatTextField();
    field->setText("half a line");
    screen->switchWithIndex(Screen::kPrivateChatPage);
    // The same field object is moved into the new bar, not replaced by a copy, so text and any
    // pointer to it stay valid across the rebuild.
    EXPECT_EQ(screen->chatTextField(), field);
    EXPECT_EQ(field->text(), "half a line");
    EXPECT_EQ(field->superview(), barBox());
}

TEST_F(ChatFixture, TheBarRidesOnTheKeyboardAndComesBack) {
    openPage(Screen::kPublicChatPage);
    auto field = screen->chatTextField();
    ASSERT_TRUE(field->becomeFirstResponder());
    app.runUntilIdle();
    // Taken from the window so that the expected position follows the keyboard's real height. With
    // a height of 352 the bar's top would be 768 - 352 - 50 = 366.
    const double k = app.window()->keyboard().frame().height();
    ASSERT_GT(k, 0);
    EXPECT_EQ(bar()->frame(), (ui::Rect{0, 768 - k - 50, 1024, 50}));
    // The bar grows to the full 1024 width and starts at 0, so its box shifts right by the 165 the
    // bar moved left. The elements keep their horizontal place on the screen.
    EXPECT_DOUBLE_EQ(barBox()->frame().x(), 165);
    field->resignFirstResponder();
    // Time has to pass for the bar to travel back down before its frame is read.
    app.advance(0.5);
    EXPECT_EQ(bar()->frame(), (ui::Rect{165, 718, 775, 50}));
    EXPECT_DOUBLE_EQ(barBox()->frame().x(), 0);
}

// ---- faces ------------------------------------------------------------------------------------

TEST_F(ChatFixture, TheFaceButtonSwapsTheKeyboardForThePickerAndBack) {
    openPage(Screen::kPublicChatPage);
    auto face =
        std::dynamic_pointer_cast<ui::Button>(barBox()->viewWithTag(Screen::kFaceButtonTag));
    ASSERT_NE(face, nullptr);
    screen->faceChatAction(*face);
    app.runUntilIdle();
    auto picker = screen->chatFaceView();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(screen->isShowChatFace());
    EXPECT_EQ(imageOf(face), "Icon_keybroad");
    // The picker takes the keyboard's place as the field's input view, which is why the field must
    // be first responder for it to be seen.
    EXPECT_EQ(screen->chatTextField()->inputView(), picker);
    EXPECT_TRUE(screen->chatTextField()->isFirstResponder());
    EXPECT_EQ(picker->frame().size, (ui::Size{1024, 352}));
    const auto faces = screen->roomEnvironment().router().chatFaceList();
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(picker->totalCount(), int(faces.size()));

    // A face box: its button with the face's picture; past the faces, empty.
    auto box = screen->styleBoxViewCellWithIndex(1);
    ASSERT_EQ(box->subviews().size(), 1u);
    auto button = std::dynamic_pointer_cast<ui::Button>(box->subviews()[0]);
    EXPECT_EQ(button->frame(), (ui::Rect{17.5, 32, 50, 50}));
    EXPECT_EQ(imageOf(button), faces[1]);
    // The tag carries the face's index along with the button, and the button is all that
    // selectedItemIndex1 is given.
    EXPECT_EQ(button->tag(), 1);
    // Valid indexes end at size - 1, so this is the first one past the faces. It must give an
    // empty box, not fail, since a page of the picker can have places left over.
    EXPECT_TRUE(screen->styleBoxViewCellWithIndex(int(faces.size()))->subviews().empty());

    // Picking it types its code and the keyboard comes back.
    screen->chatTextField()->setText("hi ");
    screen->selectedItemIndex1(*button);
    const auto code =
        screen->roomEnvironment().utility().getChatFaceStringExpressWithImageName(faces[1]);
    ASSERT_TRUE(code);
    // The code is added behind the text already typed, not put in its place.
    EXPECT_EQ(screen->chatTextField()->text(), "hi " + *code);
    EXPECT_FALSE(screen->isShowChatFace());
    EXPECT_EQ(imageOf(face), "Icon_room_face");
    // No input view of its own means that the field uses the normal keyboard.
    EXPECT_EQ(screen->chatTextField()->inputView(), nullptr);
    EXPECT_TRUE(screen->chatTextField()->isFirstResponder());

    // Twice: the keyboard again.
    screen->faceChatAction(*face);
    // The second press undoes the first, leaving the state as it was before both.
    screen->faceChatAction(*face);
    EXPECT_FALSE(screen->isShowChatFace());
    EXPECT_EQ(screen->chatTextField()->inputView(), nullptr);
}

// A starting text and what may still be added to it. Typing and picking are tried separately, each
// from the same start, so neither uses up room for the other.
struct LimitCase {
    const char* name;
    int faces;     // codes already in the field
    int letters;   // letters already in the field
    bool typing;   // a letter typed is taken
    bool picking;  // a face picked is taken
};

class LineLimitOnScreen : public ChatFixture, public ::testing::WithParamInterface<LimitCase> {};

// Typing and picking reach the field by different routes, so the limit has to hold on both.
TEST_P(LineLimitOnScreen, FacesCountOneTowardsThe145) {
    const auto& c = GetParam();
    openPage(Screen::kPublicChatPage);
    const auto faces = screen->roomEnvironment().router().chatFaceList();
    const auto code =
        *screen->roomEnvironment().utility().getChatFaceStringExpressWithImageName(faces[0]);
    const std::string start = repeat(code, c.faces) + repeat("a", c.letters);
    auto field = screen->chatTextField();
    field->setText(start);
    ASSERT_TRUE(field->becomeFirstResponder());
    app.typeText("b");
    // A refused letter leaves the text exactly as it was: nothing is cut off to make room.
    EXPECT_EQ(field->text(), c.typing ? start + "b" : start);

    // Put back because the typed letter may have been taken.
    field->setText(start);
    auto button =
        std::dynamic_pointer_cast<ui::Button>(screen->styleBoxViewCellWithIndex(0)->subviews()[0]);
    screen->selectedItemIndex1(*button);
    EXPECT_EQ(field->text(), c.picking ? start + code : start);
    EXPECT_TRUE(field->isFirstResponder());  // back to the keyboard either way

    // Deleting is always taken.
    field->setText(start);
    app.pressKey(ui::Key::Backspace);
    // Only "shorter" is required, so the test does not fix how much of a face code one Backspace
    // removes. At 145 this also shows that a full field can still be edited.
    EXPECT_LT(field->text().size(), start.size());
}

// 144 letters leave room for one more, and 145 leave none. One face and 143 letters count as 144,
// so one more fits however many characters the code is written with. 145 faces, or 100 faces and
// 45 letters, are full.
INSTANTIATE_TEST_SUITE_P(Fields, LineLimitOnScreen,
                         ::testing::Values(LimitCase{"Letters144", 0, 144, true, true},
                                           LimitCase{"Letters145", 0, 145, false, false},
                                           LimitCase{"OneFaceIsOne", 1, 143, true, true},
                                           LimitCase{"FacesOnly145", 145, 0, false, false},
                                           LimitCase{"FacesAndLetters145", 100, 45, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- sending ----------------------------------------------------------------------------------

struct SendCase {
    const char* name;
    // What the environment answers to SendChat, set before Return is pressed.
    int code;
    // Empty when no tip may appear.
    const char* tip;
    bool kept;  // the text stays in the field
    // Whether an alert comes up, which is separate from the tip.
    bool guestAlert;
};

class BarSendCodes : public ChatFixture, public ::testing::WithParamInterface<SendCase> {};

TEST_P(BarSendCodes, TheAnswerIsShownAndARefusedLineStays) {
    const auto& c = GetParam();
    openPage(Screen::kPublicChatPage);
    chatEnv->code = c.code;
    auto field = screen->chatTextField();
    ASSERT_TRUE(field->becomeFirstResponder());
    app.typeText("hello");
    app.pressKey(ui::Key::Return);
    app.runUntilIdle();
    // The line goes out exactly once whatever the answer, so the refusal comes from the call's
    // code and not from a check made before it.
    EXPECT_EQ(chatEnv->callsOf("SendChat"), (roomtest::Calls{"SendChat 0 0 [hello] public"}));
    EXPECT_EQ(tip(), c.tip);
    // Keeping a refused line lets the user change it and send again.
    EXPECT_EQ(field->text(), c.kept ? "hello" : "");
    // The keyboard goes away after a refusal too, not only after a line that was taken.
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(alerts().size(), c.guestAlert ? 1u : 0u);
}

// Of these codes only 5 clears the field. 1003 raises the alert in place of a tip, and an unknown
// code such as 77 keeps the text without saying anything.
INSTANTIATE_TEST_SUITE_P(
    Codes, BarSendCodes,
    ::testing::Values(SendCase{"Queued", 5, "", false, false},
                      SendCase{"Muted", 1, "您已被管理员禁言！", true, false},
                      SendCase{"Hermit", 2, "您当前为隐身状态，请取消隐身后再进行此操作！", true,
                               false},
                      SendCase{"TargetGone", 3, "不是有效的用户，请重新选择聊天对象!", true, false},
                      SendCase{"Empty", 4, "发送信息不能为空！", true, false},
                      SendCase{"TargetHermit", 6, "对方是隐身状态，请使用私聊！", true, false},
                      SendCase{"Guest", 1003, "", true, true},
                      SendCase{"Unknown", 77, "", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A line as the bar hands it over on page 0 (everybody, shown in public).
services::room::LRSentChatLine sentLine(const std::string& text) {
    // Results are matched to sent lines by this value, so it has to agree with what the screen
    // sent, or the line would count as one from elsewhere.
    return {0, 0, text, true};
}

struct LateCase {
    const char* name;
    // A late result, numbered differently from the codes SendChat returns at once.
    int result;
    const char* tip;
    bool back;  // the line comes back into the empty field
};

class LateResults : public ChatFixture, public ::testing::WithParamInterface<LateCase> {};

// Two lines are sent and only the second is judged by the case, so a screen that gave back the
// oldest line, or the wrong one, would show "first".
TEST_P(LateResults, ALateRefusalTellsWhyAndGivesTheLineBack) {
    const auto& c = GetParam();
    openPage(Screen::kPublicChatPage);
    screen->chatTextField()->setText("first");
    screen->sendAction();
    screen->chatTextField()->setText("second");
    screen->sendAction();
    // Both lines were taken at once. The field must be empty here, because a refused line returns
    // only into an empty field.
    ASSERT_EQ(screen->chatTextField()->text(), "");
    screen->OnSendChatLineResult(-1, sentLine("first"));  // "first" went out
    screen->OnSendChatLineResult(c.result, sentLine("second"));
    EXPECT_EQ(tip(), c.tip);
    EXPECT_EQ(screen->chatTextField()->text(), c.back ? "second" : "");
}

// The numbers do not mean the same as in the immediate answers: 4 was an empty message there and
// is a forbidden word here, and 5 was success there and is a refusal here. Success is now -1. An
// unknown result such as 9 gives neither a tip nor the line back.
INSTANTIATE_TEST_SUITE_P(
    Results, LateResults,
    ::testing::Values(LateCase{"Sent", -1, "", false},
                      LateCase{"Muted", 1, "您已被管理员禁言！", true},
                      LateCase{"Hermit", 2, "您当前为隐身状态，请取消隐身后再进行此操作！", true},
                      LateCase{"TargetLeft", 3, "不是有效的用户，请重新选择聊天对象!", true},
                      LateCase{"ForbiddenWord", 4, "存在非法字符，请重新输入！", true},
                      LateCase{"NoPublicChat", 5, "抱歉，当前的房间不允许公聊！", true},
                      LateCase{"Other", 9, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatFixture, ALateRefusalLeavesANewLineBeingTypedAlone) {
    openPage(Screen::kPublicChatPage);
    screen->chatTextField()->setText("refused later");
    screen->sendAction();
    screen->chatTextField()->setText("typing on");
    screen->OnSendChatLineResult(4, sentLine("refused later"));
    // The refused line is dropped, neither replacing the new text nor being joined to it.
    EXPECT_EQ(screen->chatTextField()->text(), "typing on");
}

// A result names its line: results out of order, a result that never came,
// or a line this screen did not send put nothing wrong back in the field.
struct MatchCase {
    // Three lines, "one", "two" and "three", are waiting for results when these arrive.
    const char* name;
    std::vector<std::pair<int, const char*>> results;  // in the order they arrive
    // The field after the last result, as it is cleared before each one.
    const char* back;
};

class LateResultMatching : public ChatFixture, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(LateResultMatching, TheRefusedLineIsTheOneThatComesBack) {
    const auto& c = GetParam();
    openPage(Screen::kPublicChatPage);
    for (const char* line : {"one", "two", "three"}) {
        screen->chatTextField()->setText(line);
        screen->sendAction();
    }
    for (const auto& [result, line] : c.results) {
        // Emptied so that a refused line has a place to return to, and so that nothing left by an
        // earlier result can pass for the effect of the last.
        screen->chatTextField()->setText("");
        screen->OnSendChatLineResult(result, sentLine(line));
    }
    EXPECT_EQ(screen->chatTextField()->text(), c.back);
}

// A result settles its own line only. In OutOfOrder, -1 settles "three" and the refusal of "one"
// still finds "one". In OneNeverCame, "two" returns although "one" was never answered. In
// AResultTwice, -1 already settled "two", so the following 4 finds no such line waiting and the
// field stays empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, LateResultMatching,
    ::testing::Values(MatchCase{"OutOfOrder", {{-1, "three"}, {4, "one"}}, "one"},
                      MatchCase{"OneNeverCame", {{4, "two"}}, "two"},
                      MatchCase{"TheLastAfterTwoMissed", {{-1, "one"}, {5, "three"}}, "three"},
                      MatchCase{"ALineSentElsewhere", {{4, "not from here"}}, ""},
                      MatchCase{"AResultTwice", {{-1, "two"}, {4, "two"}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatFixture, ALateResultWhileTheGiftPickerIsOpenReachesTheRoomScreen) {
    openPage(Screen::kPublicChatPage);
    screen->chatTextField()->setText("refused later");
    screen->sendAction();
    auto anchor = std::make_shared<ui::Button>(ui::Rect{724.5, 732, 25, 25});
    screen->view()->addSubview(anchor);
    screen->sendGiftAction(*anchor);
    // Gives the picker time to finish opening before the delegate is examined.
    app.advance(1.0);
    auto picker = screen->sendGiftViewController();
    ASSERT_NE(picker, nullptr);
    // The picker on screen holds the room manager's delegate role.
    auto delegate = chatEnv->roomDelegate.lock();
    // The cast is needed for a fair comparison: a base class part can lie at another address than
    // the object itself.
    ASSERT_EQ(delegate.get(), static_cast<services::room::LRRoomWebClientDelegate*>(picker.get()));
    // Delivered to whoever holds the role, as the room manager would do. The picker must pass it
    // on, or the tip and the line would be lost while it is open.
    delegate->OnSendChatLineResult(4, sentLine("refused later"));
    EXPECT_EQ(tip(), "存在非法字符，请重新输入！");
    EXPECT_EQ(screen->chatTextField()->text(), "refused later");
}

// ---- whisper ------------------------------------------------------------------------------------

std::shared_ptr<ui::Button> whisperSwitch(ChatFixture& f) {
    // Found by position, index 2 on page 0 and index 0 on page 1. Look it up again after anything
    // that rebuilds the bar, since an older pointer belongs to the old bar.
    return std::dynamic_pointer_cast<ui::Button>(
        f.barBox()->subviews()[f.screen->currentSwitchActionIndex() == 0 ? 2 : 0]);
}

TEST_F(ChatFixture, WhisperWithoutATargetIsRefused) {
    openPage(Screen::kPublicChatPage);
    auto s = whisperSwitch(*this);
    screen->privateSwitchAction(*s);
    EXPECT_EQ(tip(), "跟大家聊天不能私聊，请重新选择用户！");
    // The refusal must leave the mode alone, or the next line would go out as a whisper to
    // everybody.
    EXPECT_TRUE(screen->isPublic());
    // The picture with "selected" in its name stands for public mode, and the one without it for
    // whisper mode.
    EXPECT_EQ(imageOf(s), "Icon_room_private_chat_selected");
}

TEST_F(ChatFixture, AWhisperFromPage0IsSentWithItsConversationInView) {
    openPage(Screen::kPublicChatPage);
    screen->setCurrentUserItem(alice);
    auto s = whisperSwitch(*this);
    screen->privateSwitchAction(*s);
    EXPECT_FALSE(screen->isPublic());
    EXPECT_EQ(imageOf(s), "Icon_room_private_chat");
    screen->chatTextField()->setText("just you");
    screen->sendAction();
    // Sending the whisper moves the screen to the private page by itself. That rebuilds the bar,
    // so the switch is looked up again afterwards.
    EXPECT_EQ(screen->currentSwitchActionIndex(), Screen::kPrivateChatPage);
    // Compared with a public line to everybody, the target's ID replaces the 0 and the last word
    // changes to private.
    EXPECT_EQ(chatEnv->callsOf("SendChat"), (roomtest::Calls{"SendChat 2 10 [just you] private"}));
    // The new bar shows whisper mode too.
    EXPECT_EQ(imageOf(whisperSwitch(*this)), "Icon_room_private_chat");
    // Back to public.
    screen->privateSwitchAction(*whisperSwitch(*this));
    EXPECT_TRUE(screen->isPublic());
}

TEST_F(ChatFixture, APublicLineToATargetIsAddressedAndPublic) {
    openPage(Screen::kPublicChatPage);
    screen->setCurrentUserItem(bob);
    screen->chatTextField()->setText("hi bob");
    screen->sendAction();
    EXPECT_EQ(screen->currentSwitchActionIndex(), Screen::kPublicChatPage);
    // Having a target does not make a line private: Bob's ID is sent, yet the line stays public
    // because whisper was never switched on.
    EXPECT_EQ(chatEnv->callsOf("SendChat"), (roomtest::Calls{"SendChat 2 20 [hi bob] public"}));
}

// ---- the chat target popover ----------------------------------------------------------------

TEST_F(ChatFixture, TheTargetButtonOpensTheListAndAChoiceClosesIt) {
    openPage(Screen::kPublicChatPage);
    screen->setCurrentUserItem(bob);
    auto button = screen->currentChatButton();
    EXPECT_EQ(targetTitle(), "Bob");
    screen->showChatUserList(*button);
    // Lets the popover come on screen before its visibility is checked.
    app.runUntilIdle();
    auto popover = screen->chatUserListPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverContentSize(), (ui::Size{180, 230}));
    EXPECT_EQ(popover->popoverArrowDirection(), ui::PopoverArrowDirectionDown);
    auto list = screen->roomChatUserListviewController();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(popover->contentViewController(), list);
    // Everybody, Bob (a partner), then Alice and Bob from the mics: Bob once.
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);

    // Alice.
    list->didSelectRowAtIndexPath(*list->tableView(), {0, 2});
    app.runUntilIdle();
    // The rows are everybody, Bob, Alice, because a partner comes before users found on the mics.
    // Row 2 is therefore Alice.
    EXPECT_EQ(targetId(), kAliceId);
    EXPECT_EQ(targetTitle(), "Alice");
    EXPECT_FALSE(popover->isPopoverVisible());

    // Whisper on, then everybody: public again with a new bar.
    screen->privateSwitchAction(*whisperSwitch(*this));
    ASSERT_FALSE(screen->isPublic());
    // Kept to show below that the choice of everybody builds another bar. Holding the pointer also
    // prevents a new bar from getting the same address.
    auto oldBar = bar();
    screen->showChatUserList(*screen->currentChatButton());
    app.runUntilIdle();
    EXPECT_NE(screen->chatUserListPopover(), popover);          // a new one each time
    EXPECT_EQ(screen->roomChatUserListviewController(), list);  // made once
    list->didSelectRowAtIndexPath(*list->tableView(), {0, 0});
    app.runUntilIdle();
    EXPECT_EQ(targetId(), 0);
    // Whisper needs a target, so choosing everybody has to end it; otherwise the screen would hold
    // the very state the switch refuses to enter.
    EXPECT_TRUE(screen->isPublic());
    EXPECT_NE(bar(), oldBar);
    EXPECT_EQ(targetTitle(), "大家");
    // Asked of the screen again, since the local popover is the earlier one, closed by the first
    // choice.
    EXPECT_FALSE(screen->chatUserListPopover()->isPopoverVisible());
}

}  // namespace input_bar_test
