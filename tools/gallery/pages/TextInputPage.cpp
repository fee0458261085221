// Text input: a login field with its clear button, a password field, the
// feedback page's text view (no line breaks, at most 50 units, the count
// left), and the room's chat bar, whose field takes at most 145 characters
// and which rides up over the keyboard while its field is edited.
#include "platform/foundation/TextCodec.h"
#include "platform/testkit/HeadlessApp.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tools/gallery/LivePage.h"

namespace {

using gfx::Color;
using ui::Rect;

// Shows text fields, a text view and a chat bar that share one delegate object. The delegate
// enforces the limits: the chat field's is checked before a change is accepted, the text view's is
// applied by cutting the text afterwards. Its callbacks write to the status and count labels, so
// both must be set before editing starts. A keyboard observer moves the chat bar up or back to its
// home frame, and the script types more than the chat field accepts.
constexpr size_t kChatLimit = 145;
constexpr size_t kFeedbackLimit = 50;
// Tells the chat field from the two login fields, which have the same delegate but no limit.
constexpr int kChatFieldTag = 900016;
// Resting frame at the window's bottom edge, used both to create the bar and to bring it back.
const Rect kBarHome{165, 768 - 50, 775, 50};

class Page : public ui::TextFieldDelegate, public ui::TextViewDelegate {
  public:
    std::shared_ptr<ui::Label> status, left;
    std::weak_ptr<ui::TextField> chat;
    std::weak_ptr<ui::View> bar;

    // Deletions arrive with an empty string and pass even when the field is full. An insertion is
    // taken whole or refused whole: at 144 units one more makes 145 and passes, two more are
    // refused. Lengths are in UTF-16 units, so a character outside the basic plane counts as two.
    bool textFieldShouldChangeCharactersInRange(ui::TextField& f, ui::TextRange,
                                                const std::string& s) override {
        if (f.tag() != kChatFieldTag || s.empty()) return true;
        return platform::utf16Length(f.text()) + platform::utf16Length(s) <= kChatLimit;
    }
    void textFieldDidChange(ui::TextField& f) override {
        status->setText("textFieldDidChange: " + std::to_string(platform::utf16Length(f.text())) +
                        " units");
    }
    bool textFieldShouldReturn(ui::TextField& f) override {
        status->setText("textFieldShouldReturn: \"" + f.text().substr(0, 40) + "\"");
        return true;
    }
    // Refuses the newline that the return key would insert.
    bool textViewShouldChangeTextInRange(ui::TextView&, ui::TextRange,
                                         const std::string& s) override {
        return s != "\n";
    }
    void textViewDidChange(ui::TextView& v) override {
        // The cut comes before the count. The lengths are unsigned, so taking a length above 50
        // from the limit would wrap to a huge number; after the cut the result lies between 0 and
        // 50.
        if (platform::utf16Length(v.text()) >= kFeedbackLimit)
            v.setText(platform::utf16SubstringTo(v.text(), kFeedbackLimit));
        left->setText(std::to_string(kFeedbackLimit - platform::utf16Length(v.text())));
    }
};

// Makes a field with the common look and adds it to the window; the caller sets the delegate.
std::shared_ptr<ui::TextField> field(ui::Window& w, const Rect& frame, const std::string& holder) {
    auto f = std::make_shared<ui::TextField>(frame);
    f->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    f->setPlaceholder(holder);
    f->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    f->setFont(gfx::Font::systemFont(21));
    w.addSubview(f);
    return f;
}

std::shared_ptr<void> build(ui::Window& w) {
    gallery::pageTitle(w,
                       "文本输入 Text input: caret, selection, clipboard, composition, keyboard");
    auto page = std::make_shared<Page>();
    page->status = gallery::pageCaption(w, {20, 64, 980, 20}, "点一个输入框 (tap a field)");
    auto name = field(w, {40, 100, 400, 40}, "Lumora帐号/用户名");
    name->setDelegate(page);
    auto password = field(w, {40, 150, 400, 40}, "密码");
    password->setSecureTextEntry(true);
    password->setText("secret12");
    password->setDelegate(page);

    auto box = std::make_shared<ui::View>(Rect{500, 95, 480, 203});
    box->setBackgroundColor(Color::whiteColor());
    box->setCornerRadius(8);
    box->setBorderWidth(1);
    box->setBorderColor(Color::white(0.75));
    w.addSubview(box);
    auto feedback = std::make_shared<ui::TextView>(Rect{505, 100, 470, 193});
    feedback->setFont(gfx::Font::systemFont(15));
    feedback->setBackgroundColor(Color::clear());
    feedback->setReturnKeyType(ui::ReturnKeyType::Done);
    feedback->setText("意见反馈：房间里的视频有时候会卡住 (feedback)");
    feedback->setDelegate(page);
    w.addSubview(feedback);
    page->left = std::make_shared<ui::Label>(Rect{900, 300, 80, 20});
    page->left->setTextAlignment(gfx::TextAlignment::Right);
    // The first count is worked out here, because the text was set before the delegate: 28 units
    // leave 22.
    page->left->setText(std::to_string(kFeedbackLimit - platform::utf16Length(feedback->text())));
    w.addSubview(page->left);

    // The chat bar: it follows the keyboard while its field is the first responder.
    auto bar = std::make_shared<ui::View>(kBarHome);
    bar->setBackgroundColor(Color::rgba(0.16, 0.13, 0.22));
    bar->setCornerRadius(4);
    auto input = std::make_shared<ui::View>(Rect{40, 10, 560, 32});
    input->setBackgroundColor(Color::rgba(0.3, 0.27, 0.38));
    input->setCornerRadius(6);
    bar->addSubview(input);
    // The field is a child of the bar, beside the input background and not inside it, so its frame
    // is in the bar's coordinates and it moves with the bar.
    auto chat = std::make_shared<ui::TextField>(Rect{45, 16, 550, 20});
    chat->setTag(kChatFieldTag);
    chat->setFont(gfx::Font::systemFont(15));
    chat->setTextColor(Color::whiteColor());
    chat->setReturnKeyType(ui::ReturnKeyType::Send);
    chat->setPlaceholder("说点什么 (at most 145 characters)");
    chat->setDelegate(page);
    bar->addSubview(chat);
    w.addSubview(bar);
    page->chat = chat;
    page->bar = bar;
    std::weak_ptr<ui::TextField> weakChat = chat;
    std::weak_ptr<ui::View> weakBar = bar;
    // The observer holds the field and the bar weakly, so it does not keep them alive, and it does
    // nothing once either is gone.
    w.keyboard().observe(page, [weakChat, weakBar](const ui::KeyboardNotice& n, bool showing) {
        auto f = weakChat.lock();
        auto b = weakBar.lock();
        if (!f || !b) return;
        // A keyboard opened for another field leaves the bar at home. While the chat field is
        // edited, the bar takes the full width and sits on the keyboard: with a height of 300, y
        // is 768 - 300 - 50 = 418.
        const bool follow = showing && f->isFirstResponder();
        const Rect to = follow ? Rect{0, 768 - n.height() - 50, 1024, 50} : kBarHome;
        ui::Animator::animateWithDuration(follow ? 0.2 : 0.3, [b, to] { b->setFrame(to); });
    });
    // The caller receives the delegate object itself and can keep it alive by holding the result.
    return page;
}

void script(testkit::HeadlessApp& app) {
    // Hits the chat field at its mid-height: it starts at x 210 and y 734 in the window and is 20
    // high, and the tap lands at 310, 744.
    app.tap({165 + 45 + 100, 768 - 50 + 26});
    // 200 characters typed one by one: the field stops taking them at 145.
    std::string line;
    // Ten characters a round make 200. The field fills after 14 rounds and the first five
    // characters of the next, 聊天cha.
    for (int i = 0; i < 20; ++i) line += "聊天chat 12 ";
    for (size_t i = 0; i < line.size();) {
        size_t next = i;
        // Moves next past one code point, so a piece is three bytes for 聊 and one for c. Cutting
        // at single bytes would split the Chinese characters.
        platform::nextCodePoint(line, &next);
        app.typeText(line.substr(i, next - i));
        i = next;
    }
    // The composition starts with the field already at its limit.
    app.compose("ni'hao", 6);
    // Longer than the bar's 0.2 second ride, so it has come to rest.
    app.advance(0.4);
}

}  // namespace

RC_GALLERY_LIVE_PAGE("textinput", "fields, a text view and the chat bar over the keyboard", build,
                     script);
