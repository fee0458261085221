// The application delegate's services answered by the composition root's
// managers and utility, and by the outside clients' stand-ins.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/shell/LRAppServices.h"
#include "app/shell/LROutsideClients.h"

// Gives the delegate's service interface its working answers, by overriding its do-nothing
// defaults. The delegate sees only the base class, while the shell also hands out the concrete
// type, through which the recording clients can be reached. State is split in two: the sharing
// registry and three URL clients live inside this object, and everything else belongs to the
// composition it refers to.
class LRAppComposition;

class LRCompositionAppServices : public LRAppServices {
  public:
    // The composition outlives this object.
    explicit LRCompositionAppServices(LRAppComposition& composition);

    // These accessors return the members themselves, not copies, so the references are valid only
    // as long as this object.
    LRRecordingSharingRegistry& sharing() { return sharing_; }
    LRRecordingURLClient& qq() { return qq_; }
    LRRecordingURLClient& weChat() { return weChat_; }
    LRRecordingURLClient& facebook() { return facebook_; }

    void registerSharingAppKey(const std::string& appKey) override;
    void registerWeChat(const std::string& appId, const std::string& downloadPage) override;
    void sendInstallPing(const std::string& url) override;
    bool qqHandleOpenURL(const std::string& url) override;
    bool weChatHandleOpenURL(const std::string& url) override;
    bool facebookHandleOpenURL(const std::string& url,
                               const std::string& sourceApplication) override;
    // Answered by the composition's micro-blog client, not by a recording client like the three
    // above.
    bool microblogHandleOpenURL(const std::string& url) override;
    void microblogDidBecomeActive() override;

    std::string sharingAppKey() override;
    std::string trackingAppKey() override;
    std::string installationIdentifier() override;
    std::optional<std::string> fatherChannelID() override;
    std::optional<std::string> sonChannelID() override;
    void setLimitGiftShow(bool on) override;
    // Replaces the base's fixed 19 with the utility's value.
    int productId() override;

    void didFinishLaunching() override;
    std::optional<std::string> getDeviceToken() override;
    void saveDeviceToken(const std::string& token) override;
    void receiveRemoteNotification(const nlohmann::json& payload) override;
    std::shared_ptr<services::web::LRWebClientDelegate> hubDelegate() override;
    void setIsEnterBackground(bool on) override;
    void applicationWillTerminate() override;

    void openPlayer() override;
    void closePlayer() override;
    void mediaDidEnterBackground() override;
    void mediaWillEnterForeground() override;

    void restoreTransactionObserver() override;

  private:
    LRAppComposition& c_;
    LRRecordingSharingRegistry sharing_;
    // One class serves three clients; separate objects keep what each receives apart.
    LRRecordingURLClient qq_;
    LRRecordingURLClient weChat_;
    LRRecordingURLClient facebook_;
};
