// The login pages' environment answered by the composition root's
// managers: the media manager's preview and delegate role, the hub's
// anchors and current user item, the account manager's logins and
// registration, the room manager's leave, and the passport service's
// captcha (fetched on a queue of its own, 3.0 s at most; the cookie kept is
// the one that answer set, never another site's) and terms page.
//
// No Twitter client is linked into this application: its authorisation
// page answers "not authorised" on the next turn of the main loop.
//
// Like the other shell environments it answers as with nothing behind it
// once detached.
//
// Thread: the main thread; the captcha download runs on its queue and
// hands its answer to the main loop.
#pragma once

#include <memory>

#include "app/hall/login/LRLoginEnvironment.h"

class LRAppComposition;

namespace platform {
class OperationQueue;
}

class LRShellLoginEnvironment : public LRLoginEnvironment {
  public:
    static constexpr int64_t kCaptchaTimeoutMs = 3000;

    LRShellLoginEnvironment(LRAppComposition& composition, std::weak_ptr<LRViewUitily> router);
    ~LRShellLoginEnvironment() override;
    void detach();

    void takeMediaDelegate(
        const std::shared_ptr<services::media::LRMediaWebclientMangerDelegate>& d) override;
    void releaseMediaDelegate() override;
    bool openAvsMediaWithOurRoom(int64_t roomId, int micIndex) override;
    void closeAvsMedia() override;
    int64_t mediaCurrentRoomID() const override;
    void openVideoMicOfIndex(int index) override;
    void closeVideoMicOfIndex(int index) override;
    void openAudioMicOfIndex(int index) override;
    void closeAudioMicOfIndex(int index) override;

    void getPopularityAnchorList() override;
    nlohmann::json popularityAntorList() const override;
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override;
    void clearCurrentUserItem() override;
    void setEmptyCurrentUserItem() override;

    int32_t loginWithUserName(const std::string& name, const std::string& password) override;
    void qqLogin() override;
    void karvotolviLogin() override;
    void fbLogin() override;
    int32_t logInWithTwitterAccessToken(const std::string& tokenKey, const std::string& tokenSecret,
                                        const std::string& verifier) override;
    std::optional<std::string> loadAccessToken() override;
    void removeAccessToken() override;
    int32_t userRegisterWithName(const std::string& name, const std::string& password,
                                 const std::string& nickName, const std::string& vcode,
                                 const std::optional<platform::HttpCookie>& cookie) override;

    bool hasTwitterClient() const override { return false; }
    void showTwitterAuthorization(const std::shared_ptr<LRBaseViewController>& over,
                                  std::function<void(bool authorised)> done) override;

    void fetchCaptcha(std::function<void(LRCaptchaAnswer)> done) override;
    std::string termsURL() const override;

    void LogOutRoom() override;
    LRViewUitily& router() override;

  private:
    LRAppComposition* c_;
    std::weak_ptr<LRViewUitily> router_;
    std::unique_ptr<platform::OperationQueue> captchaQueue_;
    // Answers posted after detach() find this false and are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
