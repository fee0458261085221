// The application object, in the manner of UIKit's: one shared instance with
// the key window, the icon badge, the state, URL opening (through a URL
// opener, every call recorded), remote-notification registration (through a
// registrar, scriptable in tests) and the life-cycle driver: it hears the
// life-cycle notifications and tells its delegate.
//
// Thread: the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/URLOpener.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/MachineStatus.h"

namespace ui {

class Window;
class Application;

// UIKit's ordinals.
enum class StatusBarStyle { Default = 0, LightContent = 1, BlackOpaque = 2 };
enum class StatusBarAnimation { None = 0, Fade = 1, Slide = 2 };
// The network as the strip shows it: none, a link (wired or wireless), or
// cellular, as the reachability watch last saw it.
enum class StatusBarNetwork { None, Wired, Wireless, Cellular };

enum RemoteNotificationType : unsigned {
    RemoteNotificationTypeBadge = 1 << 0,
    RemoteNotificationTypeSound = 1 << 1,
    RemoteNotificationTypeAlert = 1 << 2,
};

class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&) { return true; }
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
    virtual void didRegisterForRemoteNotifications(Application&, const std::string& token) {}
    virtual void didFailToRegisterForRemoteNotifications(Application&, const std::string& error) {}
    virtual void didReceiveRemoteNotification(Application&, const platform::ValueDict&) {}
    // Another application opened a URL of ours: with the name of that
    // application (openURL), or without it (handleOpenURL, older systems).
    // True when some part of the application took it.
    virtual bool openURL(Application&, const std::string& url,
                         const std::string& sourceApplication) {
        return false;
    }
    virtual bool handleOpenURL(Application&, const std::string& url) { return false; }
};

// Asks the push service for a device token; the answer comes later.
class RemoteNotificationRegistrar {
  public:
    using Answer = std::function<void(std::optional<std::string> token, std::string error)>;
    virtual ~RemoteNotificationRegistrar() = default;
    virtual void registerForRemoteNotifications(unsigned types, Answer answer) = 0;
};

// Answers each request on the next turn of the main loop with its token, or
// with its error when one is set. Records the types asked for.
class ScriptedRemoteNotificationRegistrar final : public RemoteNotificationRegistrar {
  public:
    void registerForRemoteNotifications(unsigned types, Answer answer) override;
    void setToken(std::string token) { token_ = std::move(token), error_.clear(); }
    void setError(std::string error) { error_ = std::move(error); }
    const std::vector<unsigned>& requests() const { return requests_; }

  private:
    std::string token_ = "0000000000000000000000000000000000000000000000000000000000000000";
    std::string error_;
    std::vector<unsigned> requests_;
};

class Application {
  public:
    static Application& shared();

    const std::shared_ptr<Window>& keyWindow() const { return keyWindow_; }
    // An alert waiting for a window comes up in it.
    void setKeyWindow(std::shared_ptr<Window> window);

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    // Replaces the delegate without a launch (null: none).
    void setDelegate(std::shared_ptr<ApplicationDelegate> d) { delegate_ = std::move(d); }
    // Hears the life-cycle notifications of the centre and tells the delegate.
    void attach(platform::NotificationCenter& center);
    void detach();
    // Keeps the delegate and sends it the launch.
    bool run(const std::shared_ptr<ApplicationDelegate>& delegate);

    ApplicationState applicationState() const { return state_; }
    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n) { badge_ = n; }
    // The key window redraws its strip (and, on older systems, moves its root
    // view below it).
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, StatusBarAnimation animation = StatusBarAnimation::None);
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    // The network the strip shows (None until the application tells it).
    StatusBarNetwork statusBarNetwork() const { return statusBarNetwork_; }
    void setStatusBarNetwork(StatusBarNetwork network);
    // Where the strip reads the battery when its minute turns; without a
    // source (tests) it shows none. The application gives the machine's.
    void setBatterySource(std::function<std::optional<BatteryReading>()> source);
    std::optional<BatteryReading> readBatteryNow() const;
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }

    // URLs: every URL asked for is recorded, whether some application took it.
    void setURLOpener(std::shared_ptr<platform::URLOpener> opener) { opener_ = std::move(opener); }
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }

    void setRegistrar(std::shared_ptr<RemoteNotificationRegistrar> r) { registrar_ = std::move(r); }
    void registerForRemoteNotificationTypes(unsigned types);
    unsigned enabledRemoteNotificationTypes() const { return enabledTypes_; }
    // A push arriving (hosts and tests).
    void receiveRemoteNotification(const platform::ValueDict& payload);
    // A URL another application opens in this one (hosts and tests); the
    // delegate's answer.
    bool openURLFromApplication(const std::string& url, const std::string& sourceApplication);
    bool handleOpenURL(const std::string& url);

    // Ends the process. The application installs its orderly end here (the
    // termination steps, then the kernels and the engine stopped, then the
    // exit, all after the callback that asked has returned); tests put a
    // recorder. Without a handler the user defaults are written and the
    // process ends at once (std::_Exit: no static destructors run while
    // other threads still work).
    void setExitHandler(std::function<void(int)> handler) { exitHandler_ = std::move(handler); }
    void exitProcess(int status);

    // Back to a fresh application (tests).
    void reset();

  private:
    Application() = default;

    std::shared_ptr<Window> keyWindow_;
    std::shared_ptr<ApplicationDelegate> delegate_;
    platform::NotificationCenter* center_ = nullptr;
    ApplicationState state_ = ApplicationState::Active;
    int badge_ = 0;
    bool statusBarHidden_ = false;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    StatusBarNetwork statusBarNetwork_ = StatusBarNetwork::None;
    std::function<std::optional<BatteryReading>()> batterySource_;
    bool idleTimerDisabled_ = false;
    std::shared_ptr<platform::URLOpener> opener_;
    std::vector<std::string> openedURLs_;
    std::shared_ptr<RemoteNotificationRegistrar> registrar_;
    unsigned enabledTypes_ = 0;
    std::function<void(int)> exitHandler_;
};

}  // namespace ui
