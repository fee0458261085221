// A modal alert in the manner of UIKit's: a title, a message, a cancel
// button and other buttons, and for the text-input styles a field (secure for
// passwords). Shown alerts stack: the newest is on screen over a dimming
// layer that takes every touch, and the one under it returns when it goes.
//
// A tapped button closes the alert at once; the delegate hears of it on the
// next turn of the main loop (clicked, will dismiss, did dismiss), and is
// skipped when it has gone by then (it is held weakly).
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace ui {

class AlertView;
class Window;

class AlertViewDelegate {
  public:
    virtual ~AlertViewDelegate() = default;
    virtual void willPresentAlertView(AlertView&) {}
    virtual void didPresentAlertView(AlertView&) {}
    virtual void alertViewClickedButtonAtIndex(AlertView&, int buttonIndex) {}
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int buttonIndex) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int buttonIndex) {}
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput };

class AlertView : public View {
  public:
    static constexpr double kWidth = 284;
    static constexpr double kButtonHeight = 43;

    AlertView(std::string title, std::string message,
              const std::shared_ptr<AlertViewDelegate>& delegate,
              std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles);
    const char* className() const override { return "AlertView"; }

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    void setMessage(const std::string& m) { message_ = m; }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<AlertViewDelegate>& d) { delegate_ = d; }
    AlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(AlertViewStyle s);
    // -1 when there is no cancel button.
    int cancelButtonIndex() const { return cancelTitle_ ? 0 : -1; }
    int numberOfButtons() const;
    std::string buttonTitleAtIndex(int index) const;
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;

    // The window alerts go into (the key window when none is set).
    static void setHostWindow(const std::shared_ptr<Window>& window);
    static std::vector<std::shared_ptr<AlertView>> visibleStack();
    // Forgets every shown alert (tests).
    static void resetStack();
    // An alert raised before there was a window to show it in comes up now
    // (a window became the key window or the host).
    static void presentWaiting();
    // A view added to the window after the alert goes under it: the alert
    // stays in front whatever screen comes in meanwhile.
    static void keepOnTop(Window& window);

    void show();
    bool isVisible() const { return visible_; }
    // Closes the alert now and tells the delegate on the next turn.
    void dismissWithClickedButtonIndex(int index, bool animated);
    // The button views (cancel first).
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<Label> messageLabel() const { return messageLabel_; }

    void describe(std::string& out) const override;

  private:
    void build();
    // Into the host window; false when there is none yet.
    bool present();
    void takeOff();

    std::string title_, message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::optional<std::string> cancelTitle_;
    std::vector<std::string> otherTitles_;
    AlertViewStyle style_ = AlertViewStyle::Default;
    std::shared_ptr<TextField> field_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    ViewPtr overlay_;
    bool visible_ = false;
    bool queued_ = false;
};

using AlertViewPtr = std::shared_ptr<AlertView>;

}  // namespace ui
