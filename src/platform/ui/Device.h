// The device and its system, as the screens ask of them: the model, the
// system version and the Foundation framework's version number (whose whole
// part tells system generations apart: above 993 is system 7 and later).
// Tests set them to act as an older system.
//
// The audio session: its category and whether it is active, and a hook the
// interruptions (another application taking the sound) reach.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/NotificationCenter.h"

namespace ui {

struct Device {
    static std::string model() { return "iPad"; }
    static const std::string& systemVersion();
    static void setSystemVersion(const std::string& v);
    static double foundationVersionNumber();
    static void setFoundationVersionNumber(double v);
    // True on system 7 and later.
    static bool isSystem7OrLater() { return static_cast<long>(foundationVersionNumber()) > 993; }
};

class AudioSession {
  public:
    static AudioSession& shared();
    using InterruptionHook = std::function<void(bool began)>;

    const std::string& category() const { return category_; }
    void setCategory(const std::string& c) { category_ = c; }
    bool isActive() const { return active_; }
    void setActive(bool on) { active_ = on; }
    // Begun interruptions deactivate the session; the hook hears each one.
    void setInterruptionHook(InterruptionHook hook) { hook_ = std::move(hook); }
    void attach(platform::NotificationCenter& center);
    void detach();

  private:
    AudioSession() = default;
    std::string category_ = "AVAudioSessionCategorySoloAmbient";
    bool active_ = false;
    InterruptionHook hook_;
    platform::NotificationCenter* center_ = nullptr;
};

}  // namespace ui
