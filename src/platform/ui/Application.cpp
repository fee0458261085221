#include "platform/ui/Application.h"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/Window.h"

namespace ui {

void ScriptedRemoteNotificationRegistrar::registerForRemoteNotifications(unsigned types,
                                                                         Answer answer) {
    requests_.push_back(types);
    std::optional<std::string> token;
    if (error_.empty()) token = token_;
    mainLoop().post([answer = std::move(answer), token, error = error_] { answer(token, error); });
}

Application& Application::shared() {
    static Application* app = new Application();  // lives as long as the process
    return *app;
}

void Application::attach(platform::NotificationCenter& center) {
    detach();
    center_ = &center;
    struct Step {
        const char* name;
        ApplicationState state;
        void (ApplicationDelegate::*call)(Application&);
    };
    static const Step steps[] = {
        {kWillResignActiveNotification, ApplicationState::Inactive,
         &ApplicationDelegate::applicationWillResignActive},
        {kDidEnterBackgroundNotification, ApplicationState::Background,
         &ApplicationDelegate::applicationDidEnterBackground},
        {kWillEnterForegroundNotification, ApplicationState::Inactive,
         &ApplicationDelegate::applicationWillEnterForeground},
        {kDidBecomeActiveNotification, ApplicationState::Active,
         &ApplicationDelegate::applicationDidBecomeActive},
        {kWillTerminateNotification, ApplicationState::Background,
         &ApplicationDelegate::applicationWillTerminate},
    };
    for (const Step& s : steps) {
        center.addObserver(this, s.name, [this, s](const platform::Notification&) {
            state_ = s.state;
            if (delegate_) (delegate_.get()->*s.call)(*this);
        });
    }
    center.addObserver(this, kDidReceiveMemoryWarningNotification,
                       [this](const platform::Notification&) {
                           if (delegate_) delegate_->applicationDidReceiveMemoryWarning(*this);
                       });
}

void Application::detach() {
    if (center_) center_->removeObserver(this);
    center_ = nullptr;
}

bool Application::run(const std::shared_ptr<ApplicationDelegate>& delegate) {
    delegate_ = delegate;
    state_ = ApplicationState::Active;
    return delegate_ ? delegate_->didFinishLaunching(*this) : true;
}

void Application::setStatusBarHidden(bool hidden, StatusBarAnimation) {
    if (statusBarHidden_ == hidden) return;
    statusBarHidden_ = hidden;
    if (keyWindow_) keyWindow_->statusBarChanged();
}

void Application::setStatusBarStyle(StatusBarStyle style, bool) {
    if (statusBarStyle_ == style) return;
    statusBarStyle_ = style;
    if (keyWindow_) keyWindow_->statusBarChanged();
}

void Application::setStatusBarNetwork(StatusBarNetwork network) {
    if (statusBarNetwork_ == network) return;
    statusBarNetwork_ = network;
    if (keyWindow_) keyWindow_->statusBarChanged();
}

void Application::setBatterySource(std::function<std::optional<BatteryReading>()> source) {
    batterySource_ = std::move(source);
    if (keyWindow_) keyWindow_->statusBarChanged();
}

std::optional<BatteryReading> Application::readBatteryNow() const {
    return batterySource_ ? batterySource_() : std::nullopt;
}

bool Application::openURL(const std::string& url) {
    openedURLs_.push_back(url);
    if (!opener_) {
        RC_LOGI("ui: no application takes %s", url.c_str());
        return false;
    }
    return opener_->openURL(url);
}

void Application::registerForRemoteNotificationTypes(unsigned types) {
    if (!registrar_) {
        if (delegate_) delegate_->didFailToRegisterForRemoteNotifications(*this, "no push service");
        return;
    }
    registrar_->registerForRemoteNotifications(
        types, [this, types](std::optional<std::string> token, std::string error) {
            if (token) {
                enabledTypes_ = types;
                if (delegate_) delegate_->didRegisterForRemoteNotifications(*this, *token);
            } else if (delegate_) {
                delegate_->didFailToRegisterForRemoteNotifications(*this, error);
            }
        });
}

void Application::receiveRemoteNotification(const platform::ValueDict& payload) {
    if (delegate_) delegate_->didReceiveRemoteNotification(*this, payload);
}

bool Application::openURLFromApplication(const std::string& url,
                                         const std::string& sourceApplication) {
    return delegate_ && delegate_->openURL(*this, url, sourceApplication);
}

bool Application::handleOpenURL(const std::string& url) {
    return delegate_ && delegate_->handleOpenURL(*this, url);
}

void Application::exitProcess(int status) {
    if (exitHandler_) {
        exitHandler_(status);
        return;
    }
    // No orderly path installed. Running the static destructors here, in the
    // middle of a callback and with the kernels' and the engine's threads
    // still using their objects, is not safe: the user defaults are written
    // and the process ends at once.
    RC_LOGW("ui: the process ends (status %d) without its termination steps", status);
    platform::UserDefaults::standardUserDefaults().synchronize();
    std::fflush(nullptr);
    std::_Exit(status);
}

void Application::setKeyWindow(std::shared_ptr<Window> window) {
    keyWindow_ = std::move(window);
    if (keyWindow_) AlertView::presentWaiting();
}

void Application::reset() {
    detach();
    keyWindow_.reset();
    delegate_.reset();
    state_ = ApplicationState::Active;
    badge_ = 0;
    statusBarHidden_ = idleTimerDisabled_ = false;
    statusBarStyle_ = StatusBarStyle::Default;
    statusBarNetwork_ = StatusBarNetwork::None;
    batterySource_ = {};
    opener_.reset();
    openedURLs_.clear();
    registrar_.reset();
    enabledTypes_ = 0;
    exitHandler_ = {};
}

}  // namespace ui
