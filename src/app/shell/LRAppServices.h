// What the application delegate calls beyond the UI layer: the outside
// facilities (the sharing component, the QQ, WeChat and Facebook clients,
// the install-tracking ping), the utility's settings, the HTTP hub, the media
// bridge, the purchase manager and the micro-blog client. The application's
// own answers them from its composition root (LRCompositionAppServices);
// tests record the calls. Every method has a body that does nothing.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace services::web {
class LRWebClientDelegate;
}

class LRAppServices {
  public:
    virtual ~LRAppServices() = default;

    // ---- the sharing component and the outside clients
    virtual void registerSharingAppKey(const std::string& appKey) {}
    virtual void registerWeChat(const std::string& appId, const std::string& downloadPage) {}
    // An HTTP GET sent without waiting; its answer and failure are ignored.
    virtual void sendInstallPing(const std::string& url) {}
    virtual bool qqHandleOpenURL(const std::string& url) { return false; }
    virtual bool weChatHandleOpenURL(const std::string& url) { return false; }
    virtual bool facebookHandleOpenURL(const std::string& url,
                                       const std::string& sourceApplication) {
        return false;
    }
    // handleOpenURL: and applicationDidBecomeActive of the micro-blog client.
    virtual bool microblogHandleOpenURL(const std::string& url) { return false; }
    virtual void microblogDidBecomeActive() {}

    // ---- the utility
    virtual std::string sharingAppKey() { return {}; }
    virtual std::string trackingAppKey() { return {}; }
    virtual std::string installationIdentifier() { return {}; }
    virtual std::optional<std::string> fatherChannelID() { return std::nullopt; }
    virtual std::optional<std::string> sonChannelID() { return std::nullopt; }
    virtual void setLimitGiftShow(bool on) {}
    virtual int productId() { return 19; }

    // ---- the HTTP hub
    virtual void didFinishLaunching() {}
    virtual std::optional<std::string> getDeviceToken() { return std::nullopt; }
    virtual void saveDeviceToken(const std::string& token) {}
    virtual void receiveRemoteNotification(const nlohmann::json& payload) {}
    // The hub's delegate: the screen in front.
    virtual std::shared_ptr<services::web::LRWebClientDelegate> hubDelegate() { return nullptr; }
    virtual void setIsEnterBackground(bool on) {}
    virtual void applicationWillTerminate() {}

    // ---- the media bridge
    virtual void openPlayer() {}
    virtual void closePlayer() {}
    virtual void mediaDidEnterBackground() {}
    virtual void mediaWillEnterForeground() {}

    // ---- the purchase manager
    virtual void restoreTransactionObserver() {}
};
