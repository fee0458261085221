/*
 * Holds the process-wide system version values and the one audio session. The version values are
 * function-local statics, set up on first use.
 */
#include "platform/ui/Device.h"

#include "platform/ui/Lifecycle.h"

namespace ui {

namespace {
std::string& version() {
    static std::string v = "7.0";
    return v;
}
double& foundation() {
    static double v = 1047.20;  // system 7.0
    return v;
}
}  // namespace

const std::string& Device::systemVersion() {
    return version();
}
void Device::setSystemVersion(const std::string& v) {
    version() = v;
}
double Device::foundationVersionNumber() {
    return foundation();
}
void Device::setFoundationVersionNumber(double v) {
    foundation() = v;
}

AudioSession& AudioSession::shared() {
    static AudioSession* s = new AudioSession();  // lives as long as the process
    return *s;
}

// Detaching first leaves at most one center observed. The center is only borrowed: it must outlive
// the attachment.
void AudioSession::attach(platform::NotificationCenter& center) {
    detach();
    center_ = &center;
    center.addObserver(this, kAudioSessionInterruptionNotification,
                       [this](const platform::Notification& n) {
                           const platform::Value* type = n.userInfo.find("type");
                           // A missing type counts as an end. An end does not make the session
                           // active again; the hook runs after active_ is updated.
                           const bool began = type && type->toInt() == 1;
                           if (began) active_ = false;
                           if (hook_) hook_(began);
                       });
}

void AudioSession::detach() {
    if (center_) center_->removeObserver(this);
    center_ = nullptr;
}

}  // namespace ui
