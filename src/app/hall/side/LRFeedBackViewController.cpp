/*
 * Builds a short-message form, keeps its remaining-character count current and passes the text to
 * the side-pages environment. loadView creates the controls and viewDidLoad attaches the text
 * view's delegate, so typing then flows through the two textView methods to the counter label. The
 * submit button leads to submitFeedBack, which only starts the sending; the page closes later,
 * when OnFeedBackResult reports success. The bar's right item closes it without sending. Both ways
 * out go through sidepages::dismissFormSheet.
 */
#include "app/hall/side/LRFeedBackViewController.h"

#include "app/base/LRNavigationController.h"
#include "app/hall/side/LRSidePageSupport.h"
#include "app/router/LRViewUitily.h"
#include "platform/foundation/TextCodec.h"
#include "platform/ui/ImageView.h"

using sidepages::label;
using sidepages::picture;
using sidepages::rgb;
using sidepages::text;

namespace {
// The background extends 5 beyond the text view's frame on each side: x 30 against 35, width 480
// against 470, height 203 against 193. Change the two frames together.
const ui::Rect kInputBackground{30, 25, 480, 203};
// Lies within the text view's frame, with its right edge at 465 and its bottom at 218, so it must
// be added after the text view to be drawn over it.
const ui::Rect kWordNum{425, 198, 40, 20};
constexpr int kInputCaps = 20, kButtonCaps = 10;
constexpr const char* kSixPerEmSpace = "\u2006";
}  // namespace

// A null env is replaced by a default one, so side_ is never null and the methods below use it
// unchecked.
LRFeedBackViewController::LRFeedBackViewController(std::shared_ptr<LRSidePagesEnvironment> env,
                                                   std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      side_(env ? std::move(env) : std::make_shared<LRSidePagesEnvironment>()) {}

// The text view is shared and can outlive the page, so its link back is cut here. It is null if
// the view was never loaded.
LRFeedBackViewController::~LRFeedBackViewController() {
    if (inputTextView_) inputTextView_->setDelegate(nullptr);
}

void LRFeedBackViewController::loadView() {
    auto v = std::make_shared<ui::View>(kPageFrame);
    setView(v);

    auto background =
        std::make_shared<ui::ImageView>(picture("BG_textView_input", kInputCaps, kInputCaps));
    background->setFrame(kInputBackground);
    background->setBackgroundColor(gfx::Color::clear());
    v->addSubview(background);

    inputTextView_ = std::make_shared<ui::TextView>(kTextViewFrame);
    inputTextView_->setEditable(true);
    inputTextView_->setFont(gfx::Font::systemFont(15));
    inputTextView_->setReturnKeyType(ui::ReturnKeyType::Done);
    inputTextView_->setBackgroundColor(gfx::Color::clear());
    v->addSubview(inputTextView_);

    // Starts at the full limit, 50, because the field is still empty.
    wordNumLabel_ = label(kWordNum, gfx::Font::boldSystemFont(15), rgb(198, 159, 120),
                          std::to_string(kMaxLength));
    wordNumLabel_->setTextAlignment(gfx::TextAlignment::Right);
    v->addSubview(wordNumLabel_);

    submitButton_ = std::make_shared<ui::Button>(kSubmitFrame);
    submitButton_->setTag(kSubmitButtonTag);
    submitButton_->setBackgroundColor(gfx::Color::clear());
    submitButton_->titleLabel()->setFont(gfx::Font::boldSystemFont(24));
    submitButton_->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateNormal);
    submitButton_->setTitle(text("LRChangeUserMoodViewController", "提交"), ui::ControlStateNormal);
    submitButton_->setBackgroundImage(picture("Btn_feedback_submit", kButtonCaps, kButtonCaps),
                                      ui::ControlStateNormal);
    submitButton_->setBackgroundImage(
        picture("Btn_feedback_submit_selected", kButtonCaps, kButtonCaps),
        ui::ControlStateHighlighted);
    // The page owns the button and the button owns this closure; a strong pointer here would form
    // a cycle and keep the page alive.
    std::weak_ptr<LRBaseViewController> self = weakSelf();
    submitButton_->addAction(
        [self](ui::Control&, const ui::Event*) {
            if (auto s = std::static_pointer_cast<LRFeedBackViewController>(self.lock()))
                s->submitFeedBack();
        },
        ui::ControlEventTouchUpInside);
    v->addSubview(submitButton_);
}

void LRFeedBackViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    // shared_from_this needs a page already owned by a shared_ptr, so this cannot move into the
    // constructor.
    inputTextView_->setDelegate(
        std::static_pointer_cast<LRFeedBackViewController>(shared_from_this()));
    view()->setBackgroundColor(rgb(250, 244, 229));
    // Out of a window the text view cannot take the keyboard yet: it does as
    // the page first comes on screen.
    if (!inputTextView_->becomeFirstResponder()) focusOnAppear_ = true;
}

void LRFeedBackViewController::viewWillAppear(bool animated) {
    LRHallBaseViewController::viewWillAppear(animated);
    setUpBar();
}

// Runs on both appearance calls, so it must stay repeatable. A page outside a navigation stack
// gets no bar, and so no close item.
void LRFeedBackViewController::setUpBar() {
    auto nav = LRNavigationController_();
    if (!nav) return;
    nav->setUpTitleView(text("LRSettingsViewController8", "意见反馈"));
    std::weak_ptr<LRBaseViewController> self = weakSelf();
    nav->setUpRightItem(std::nullopt, std::string("Nav_right_about"), [self] {
        if (auto s = std::static_pointer_cast<LRFeedBackViewController>(self.lock()))
            s->removeCurrentView();
    });
}

void LRFeedBackViewController::viewDidAppear(bool animated) {
    LRHallBaseViewController::viewDidAppear(animated);
    // Again at the form sheet's width.
    setUpBar();
    if (!focusOnAppear_) return;
    // Cleared before the call, so the keyboard is requested once and not at each later appearance.
    focusOnAppear_ = false;
    inputTextView_->becomeFirstResponder();
}

bool LRFeedBackViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation o) const {
    return o == ui::InterfaceOrientation::LandscapeLeft ||
           o == ui::InterfaceOrientation::LandscapeRight;
}

bool LRFeedBackViewController::textViewShouldChangeTextInRange(ui::TextView&, ui::TextRange,
                                                               const std::string& replacement) {
    // The Done key and line breaks change nothing.
    return replacement != "\n";
}

// The limit is applied after the edit, which also covers pasted text: 53 units are cut to 50 and
// the label shows 0, while 12 units leave 38.
void LRFeedBackViewController::textViewDidChange(ui::TextView& view) {
    if (platform::utf16Length(view.text()) >= kMaxLength)
        view.setText(platform::utf16SubstringTo(view.text(), kMaxLength));
    const size_t length = platform::utf16Length(view.text());
    // Both operands are unsigned; the signed casts keep the difference from wrapping should the
    // length ever exceed the limit.
    wordNumLabel_->setText(std::to_string(int64_t(kMaxLength) - int64_t(length)));
}

std::string LRFeedBackViewController::removeSixPerEmSpaces(const std::string& text) {
    std::string out = text;
    const std::string space = kSixPerEmSpace;
    // The search resumes at the erased position, since the following text has moved there. With
    // two adjacent spaces in "a  b", both matches are found at index 1 and "ab" remains.
    for (size_t at = out.find(space); at != std::string::npos; at = out.find(space, at))
        out.erase(at, space.size());
    return out;
}

void LRFeedBackViewController::submitFeedBack() {
    const std::string& typed = inputTextView_->text();
    if (typed.empty()) {
        addTipView(text("TIP_SEND_CHAT_MES_NULL", "发送信息不能为空"));
        return;
    }
    // A false return means no sending was started, so the alert is shown at once and the typed
    // text stays.
    if (!side_->sendFeedBackContent(removeSixPerEmSpaces(typed))) side_->router().noNetWorkAlert();
    // Sent: the page waits for OnFeedBackResult as it stands.
}

void LRFeedBackViewController::OnFeedBackResult(bool isSuc) {
    submitButton_->setEnabled(true);
    removeLoadViewWithTitle();
    // On failure the page and its text stay, so the user can submit again without retyping.
    if (!isSuc) {
        addTipView(text("ERROR_RECHARGE_RESULT_2", "提交失败，请您重新尝试！"));
        return;
    }
    addTipView(text("ERROR_RECHARGE_RESULT_SUC", "提交成功！"));
    sidepages::dismissFormSheet(*this, side_->router());
}

void LRFeedBackViewController::removeCurrentView() {
    sidepages::dismissFormSheet(*this, side_->router());
}
