// The application's life-cycle as the hosts drive it (keys in the SDL window,
// calls in the headless test app): each step posts UIKit's notifications on a
// notification centre, in UIKit's order. Background = will-resign-active then
// did-enter-background; foreground = will-enter-foreground then
// did-become-active. An audio interruption carries "type" 1 (began) or 0
// (ended) in its user info.
//
// Thread: the main thread.
#pragma once

#include "platform/foundation/NotificationCenter.h"

namespace ui {

inline constexpr const char* kWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* kDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kAudioSessionInterruptionNotification =
    "AVAudioSessionInterruptionNotification";

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

class Lifecycle {
  public:
    explicit Lifecycle(
        platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter())
        : center_(center) {}

    ApplicationState state() const { return state_; }
    void resignActive();
    void becomeActive();
    void enterBackground();
    void enterForeground();
    void interruptAudio(bool began);
    void memoryWarning();
    void terminate();

  private:
    platform::NotificationCenter& center_;
    ApplicationState state_ = ApplicationState::Active;
};

}  // namespace ui
