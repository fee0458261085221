/*
 * Keeps one application state and posts a notification for each step it takes. The state is
 * written before the post, so an observer that reads state() sees the new value, and a repeated
 * step posts nothing. Audio interruptions, memory warnings and termination leave the state alone.
 */
#include "platform/ui/Lifecycle.h"

namespace ui {

void Lifecycle::resignActive() {
    if (state_ != ApplicationState::Active) return;
    state_ = ApplicationState::Inactive;
    center_.post(kWillResignActiveNotification);
}

void Lifecycle::becomeActive() {
    if (state_ != ApplicationState::Inactive) return;
    state_ = ApplicationState::Active;
    center_.post(kDidBecomeActiveNotification);
}

void Lifecycle::enterBackground() {
    if (state_ == ApplicationState::Background) return;
    // From Inactive this posts nothing, so did-enter-background goes out alone.
    resignActive();
    state_ = ApplicationState::Background;
    center_.post(kDidEnterBackgroundNotification);
}

void Lifecycle::enterForeground() {
    if (state_ == ApplicationState::Background) {
        state_ = ApplicationState::Inactive;
        center_.post(kWillEnterForegroundNotification);
    }
    becomeActive();
}

void Lifecycle::interruptAudio(bool began) {
    center_.post(kAudioSessionInterruptionNotification, {},
                 platform::ValueDict{{"type", platform::Value(began ? 1 : 0)}});
}

void Lifecycle::memoryWarning() {
    center_.post(kDidReceiveMemoryWarningNotification);
}

void Lifecycle::terminate() {
    center_.post(kWillTerminateNotification);
}

}  // namespace ui
