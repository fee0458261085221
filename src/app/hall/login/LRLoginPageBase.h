// What the login home, login and register pages share: their environment,
// named delayed steps (each cancelled before it is armed again, and all of
// them when the page goes), the strings table, closing the page's modal
// stack on a successful login (dismissAction), and the two outside logins
// whose steps are alike on both login pages: Twitter (the kept token
// removed, the client's authorisation page, then the login with the token's
// key and secret) and Facebook (the load view and its 30 s give-up).
//
// The give-up of a Facebook login is cancelled when a login result arrives
// and when the page goes off screen, so that it never reports a time-out
// for a login that has ended, nor removes a load view of a later action.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/hall/login/LRLoginEnvironment.h"

class LRLoginPageBase : public LRBaseViewController {
  public:
    static constexpr double kLoadViewAlpha = 0.7;
    static constexpr int64_t kFacebookGiveUpMs = 30000;
    static constexpr double kTipY = 150;
    // The user default that would give the Twitter verifier.
    static constexpr const char* kAccessTokenShow = "accessTokenShow";

    LRLoginPageBase(std::shared_ptr<LRLoginEnvironment> env,
                    std::shared_ptr<LRBaseEnvironment> baseEnv);
    ~LRLoginPageBase() override;

    LRLoginEnvironment& loginEnvironment() const { return *loginEnv_; }

    void viewWillDisappear(bool animated) override;
    // The parent becomes the managers' delegate again; the modal stack the
    // page stands in goes away, animated.
    void dismissAction();
    // The Facebook give-up: the time-out tip, and the load view removed.
    void removeLoadViews();
    // A login result: the give-up is no longer due.
    void OnLoginWithType(int32_t type, int64_t userId, const std::string& failReason) override;

  protected:
    // Twitter: the kept token goes, the authorisation page comes over this
    // page; its completion runs twitterStep.
    void startTwitterLogin();
    void twitterStep(bool authorised);
    // Facebook: the load view, the give-up armed, the login started.
    void startFacebookLogin();

    void performAfter(const char* key, int64_t delayMs, std::function<void()> step);
    void cancelPerform(const char* key);
    static std::string text(const char* key, const char* defaultText);
    std::weak_ptr<LRLoginPageBase> weakPage();
    std::shared_ptr<LRLoginPageBase> sharedPage();

    std::shared_ptr<LRLoginEnvironment> loginEnv_;
};
