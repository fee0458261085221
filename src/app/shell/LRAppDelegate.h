// The application delegate: the launch sequence (the sharing component and
// WeChat, the gift-limit setting, the install-tracking ping, the hub's and
// the media bridge's launch work, the hall inside the app's navigation
// controller in the window, the icon badge, push registration, the audio
// session's interruption listener), then every life-cycle event passed on to
// the managers and the screen in front, the push token and remote
// notifications handed to the hub, and each URL another application opens
// here sent to the client that owns it (QQ login, WeChat, Facebook or the
// micro-blog client).
//
// Thread: the main thread (the platform calls it there).
#pragma once

#include <memory>
#include <string>

#include "app/shell/LRAppServices.h"
#include "platform/ui/Application.h"

class LRBaseViewController;
class LRNavigationController;
class LRScreenRegistry;

namespace platform {
class Settings;
}

namespace ui {
class Window;
class ScrollView;
}  // namespace ui

struct LRAppDelegateConfig {
    std::string qqAppId;       // nine digits; its URLs hold "tencent" and this id
    std::string weChatAppId;   // "wx" and 16 hexadecimal digits
    std::string downloadPage;  // the product's download page
    std::string trackingHost;  // the install-tracking host ("scheme://host[:port]")
    std::string deviceName;    // the device's user-visible name

    // The values of the settings; the device name is the host's name.
    static LRAppDelegateConfig fromSettings(const platform::Settings& settings);
};

// Sets the nine signals of the original entry point to "ignore", in this
// order: SIGINT, SIGHUP, SIGQUIT, SIGTTOU, SIGTTIN, SIGTERM, SIGCHLD,
// SIGVTALRM, SIGPIPE (empty mask, no flags; the earlier actions are not
// kept).
void IgnoreProcessSignals();

// The audio session's interruption listener: every call, at the beginning
// and at the end of an interruption alike, marks the session interrupted.
void AudioSessionInterruptionListener(void* clientData, bool began);

class LRAppDelegate : public ui::ApplicationDelegate,
                      public std::enable_shared_from_this<LRAppDelegate> {
  public:
    static constexpr unsigned kOrientationMask = 24;  // landscape left and right
    static constexpr int kFirstTipTag = 30001;
    static constexpr int kFirstTipPages = 4;
    static constexpr double kFirstTipPageWidth = 320;
    static constexpr double kTallPhoneHeight = 568;
    static constexpr int64_t kPlayerReopenMs = 500;

    LRAppDelegate(std::shared_ptr<LRAppServices> services, LRAppDelegateConfig config,
                  LRScreenRegistry& registry);
    ~LRAppDelegate() override;

    const std::shared_ptr<ui::Window>& window() const { return window_; }
    // The hall screen, root of the main navigation stack.
    const std::shared_ptr<LRBaseViewController>& viewController() const { return viewController_; }
    LRAppServices& services() const { return *services_; }

    // The process-wide "interrupted" mark (main thread only).
    static bool audioSessionWasInterrupted();
    static void setAudioSessionWasInterrupted(bool on);

    // ---- the platform's calls
    bool didFinishLaunching(ui::Application& app) override;
    unsigned supportedInterfaceOrientationsForWindow(const ui::Window*) const {
        return kOrientationMask;
    }
    void didRegisterForRemoteNotifications(ui::Application&, const std::string& token) override;
    void didFailToRegisterForRemoteNotifications(ui::Application&, const std::string&) override {}
    void didReceiveRemoteNotification(ui::Application&,
                                      const platform::ValueDict& payload) override;
    void applicationWillResignActive(ui::Application& app) override;
    void applicationDidEnterBackground(ui::Application& app) override;
    void applicationWillEnterForeground(ui::Application& app) override;
    void applicationDidBecomeActive(ui::Application& app) override;
    void applicationWillTerminate(ui::Application& app) override;
    // The four-target dispatch (QQ, WeChat, Facebook, micro-blog).
    bool openURL(ui::Application&, const std::string& url,
                 const std::string& sourceApplication) override;
    // The two-target dispatch (QQ, micro-blog).
    bool handleOpenURL(ui::Application&, const std::string& url) override;

    // ---- its own operations
    // "/ping/<key>/?devicename=<name>&mac=<installation id>" on the tracking
    // host, the name escaped as UTF-8.
    std::string installPingURL();
    void sendInstallPing();
    // The parent and child channel ids joined by ",", empty for a missing one.
    std::string channelId();
    // The first-use guide over the hall (not used by the launch).
    void showFirstTipView();
    void removeFirstTipView();
    // The diagnostic log into Documents/<local time>.log (not used by the
    // launch); the file's path, empty when it could not be opened.
    std::string redirectNSLogToDocumentFolder(const std::string& documentsDir);
    // The token's text without "<", ">" and blanks.
    static std::string formatDeviceToken(const std::string& description);

  private:
    void initialiseAudioSession();
    void tellHubDelegate(void (services::web::LRWebClientDelegate::*call)());

    std::shared_ptr<LRAppServices> services_;
    LRAppDelegateConfig config_;
    LRScreenRegistry& registry_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<LRBaseViewController> viewController_;
    std::shared_ptr<LRNavigationController> navigationController_;
};
