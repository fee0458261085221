// The keyboard model: the notices and their frames as text inputs take and
// give up the first responder, input and accessory views, and a form sheet
// riding up over the keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace {

using ui::Rect;

struct KeyboardHeard {
    std::string name;
    Rect begin, end;
};

struct KeyboardFixture : ::testing::Test {
    testkit::HeadlessApp app;
    std::vector<KeyboardHeard> heard;
    std::shared_ptr<ui::TextField> a = std::make_shared<ui::TextField>(Rect{100, 100, 200, 30});
    std::shared_ptr<ui::TextField> b = std::make_shared<ui::TextField>(Rect{100, 200, 200, 30});
    void SetUp() override {
        app.show(a);
        app.show(b);
        for (const char* name :
             {ui::kKeyboardWillShowNotification, ui::kKeyboardDidShowNotification,
              ui::kKeyboardWillHideNotification, ui::kKeyboardDidHideNotification}) {
            app.notifications().addObserver(this, name, [this](const platform::Notification& n) {
                auto k = ui::keyboardNotice(n);
                ASSERT_TRUE(k.has_value());
                heard.push_back({n.name, k->frameBegin, k->frameEnd});
            });
        }
    }
    void TearDown() override { app.notifications().removeObserver(this); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const KeyboardHeard& h : heard) out.push_back(h.name);
        return out;
    }
};

const Rect kShown{0, 768 - 352, 1024, 352};
const Rect kGone{0, 768, 1024, 352};

TEST_F(KeyboardFixture, ShowAndHideWithTheLandscapeFrame) {
    ASSERT_TRUE(a->becomeFirstResponder());
    ASSERT_EQ(heard.size(), 1u);  // at once, in the call
    EXPECT_EQ(heard[0].name, ui::kKeyboardWillShowNotification);
    EXPECT_EQ(heard[0].begin, kGone);
    EXPECT_EQ(heard[0].end, kShown);
    EXPECT_TRUE(app.window()->keyboard().isVisible());
    app.advance(ui::Keyboard::kAnimationDuration);
    EXPECT_EQ(names(), (std::vector<std::string>{ui::kKeyboardWillShowNotification,
                                                 ui::kKeyboardDidShowNotification}));
    EXPECT_EQ(app.window()->keyboard().hostView()->frame(), kShown);
    heard.clear();
    a->resignFirstResponder();
    app.advance(ui::Keyboard::kAnimationDuration);
    EXPECT_EQ(names(), (std::vector<std::string>{ui::kKeyboardWillHideNotification,
                                                 ui::kKeyboardDidHideNotification}));
    EXPECT_EQ(heard[0].begin, kShown);
    EXPECT_EQ(heard[0].end, kGone);
    // The keys leave the window once hidden.
    EXPECT_EQ(app.window()->keyboard().hostView()->superview(), nullptr);
}

TEST_F(KeyboardFixture, HandingOverBetweenFieldsKeepsTheKeyboardUp) {
    a->becomeFirstResponder();
    app.advance(0.3);
    heard.clear();
    b->becomeFirstResponder();
    app.advance(0.3);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(app.window()->keyboard().isVisible());
}

// The return key says what the field taking the keys asks for: a search
// field's is the system's blue one, a plain field's grey; handing over
// between the two redraws it.
TEST_F(KeyboardFixture, TheReturnKeyIsTheFieldsKind) {
    a->setReturnKeyType(ui::ReturnKeyType::Search);
    const ui::Point returnKey{1024 - 20, kShown.y() + 10 + 75 + 12 + 10};
    a->becomeFirstResponder();
    app.advance(ui::Keyboard::kAnimationDuration);
    const gfx::Color search = app.pixel(int(returnKey.x), int(returnKey.y));
    EXPECT_GT(search.b, 0.8);
    EXPECT_LT(search.r, 0.3);
    b->becomeFirstResponder();
    app.advance(ui::Keyboard::kAnimationDuration);
    const gfx::Color plain = app.pixel(int(returnKey.x), int(returnKey.y));
    EXPECT_NEAR(plain.r, plain.b, 0.1);
}

TEST_F(KeyboardFixture, InputViewAndAccessoryGiveTheHeight) {
    // The face picker (352 high in the screens) and a 44-point bar above it.
    auto faces = std::make_shared<ui::View>(Rect{0, 200, 1024, 300});
    auto accessory = std::make_shared<ui::View>(Rect{0, 0, 1024, 44});
    a->setInputView(faces);
    a->setInputAccessoryView(accessory);
    a->becomeFirstResponder();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].end, (Rect{0, 768 - 344, 1024, 344}));
    EXPECT_EQ(faces->superview(), app.window()->keyboard().hostView());
    EXPECT_EQ(faces->frame(), (Rect{0, 44, 1024, 300}));
    // Back to the system keys: the frame changes while shown.
    heard.clear();
    a->setInputView(nullptr);
    a->setInputAccessoryView(nullptr);
    a->reloadInputViews();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, ui::kKeyboardWillShowNotification);
    EXPECT_EQ(heard[0].end, kShown);
    // The height is a setting.
    heard.clear();
    app.window()->keyboard().setSystemHeight(264);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].end, (Rect{0, 768 - 264, 1024, 264}));
}

TEST_F(KeyboardFixture, ResignThenBecomeAgainPostsHideThenShow) {
    // The chat bar's face button: the field resigns and takes the keyboard again.
    a->becomeFirstResponder();
    app.advance(0.3);
    heard.clear();
    a->resignFirstResponder();
    a->setInputView(std::make_shared<ui::View>(Rect{0, 200, 1024, 352}));
    a->becomeFirstResponder();
    EXPECT_EQ(names(), (std::vector<std::string>{ui::kKeyboardWillHideNotification,
                                                 ui::kKeyboardWillShowNotification}));
    EXPECT_EQ(heard[1].end, kShown);
}

TEST_F(KeyboardFixture, ATextViewBringsItTooAndTheUserInfoHasTheFrame) {
    auto v = std::make_shared<ui::TextView>(Rect{400, 100, 300, 100});
    app.show(v);
    platform::ValueDict info;
    app.notifications().addObserver(this, ui::kKeyboardWillShowNotification,
                                    [&](const platform::Notification& n) { info = n.userInfo; });
    v->becomeFirstResponder();
    const platform::Value* end = info.find(ui::kKeyboardFrameEndUserInfoKey);
    ASSERT_NE(end, nullptr);
    ASSERT_NE(end->array(), nullptr);
    ASSERT_EQ(end->array()->size(), 4u);
    EXPECT_EQ((*end->array())[1].toDouble(), 768 - 352);
    EXPECT_EQ((*end->array())[3].toDouble(), 352);
    EXPECT_EQ(info.find(ui::kKeyboardAnimationDurationUserInfoKey)->toDouble(), 0.25);
}

TEST(FormSheet, RidesUpOverTheKeyboardAndBackDown) {
    testkit::HeadlessApp app;
    auto root = std::make_shared<ui::ViewController>();
    app.showController(root);
    auto sheet = std::make_shared<ui::ViewController>();
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    root->presentViewController(sheet, false);
    const Rect centred{(1024 - 540) / 2.0, (768 - 620) / 2.0, 540, 620};
    EXPECT_EQ(sheet->view()->frame(), centred);
    EXPECT_TRUE(sheet->view()->clipsToBounds());
    auto field = std::make_shared<ui::TextField>(Rect{20, 20, 300, 30});
    sheet->view()->addSubview(field);
    field->becomeFirstResponder();
    app.advance(0.3);
    // As high as the status bar allows (its bottom cannot clear the keys).
    EXPECT_EQ(sheet->view()->frame(), (Rect{centred.x(), 20, 540, 620}));
    field->resignFirstResponder();
    app.advance(0.3);
    EXPECT_EQ(sheet->view()->frame(), centred);
    // Presented while the keyboard is up, it starts up there.
    auto other = std::make_shared<ui::TextField>(Rect{20, 20, 300, 30});
    app.show(other);
    other->becomeFirstResponder();
    root->dismissViewController(false);
    auto second = std::make_shared<ui::ViewController>();
    second->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    root->presentViewController(second, false);
    EXPECT_EQ(second->view()->frame().y(), 20);
}

TEST(FormSheet, ACrossDissolveFadesInInsteadOfSliding) {
    testkit::HeadlessApp app;
    auto root = std::make_shared<ui::ViewController>();
    app.showController(root);
    auto sheet = std::make_shared<ui::ViewController>();
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    sheet->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    root->presentViewController(sheet, true);
    EXPECT_EQ(sheet->view()->frame().y(), (768 - 620) / 2.0);  // in place at once
    EXPECT_EQ(sheet->view()->superview()->alpha(), 1);         // the model value
    app.advance(0.15);
    // Half way the dimming layer (and the sheet) show at about half strength.
    const double shown = app.pixel(100, 384).r;
    app.advance(0.2);
    const double done = app.pixel(100, 384).r;
    EXPECT_GT(shown, done);  // the darkening grows as it fades in
}

// A desktop's physical keyboard: no system keys come up, the notices still
// come with the height the keys take (none), and what a responder shows
// above or instead of the keys (its accessory, its input view) still comes.
TEST_F(KeyboardFixture, WithoutSystemKeysTheNoticesTellNoHeight) {
    auto& keys = app.window()->keyboard();
    keys.setSystemKeysShown(false);
    ASSERT_TRUE(a->becomeFirstResponder());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, ui::kKeyboardWillShowNotification);
    EXPECT_EQ(heard[0].end, (Rect{0, 768, 1024, 0}));
    EXPECT_TRUE(keys.isVisible());
    EXPECT_FALSE(keys.hostView() && keys.hostView()->window());
    app.advance(ui::Keyboard::kAnimationDuration);
    EXPECT_EQ(names(), (std::vector<std::string>{ui::kKeyboardWillShowNotification,
                                                 ui::kKeyboardDidShowNotification}));
    // A field with an accessory: the accessory alone, at the bottom.
    auto bar = std::make_shared<ui::View>(Rect{0, 0, 1024, 44});
    b->setInputAccessoryView(bar);
    ASSERT_TRUE(b->becomeFirstResponder());
    EXPECT_EQ(heard.back().end, (Rect{0, 768 - 44, 1024, 44}));
    app.advance(ui::Keyboard::kAnimationDuration);
    ASSERT_TRUE(bar->window());
    EXPECT_EQ(bar->convertRectToView(bar->bounds(), nullptr), (Rect{0, 768 - 44, 1024, 44}));
    // The touch screen's keys back: they come up under the accessory.
    keys.setSystemKeysShown(true);
    EXPECT_EQ(heard.back().end, (Rect{0, 768 - 352 - 44, 1024, 352 + 44}));
    b->resignFirstResponder();
    app.advance(ui::Keyboard::kAnimationDuration);
    EXPECT_FALSE(keys.isVisible());
}

}  // namespace
