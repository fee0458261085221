/*
 * Turns the platform's application callbacks into calls on one shared LRAppServices object and
 * owns only the window, the root screen and its navigation controller. Launch does the service
 * work first, then builds the screens, and installs the audio interruption hook last. That hook
 * only sets a process-wide mark; the next activation reads and clears it, closes the player and
 * reopens it after a delay. Delayed and button closures hold the delegate weakly, so it must be
 * owned by a shared_ptr or they do nothing.
 */
#include "app/shell/LRAppDelegate.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "app/base/LRBaseViewController.h"
#include "app/base/LRNavigationController.h"
#include "app/router/LRScreenRegistry.h"
#include "app/shell/ShellSettingKeys.h"
#include "app/widgets/LRImageCategory.h"
#include "model/text/StringCategory.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "services/account/AccountSettingKeys.h"
#include "services/web/LRWebClientDelegate.h"
#include "services/web/UrlText.h"

namespace {

// A function-local static lets the free listener and the static accessors share one mark without a
// delegate instance. It has no locking.
bool& interruptedMark() {
    static bool interrupted = false;  // main thread only
    return interrupted;
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned. The comparison is case-sensitive.
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// One byte is held back from gethostname, so a name cut to fit still ends in a zero. A failed call
// gives a fixed name, never an empty one.
std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "roomclient";
    return name;
}

}  // namespace

LRAppDelegateConfig LRAppDelegateConfig::fromSettings(const platform::Settings& s) {
    LRAppDelegateConfig c;
    c.qqAppId = s.getString(services::account::keys::kQQAppId);
    c.weChatAppId = s.getString(shell::keys::kWeChatAppId, shell::keys::kWeChatAppIdDefault);
    c.downloadPage = s.getString(shell::keys::kDownloadPage, shell::keys::kDownloadPageDefault);
    c.trackingHost = s.getString(shell::keys::kTrackingHost, shell::keys::kTrackingHostDefault);
    c.deviceName = hostName();
    return c;
}

// Ignoring SIGPIPE makes a write to a closed socket fail with EPIPE instead of ending the process.
// Ignoring SIGCHLD means ended children leave no status to wait for, and with SIGTERM ignored a
// plain kill does not stop the process. Ignored signals stay ignored across exec.
void IgnoreProcessSignals() {
    static const int kSignals[] = {SIGINT,  SIGHUP,  SIGQUIT,   SIGTTOU, SIGTTIN,
                                   SIGTERM, SIGCHLD, SIGVTALRM, SIGPIPE};
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ignore.sa_flags = 0;
    for (int s : kSignals) sigaction(s, &ignore, nullptr);
}

void AudioSessionInterruptionListener(void* /*clientData*/, bool /*began*/) {
    interruptedMark() = true;
}

// A null services pointer is replaced by a default-made object, which is why the other methods use
// services_ unchecked. The registry is held by reference and must outlive the delegate.
LRAppDelegate::LRAppDelegate(std::shared_ptr<LRAppServices> services, LRAppDelegateConfig config,
                             LRScreenRegistry& registry)
    : services_(services ? std::move(services) : std::make_shared<LRAppServices>()),
      config_(std::move(config)),
      registry_(registry) {}

// Drops a player reopening that is still pending under this object's key, and clears the hook on
// the shared audio session, which would otherwise outlast the delegate.
LRAppDelegate::~LRAppDelegate() {
    ui::mainLoop().cancelAllPerforms(this);
    ui::AudioSession::shared().setInterruptionHook({});
}

bool LRAppDelegate::audioSessionWasInterrupted() {
    return interruptedMark();
}

void LRAppDelegate::setAudioSessionWasInterrupted(bool on) {
    interruptedMark() = on;
}

// ---- launch ---------------------------------------------------------------------------------

bool LRAppDelegate::didFinishLaunching(ui::Application& app) {
    LRAppServices& s = *services_;
    s.registerSharingAppKey(s.sharingAppKey());
    s.registerWeChat(config_.weChatAppId, config_.downloadPage);
    // Every launch starts with the limit on gift display off.
    s.setLimitGiftShow(false);
    RC_LOGI("%s [Line %d] 产品ID-%d", "LRAppDelegate::didFinishLaunching", __LINE__, s.productId());
    sendInstallPing();
    s.didFinishLaunching();
    s.openPlayer();

    // The hall is made after the service launch steps above. If the registry gives none, a plain
    // base screen takes its place, so the navigation controller always has a root.
    viewController_ = registry_.make(LRScreenId::Hall);
    if (!viewController_) {
        RC_LOGE("LRAppDelegate: no hall screen is registered");
        viewController_ = std::make_shared<LRBaseViewController>();
    }
    navigationController_ = LRNavigationController::initWithRootViewController(viewController_);
    navigationController_->setBackImageString(std::nullopt);
    window_ = std::make_shared<ui::Window>(ui::Screen::bounds());
    window_->setBackgroundColor(ui::Color::whiteColor());
    ui::setRootViewController(*window_, navigationController_);
    app.setStatusBarHidden(false);
    window_->makeKeyAndVisible();
    app.setKeyWindow(window_);
    app.setApplicationIconBadgeNumber(0);
    // Registration is requested only while no token is stored; didRegisterForRemoteNotifications
    // stores the one that arrives.
    if (!s.getDeviceToken())
        app.registerForRemoteNotificationTypes(ui::RemoteNotificationTypeBadge |
                                               ui::RemoteNotificationTypeAlert);
    initialiseAudioSession();
    return true;
}

// Runs at launch and again whenever the application resigns active, setting the hook anew each
// time. The raw pointer is only passed through: the listener ignores it and never dereferences it.
void LRAppDelegate::initialiseAudioSession() {
    void* clientData = this;
    ui::AudioSession::shared().setInterruptionHook(
        [clientData](bool began) { AudioSessionInterruptionListener(clientData, began); });
}

// The path is appended directly to the host, so the host setting carries no trailing slash. Only
// the device name is escaped; the key and the identifier go in as they are.
std::string LRAppDelegate::installPingURL() {
    LRAppServices& s = *services_;
    return config_.trackingHost + "/ping/" + s.trackingAppKey() +
           "/?devicename=" + services::web::escapeFormValue(config_.deviceName) +
           "&mac=" + s.installationIdentifier();
}

void LRAppDelegate::sendInstallPing() {
    services_->sendInstallPing(installPingURL());
}

// The comma is always present: parent "12" without a child gives "12,", and two missing ids give
// ",".
std::string LRAppDelegate::channelId() {
    return services_->fatherChannelID().value_or("") + "," + services_->sonChannelID().value_or("");
}

// ---- push ---------------------------------------------------------------------------------------

std::string LRAppDelegate::formatDeviceToken(const std::string& description) {
    // Angle brackets are trimmed from the two ends only, then blanks are removed throughout:
    // "<ab12 cd34>" becomes "ab12cd34". Text made only of brackets gives an empty string, because
    // the second loop stops at begin.
    size_t begin = 0, end = description.size();
    while (begin < end && (description[begin] == '<' || description[begin] == '>')) ++begin;
    while (end > begin && (description[end - 1] == '<' || description[end - 1] == '>')) --end;
    return model::replaceAllString(description.substr(begin, end - begin), " ", "");
}

void LRAppDelegate::didRegisterForRemoteNotifications(ui::Application&, const std::string& token) {
    services_->saveDeviceToken(formatDeviceToken(token));
}

void LRAppDelegate::didReceiveRemoteNotification(ui::Application&,
                                                 const platform::ValueDict& payload) {
    // The ordered and the plain JSON types differ, so the payload is converted by way of its text.
    // The plain type sorts object keys, so the original key order is lost.
    const nlohmann::ordered_json ordered = platform::Value(payload).toJson();
    services_->receiveRemoteNotification(nlohmann::json::parse(ordered.dump()));
}

// ---- life cycle
// -----------------------------------------------------------------------------------

void LRAppDelegate::tellHubDelegate(void (services::web::LRWebClientDelegate::*call)()) {
    // Without a hub delegate the event is simply dropped.
    if (auto d = services_->hubDelegate()) ((*d).*call)();
}

void LRAppDelegate::applicationWillResignActive(ui::Application&) {
    initialiseAudioSession();
    tellHubDelegate(&services::web::LRWebClientDelegate::OnApplicationWillResignActive);
}

void LRAppDelegate::applicationDidEnterBackground(ui::Application&) {
    // The delegate is told before the background flag goes up; on the way back the flag is lowered
    // before the delegate is told.
    tellHubDelegate(&services::web::LRWebClientDelegate::OnApplicationDidEnterBackground);
    services_->setIsEnterBackground(true);
    services_->mediaDidEnterBackground();
}

void LRAppDelegate::applicationWillEnterForeground(ui::Application&) {
    services_->setIsEnterBackground(false);
    tellHubDelegate(&services::web::LRWebClientDelegate::OnApplicationWillEnterForeground);
    services_->mediaWillEnterForeground();
}

void LRAppDelegate::applicationDidBecomeActive(ui::Application&) {
    services_->restoreTransactionObserver();
    services_->microblogDidBecomeActive();
    tellHubDelegate(&services::web::LRWebClientDelegate::OnApplicationWillEnterForeground);
    // Without an interruption the player is left untouched. The mark is cleared before the
    // restart, so an interruption during the delay sets it again for the next activation.
    if (!interruptedMark()) return;
    interruptedMark() = false;
    services_->closePlayer();
    std::weak_ptr<LRAppDelegate> weak = weak_from_this();
    // The player reopens 500 ms after closing. The perform is keyed to this object so the
    // destructor can cancel it.
    ui::mainLoop().performAfter(this, "openPlayer", kPlayerReopenMs, [weak] {
        if (auto d = weak.lock()) d->services_->openPlayer();
    });
}

void LRAppDelegate::applicationWillTerminate(ui::Application& app) {
    app.setApplicationIconBadgeNumber(0);
    services_->applicationWillTerminate();
}

// ---- URLs
// -------------------------------------------------------------------------------------------

bool LRAppDelegate::openURL(ui::Application&, const std::string& url,
                            const std::string& sourceApplication) {
    // Order matters: the QQ text is looked for anywhere in the URL, so it wins over the "wx" and
    // "fb" prefixes. With id 123456789 the text is "tencent123456789". An empty URL also goes to
    // QQ, and whatever matches nothing falls to the micro-blog client.
    const std::string qq = "tencent" + config_.qqAppId;
    if (url.empty() || url.find(qq) != std::string::npos) return services_->qqHandleOpenURL(url);
    if (startsWith(url, "wx")) return services_->weChatHandleOpenURL(url);
    if (startsWith(url, "fb")) {
        const bool taken = services_->facebookHandleOpenURL(url, sourceApplication);
        if (taken) RC_LOGI("%s [Line %d] 授权成功", "LRAppDelegate::openURL", __LINE__);
        return taken;
    }
    return services_->microblogHandleOpenURL(url);
}

bool LRAppDelegate::handleOpenURL(ui::Application&, const std::string& url) {
    // This entry has no prefix tests, so "wx" and "fb" URLs without the QQ text go to the
    // micro-blog client.
    const std::string qq = "tencent" + config_.qqAppId;
    if (url.empty() || url.find(qq) != std::string::npos) return services_->qqHandleOpenURL(url);
    return services_->microblogHandleOpenURL(url);
}

// ---- the operations the launch does not use
// ------------------------------------------------------

void LRAppDelegate::showFirstTipView() {
    if (!viewController_) return;
    const double height = ui::Screen::bounds().height();
    auto scroll = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, kFirstTipPageWidth, height});
    scroll->setTag(kFirstTipTag);
    scroll->setBackgroundColor(ui::Color::whiteColor());
    scroll->setPagingEnabled(true);
    // Four pages of 320 make the content 1280 wide.
    scroll->setContentSize({kFirstTipPageWidth * kFirstTipPages, height});
    // Pages count from 1 to match the picture names, hence i - 1 in the offset: page 3 sits at x =
    // 640 and shows "IM_first_tip3", or "IM_first_tip3-568h" on a screen exactly 568 high.
    for (int i = 1; i <= kFirstTipPages; ++i) {
        std::string name = "IM_first_tip" + std::to_string(i);
        if (height == kTallPhoneHeight) name += "-568h";
        auto picture = std::make_shared<ui::ImageView>(
            ui::Rect{kFirstTipPageWidth * (i - 1), 0, kFirstTipPageWidth, height});
        picture->setImage(LRImageCategory::imageWithName(name));
        scroll->addSubview(picture);
        if (i == kFirstTipPages) {
            // A transparent button covers the whole last page, so a tap anywhere on it closes the
            // guide. The weak capture avoids an ownership cycle from the delegate through the
            // hall's view and the button back to the delegate.
            auto close = std::make_shared<ui::Button>(picture->frame());
            close->setBackgroundColor(ui::Color::clear());
            std::weak_ptr<LRAppDelegate> weak = weak_from_this();
            close->addAction(
                [weak](ui::Control&, const ui::Event*) {
                    if (auto d = weak.lock()) d->removeFirstTipView();
                },
                ui::ControlEventTouchUpInside);
            scroll->addSubview(close);
        }
    }
    viewController_->view()->addSubview(scroll);
}

void LRAppDelegate::removeFirstTipView() {
    if (!viewController_) return;
    // The guide is found by its tag, so no pointer to it is kept; if it is not showing, nothing
    // happens.
    if (auto tip = viewController_->view()->viewWithTag(kFirstTipTag)) tip->removeFromSuperview();
}

std::string LRAppDelegate::redirectNSLogToDocumentFolder(const std::string& documentsDir) {
    // The local time as the file's name.
    const std::time_t now = std::time(nullptr);
    // The name has one-second resolution, such as "2024-01-31 09:05:00.log", and append mode keeps
    // what an existing file of that name holds. The directory must already exist, since fopen does
    // not create it.
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string path = documentsDir + "/" + stamp + ".log";
    // Tried first: a failed reopen would close the stream it was given.
    FILE* probe = std::fopen(path.c_str(), "a+");
    if (probe) std::fclose(probe);
    if (!probe || !std::freopen(path.c_str(), "a+", stderr)) {
        RC_LOGW("LRAppDelegate: cannot send the log to %s", path.c_str());
        return {};
    }
    return path;
}
