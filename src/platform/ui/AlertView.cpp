/*
 * Builds modal alerts and keeps the shown ones on one stack shared by the whole program. show()
 * lays the alert out afresh, takes the one below off the screen, pushes itself and tries to
 * present; with no window it stays on the stack until presentWaiting() finds one. Dismissal
 * removes the alert at once, then a posted task tells the delegate and brings back the alert
 * beneath. queued_ means on the stack and visible_ means put up in a window, so a covered or
 * waiting alert has only the first.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// Takes every touch while an alert is up.
class AlertOverlay : public View {
  public:
    explicit AlertOverlay(const Rect& frame) : View(frame) {}
    const char* className() const override { return "AlertOverlay"; }
    void touchesBegan(const TouchSet&, const Event*) override {}
    void touchesMoved(const TouchSet&, const Event*) override {}
    void touchesEnded(const TouchSet&, const Event*) override {}
    void touchesCancelled(const TouchSet&, const Event*) override {}
};

// The stack owns its alerts, so a caller may drop its pointer right after show(). The host is held
// weakly and may go away while alerts remain.
struct AlertStack {
    std::weak_ptr<Window> host;
    std::vector<AlertViewPtr> shown;  // bottom first; the last is on screen
};

AlertStack& stack() {
    static AlertStack s;
    return s;
}

std::shared_ptr<Window> hostWindow() {
    if (auto w = stack().host.lock()) return w;
    return Application::shared().keyWindow();
}

}  // namespace

// No subviews are made here: build() needs shared_from_this(), which does not work in a
// constructor. Running it in show() also lets setMessage() count until then.
AlertView::AlertView(std::string title, std::string message,
                     const std::shared_ptr<AlertViewDelegate>& delegate,
                     std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)),
      message_(std::move(message)),
      delegate_(delegate),
      cancelTitle_(std::move(cancelButtonTitle)),
      otherTitles_(std::move(otherButtonTitles)) {
    setBackgroundColor(Color::rgba(0.05, 0.12, 0.32, 0.95));
    setCornerRadius(10);
    setBorderWidth(2);
    setBorderColor(Color::rgba(0.85, 0.88, 0.95, 1));
}

void AlertView::setAlertViewStyle(AlertViewStyle s) {
    style_ = s;
    if (s == AlertViewStyle::Default) {
        field_.reset();
        return;
    }
    // Going from one text style to the other keeps the same field. Its y of 0 is a placeholder:
    // build() sets the real frame and adds the field, so choose the style before show().
    if (!field_) field_ = std::make_shared<TextField>(Rect{12, 0, kWidth - 24, 31});
    field_->setBorderStyle(TextBorderStyle::Line);
    field_->setSecureTextEntry(s == AlertViewStyle::SecureTextInput);
}

int AlertView::numberOfButtons() const {
    return static_cast<int>(otherTitles_.size()) + (cancelTitle_ ? 1 : 0);
}

// With a cancel title and one other, index 1 is lowered to 0 and gives the other title. An index
// out of range gives an empty string.
std::string AlertView::buttonTitleAtIndex(int index) const {
    if (cancelTitle_) {
        if (index == 0) return *cancelTitle_;
        --index;
    }
    if (index < 0 || index >= static_cast<int>(otherTitles_.size())) return {};
    return otherTitles_[index];
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    return index == 0 ? field_ : nullptr;
}

void AlertView::setHostWindow(const std::shared_ptr<Window>& window) {
    stack().host = window;
    if (window) presentWaiting();
}

std::vector<AlertViewPtr> AlertView::visibleStack() {
    return stack().shown;
}

void AlertView::resetStack() {
    for (const AlertViewPtr& a : stack().shown) a->takeOff(), a->queued_ = false;
    stack().shown.clear();
    stack().host.reset();
}

void AlertView::build() {
    // Walks a copy, since each removal changes the view's own list of subviews.
    for (const ViewPtr& v : std::vector<ViewPtr>(subviews())) v->removeFromSuperview();
    buttons_.clear();
    const double inner = kWidth - 24;
    double y = 16;
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(gfx::Font::boldSystemFont(17));
    titleLabel_->setTextColor(Color::whiteColor());
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    titleLabel_->setText(title_);
    const double th =
        title_.empty() ? 0 : gfx::measureText(title_, titleLabel_->font(), inner).height;
    titleLabel_->setFrame({12, y, inner, th});
    addSubview(titleLabel_);
    y += th + (th > 0 ? 8 : 0);
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setFont(gfx::Font::systemFont(16));
    messageLabel_->setTextColor(Color::whiteColor());
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    messageLabel_->setText(message_);
    const double mh =
        message_.empty() ? 0 : gfx::measureText(message_, messageLabel_->font(), inner).height;
    messageLabel_->setFrame({12, y, inner, mh});
    addSubview(messageLabel_);
    y += mh + 12;
    if (field_) {
        field_->setFrame({12, y, inner, 31});
        addSubview(field_);
        y += 31 + 12;
    }
    const int n = numberOfButtons();
    // Two buttons sit side by side (cancel on the left); more are stacked
    // with cancel last.
    std::vector<int> order;
    for (int i = 0; i < n; ++i) order.push_back(i);
    // With cancel and two others, 0, 1, 2 becomes 1, 2, 0. buttons_ is filled in this order too,
    // so a place in it need not be the button index; the tag and the captured index carry that.
    if (n > 2 && cancelTitle_) std::rotate(order.begin(), order.begin() + 1, order.end());
    for (int k = 0; k < n; ++k) {
        const int index = order[k];
        auto b = std::make_shared<Button>();
        b->setTitle(buttonTitleAtIndex(index), ControlStateNormal);
        b->setTitleColor(Color::whiteColor(), ControlStateNormal);
        b->titleLabel()->setFont(index == cancelButtonIndex() ? gfx::Font::systemFont(17)
                                                              : gfx::Font::boldSystemFont(17));
        b->setBackgroundColor(Color::rgba(0.22, 0.3, 0.5, 1));
        b->setCornerRadius(6);
        b->setBorderWidth(1);
        b->setBorderColor(Color::rgba(0.6, 0.65, 0.8, 1));
        b->setTag(index + 1);
        if (n == 2) {
            // The inner width of 260 gives two buttons of 125, at x 12 and 147. y moves on only
            // after the loop, so both share a row.
            const double w = (inner - 10) / 2;
            b->setFrame({12 + k * (w + 10), y, w, kButtonHeight});
        } else {
            b->setFrame({12, y, inner, kButtonHeight});
            y += kButtonHeight + 8;
        }
        // The alert holds its buttons and they hold their actions, so a strong pointer here would
        // make a cycle.
        std::weak_ptr<AlertView> self = std::static_pointer_cast<AlertView>(shared_from_this());
        b->addAction(
            [self, index](Control&, const Event*) {
                if (auto a = self.lock()) a->dismissWithClickedButtonIndex(index, true);
            },
            ControlEventTouchUpInside);
        addSubview(b);
        buttons_.push_back(b);
    }
    if (n == 2) y += kButtonHeight + 8;
    if (n == 0) y += 8;
    setBounds({0, 0, kWidth, y + 8});
}

void AlertView::show() {
    if (queued_) return;
    build();
    queued_ = true;
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    if (!stack().shown.empty()) stack().shown.back()->takeOff();
    stack().shown.push_back(self);
    if (auto d = delegate_.lock()) d->willPresentAlertView(*this);
    // Without a window yet it waits on top of the stack; the window's
    // arrival shows it (presentWaiting).
    if (!present()) {
        RC_LOGI("ui: alert \"%s\" waits for a window to show in", title_.c_str());
        return;
    }
    if (auto d = delegate_.lock()) d->didPresentAlertView(*this);
}

void AlertView::presentWaiting() {
    auto& shown = stack().shown;
    // A visible top is left alone, so repeated calls do not tell the delegate again.
    if (shown.empty() || shown.back()->visible_) return;
    AlertViewPtr top = shown.back();
    if (!top->present()) return;
    if (auto d = top->delegate_.lock()) d->didPresentAlertView(*top);
}

void AlertView::keepOnTop(Window& window) {
    auto& shown = stack().shown;
    if (shown.empty() || !shown.back()->visible_) return;
    const ViewPtr& overlay = shown.back()->overlay_;
    if (!overlay || overlay->superview().get() != &window) return;
    // A screen that came in while the alert was up goes under it.
    if (!window.subviews().empty() && window.subviews().back() != overlay)
        window.bringSubviewToFront(overlay.get());
}

bool AlertView::present() {
    auto w = hostWindow();
    if (!w) return false;
    overlay_ = std::make_shared<AlertOverlay>(w->bounds());
    overlay_->setBackgroundColor(Color::rgba(0, 0, 0, 0.4));
    const Rect b = w->bounds();
    setCenter({b.size.width / 2, b.size.height / 2 - (field_ ? 80 : 0)});
    // The overlay now holds the alert and overlay_ holds the overlay; takeOff() has to run to undo
    // this cycle.
    overlay_->addSubview(shared_from_this());
    visible_ = true;
    w->addSubview(overlay_);
    return true;
}

// Leaves the stack and queued_ alone, so it serves both a covered alert that will return and one
// being dismissed. Calling it on an alert that is not on screen changes nothing there.
void AlertView::takeOff() {
    if (field_ && field_->isFirstResponder()) field_->resignFirstResponder();
    removeFromSuperview();
    if (overlay_) overlay_->removeFromSuperview();
    overlay_.reset();
    visible_ = false;
}

void AlertView::dismissWithClickedButtonIndex(int index, bool animated) {
    if (!queued_) return;
    // Keeps the alert alive once the stack lets go of it; the posted task then holds it until the
    // delegate has been told.
    auto self = std::static_pointer_cast<AlertView>(shared_from_this());
    takeOff();
    queued_ = false;
    auto& shown = stack().shown;
    const bool wasTop = !shown.empty() && shown.back() == self;
    shown.erase(std::remove(shown.begin(), shown.end(), self), shown.end());
    mainLoop().post([self, index, wasTop] {
        // The delegate is locked afresh for each call, since a callback may release or replace it.
        if (auto d = self->delegate_.lock()) d->alertViewClickedButtonAtIndex(*self, index);
        if (auto d = self->delegate_.lock()) d->alertViewWillDismissWithButtonIndex(*self, index);
        if (auto d = self->delegate_.lock()) d->alertViewDidDismissWithButtonIndex(*self, index);
        auto& rest = stack().shown;
        // A callback may have shown another alert, which is then visible already and is left
        // alone. The alert beneath returns through present() without a delegate call. If the
        // dismissed alert was lower down, the top never left.
        if (wasTop && !rest.empty() && !rest.back()->visible_) rest.back()->present();
    });
}

void AlertView::describe(std::string& out) const {
    out += " title=\"" + title_ + "\"";
    if (isVisible()) out += " visible";
}

}  // namespace ui
