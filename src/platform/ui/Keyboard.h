// The on-screen keyboard of a window, in the manner of the system's: it comes
// up while a text input is the first responder and goes when none is. It
// shows the input view of the responder when there is one (as tall as that
// view), else the system keys (352 points high on the landscape screen by
// default), with the input accessory view above either.
//
// Each change posts UIKit's notices on a notification centre, synchronously
// in the call that caused it: will-show (also when the frame changes while
// shown), will-change-frame, will-hide; the did- notices follow when the
// 0.25 s slide ends. The notice's object is a KeyboardNotice with the frames
// in window coordinates, so "keyboard follow" layouts test headless.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

namespace ui {

class Window;

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardWillChangeFrameNotification =
    "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* kKeyboardDidChangeFrameNotification =
    "UIKeyboardDidChangeFrameNotification";
// The same values in the user info, for screens that read it there: the
// frames as [x, y, width, height], the duration in seconds, the curve.
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey =
    "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey =
    "UIKeyboardAnimationCurveUserInfoKey";

struct KeyboardNotice {
    Rect frameBegin;  // window coordinates; below the window when hidden
    Rect frameEnd;
    double duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    // The keyboard's extent across the landscape screen at the end.
    double height() const { return frameEnd.height(); }
};

// The notice carried by a keyboard notification, if it is one.
std::optional<KeyboardNotice> keyboardNotice(const platform::Notification& n);

class Keyboard {
  public:
    static constexpr double kDefaultLandscapeHeight = 352;
    static constexpr double kAnimationDuration = 0.25;

    explicit Keyboard(Window& window);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // The system keys' height (the input view's own height wins).
    double systemHeight() const { return systemHeight_; }
    void setSystemHeight(double h);
    // Whether the system keys come up on screen (a touch screen's). Without
    // them (a desktop's physical keyboard) a text input's keyboard takes no
    // height: the notices still come, with the height of what is shown (an
    // input view, an input accessory view, or nothing).
    bool systemKeysShown() const { return systemKeysShown_; }
    void setSystemKeysShown(bool shown);
    // Where the notices go (the default centre unless set).
    void setNotificationCenter(platform::NotificationCenter& center) { center_ = &center; }

    bool isVisible() const { return visible_; }
    // The keyboard's frame in the window (below it while hidden).
    Rect frame() const { return frame_; }
    // The view at the bottom of the window holding the keys or the input view.
    ViewPtr hostView() const { return host_; }

    // The first responder changed, or its input views did (reloadInputViews).
    void responderChanged();

    // Heard at every will- notice, before the notification (a form sheet
    // riding up); dropped once the owner is gone.
    using Observer = std::function<void(const KeyboardNotice&, bool showing)>;
    void observe(const std::shared_ptr<void>& owner, Observer observer);

  private:
    void show(const Rect& end);
    void hide();
    void post(const char* name, const KeyboardNotice& notice);
    void tell(const KeyboardNotice& notice, bool showing);
    void fill(const ViewPtr& responder);

    Window& window_;
    platform::NotificationCenter* center_;
    double systemHeight_ = kDefaultLandscapeHeight;
    bool systemKeysShown_ = true;
    bool visible_ = false;
    Rect frame_;
    ViewPtr host_;
    ViewPtr keys_;  // the system keys, made on first use
    std::weak_ptr<View> shownInput_, shownAccessory_;
    struct Watcher {
        std::weak_ptr<void> owner;
        Observer observer;
    };
    std::vector<Watcher> watchers_;
    platform::RunLoop::TimerId didTimer_ = 0;
};

}  // namespace ui
