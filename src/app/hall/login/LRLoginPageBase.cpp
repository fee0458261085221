/*
 * Carries the Twitter and Facebook logins and the keyed delayed steps for the login pages. Both
 * logins report failures found here through the virtual OnLoginWithType, so a page handles them
 * just as it handles a result from the managers. Delayed steps and callbacks hold the page weakly
 * and do nothing once it is gone.
 */
#include "app/hall/login/LRLoginPageBase.h"

#include "app/hall/login/LRLoginRules.h"
#include "app/router/LRViewUitily.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr const char* kPbFacebookGiveUpKey = "removeLoadViews";
// The result of a Twitter login that could not be made (as a failed passport
// request): the pages tip "用户登录失败".
constexpr int32_t kTwitterLoginFailed = 105;

// A null environment is replaced by a default one, so loginEnv_ is used without null checks.
std::shared_ptr<LRLoginEnvironment> orNothing(std::shared_ptr<LRLoginEnvironment> env) {
    return env ? std::move(env) : std::make_shared<LRLoginEnvironment>();
}

}  // namespace

LRViewUitily& LRLoginEnvironment::router() {
    return LRViewUitily::defaultUitily();
}

LRLoginPageBase::LRLoginPageBase(std::shared_ptr<LRLoginEnvironment> env,
                                 std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRBaseViewController(std::move(baseEnv)), loginEnv_(orNothing(std::move(env))) {}

LRLoginPageBase::~LRLoginPageBase() {
    // The main loop files steps under the page's address, so none may remain once that address is
    // free for another object.
    ui::mainLoop().cancelAllPerforms(this);
}

// Needs a page already owned by a shared pointer, so it cannot be used in a constructor.
std::weak_ptr<LRLoginPageBase> LRLoginPageBase::weakPage() {
    return std::static_pointer_cast<LRLoginPageBase>(shared_from_this());
}

std::shared_ptr<LRLoginPageBase> LRLoginPageBase::sharedPage() {
    return std::static_pointer_cast<LRLoginPageBase>(shared_from_this());
}

std::string LRLoginPageBase::text(const char* key, const char* defaultText) {
    return platform::localizedString(key, defaultText);
}

void LRLoginPageBase::performAfter(const char* key, int64_t delayMs, std::function<void()> step) {
    // Page and key together name a step, so two pages can use the same key without cancelling each
    // other's.
    ui::mainLoop().cancelPerform(this, key);
    ui::mainLoop().performAfter(this, key, delayMs, std::move(step));
}

void LRLoginPageBase::cancelPerform(const char* key) {
    ui::mainLoop().cancelPerform(this, key);
}

void LRLoginPageBase::viewWillDisappear(bool animated) {
    LRBaseViewController::viewWillDisappear(animated);
    cancelPerform(kPbFacebookGiveUpKey);
}

void LRLoginPageBase::dismissAction() {
    // Parent and navigation controller are each optional; a missing one just skips its half.
    if (auto parent = parentBaseViewController()) parent->viewWillAppear(false);
    if (auto nav = navigationController()) nav->dismissViewController(true);
}

// Does not stop the Facebook login itself: a result that comes later still reaches
// OnLoginWithType.
void LRLoginPageBase::removeLoadViews() {
    addTipView(text("ERROR_LogInUser_LogOut_Time", "登录超时，请您重新尝试！"));
    removeFullLoadView();
}

void LRLoginPageBase::OnLoginWithType(int32_t, int64_t, const std::string&) {
    cancelPerform(kPbFacebookGiveUpKey);
}

void LRLoginPageBase::startTwitterLogin() {
    loginEnv_->removeAccessToken();
    if (!loginEnv_->hasTwitterClient()) {
        // Nothing to authorise with: the login failed, and says so.
        OnLoginWithType(kTwitterLoginFailed, 0, "");
        return;
    }
    std::weak_ptr<LRLoginPageBase> self = weakPage();
    // If the page is gone when the authorisation ends, its outcome is dropped.
    loginEnv_->showTwitterAuthorization(sharedPage(), [self](bool authorised) {
        if (auto page = self.lock()) page->twitterStep(authorised);
    });
}

void LRLoginPageBase::twitterStep(bool authorised) {
    if (!authorised) {
        OnLoginWithType(login::kRefusedWithReason, 0, "");
        return;
    }
    addFullLoadView(text("TIP_LOG_IN_STATU", "正在登录..."), kLoadViewAlpha);
    loginEnv_->verifyTwitterCredentials();
    // startTwitterLogin removed the earlier token, so what is loaded here dates from after that.
    const login::LRTwitterToken token = login::twitterTokenParts(loginEnv_->loadAccessToken());
    const std::string verifier = env_->defaults().getString(kAccessTokenShow).value_or("");
    const int32_t result =
        loginEnv_->logInWithTwitterAccessToken(token.key, token.secret, verifier);
    // kStarted means the outcome comes later; any other value is itself the result and is reported
    // at once.
    if (result != LRLoginEnvironment::kStarted) OnLoginWithType(result, 0, "");
}

void LRLoginPageBase::startFacebookLogin() {
    addFullLoadView(text("TIP_LOG_IN_STATU", "正在登录..."), kLoadViewAlpha);
    std::weak_ptr<LRLoginPageBase> self = weakPage();
    // Armed before the login starts, so a result that arrives during fbLogin can cancel it. A
    // second start after 10 s moves the give-up from 30 s to 40 s.
    performAfter(kPbFacebookGiveUpKey, kFacebookGiveUpMs, [self] {
        if (auto page = self.lock()) page->removeLoadViews();
    });
    loginEnv_->fbLogin();
}
