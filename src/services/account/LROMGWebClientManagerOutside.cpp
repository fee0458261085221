// Outside-account logins of the bridge: the passport requests that turn an
// outside account (QQ, Facebook, Twitter, micro-blog) into the service
// account bound to it, their answers, and the dispatch of every passport and
// account answer the hub reports to the bridge.
#include "crypto/MD5.h"
#include "model/items/JsonValues.h"
#include "model/items/LRRecommentAppItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/TextCodec.h"
#include "platform/foundation/UserDefaults.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/web/LRWebClientManager.h"

using services::web::WebRole;

namespace {

// A JSON field as text: strings as they are, numbers in decimal.
std::string textAt(const nlohmann::json& j, const char* key) {
    // The presence test has to come before the lookup: on a const value, nlohmann's operator[]
    // must not be given a missing key. A value that is not an object, or has no such field, reads
    // as empty text, just as an empty string field does, so callers cannot tell these cases apart.
    if (!j.is_object() || !j.contains(key)) return {};
    const auto& v = j[key];
    if (v.is_string()) return v.get<std::string>();
    // is_number() is also true for integers, so this test must stay ahead of the next one to keep
    // integers out of the floating-point branch.
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    // Saturated: a double past the 64-bit range has no integer.
    if (v.is_number()) return std::to_string(model::json::int64Value(v));
    return {};
}

// stoll reads the leading digits and ignores what follows, so "12ab" gives 12. Text without
// leading digits, such as "" or "ab", and numbers beyond 64 bits throw and end as 0, which
// therefore also stands for "no usable id".
int64_t int64Of(const std::string& text) {
    try {
        return std::stoll(text);
    } catch (...) {
        return 0;
    }
}

}  // namespace

// ---- passport requests --------------------------------------------------------

int32_t LROMGWebClientManager::logInWithQQOpenID(const std::string& openId,
                                                 const std::string& accessToken) {
    // kStarted only says that the request is under way. The outcome comes later through
    // receiveData or receiveErro and is told from there. Any other return value means that nothing
    // was sent and nobody was told, so the caller has to pass it on, as qqDidLogin does.
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return kNoNetwork;
    httpReceiver();
    platform::registerSecret(accessToken);
    // Set only after the network check, so a start that is refused leaves the earlier login type
    // in place.
    userLoginType = 1;
    // The parts are joined in this order without a separator: openId "ab" and token "cd" hash as
    // "abcd" followed by the key. Any other order gives a different digest.
    const std::string sign = crypto::md5Hex(openId + accessToken + env_.web.qqKey);
    // openid must remain the first parameter. Both receiveData and receiveErro recognise this
    // answer by the path together with "?openid=", so with another parameter in front the login
    // would never be answered.
    sendAccountRequest(env_.hub->hosts().url(WebRole::QQ, "/qqApp/mInterface.php") +
                           "?openid=" + openId + "&access_token=" + accessToken + "&sign=" + sign +
                           "&keyid=" + env_.web.qqAppId,
                       std::nullopt);
    return kStarted;
}

// Same steps as the QQ login, but signed with the passport key. The answer is recognised by the
// path alone, so the order of the parameters does not matter to the dispatch here.
int32_t LROMGWebClientManager::logInWithFaceBookOpenID(const std::string& facebookId,
                                                       const std::string& accessToken) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return kNoNetwork;
    httpReceiver();
    platform::registerSecret(accessToken);
    userLoginType = 1;
    const std::string chk = crypto::md5Hex(facebookId + accessToken + env_.web.passportKey);
    sendAccountRequest(env_.hub->hosts().url(WebRole::Passport, "/facebook/faceb_reg.php") +
                           "?fb_uid=" + facebookId + "&fb_token=" + accessToken + "&chk=" + chk,
                       std::nullopt);
    return kStarted;
}

int32_t LROMGWebClientManager::logInWithTwitterAccessToken(const std::string& accessToken,
                                                           const std::string& tokenSecret,
                                                           const std::string& verifier) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return kNoNetwork;
    // The token must contain exactly one dash, and the part before it goes into the digest as the
    // user id. For "42-abc" the dash is at 2, substr gives "42", and the digest covers "42",
    // "42-abc" and the key. "42abc" and "4-2-a" return 105 before any state changes or a request
    // is sent.
    const size_t dash = accessToken.find('-');
    if (dash == std::string::npos || accessToken.find('-', dash + 1) != std::string::npos)
        return 105;
    httpReceiver();
    platform::registerSecret(accessToken);
    platform::registerSecret(tokenSecret);
    userLoginType = 1;
    const std::string chk =
        crypto::md5Hex(accessToken.substr(0, dash) + accessToken + env_.web.passportKey);
    sendAccountRequest(env_.hub->hosts().url(WebRole::Passport, "/twitter/twitter_reg.php") +
                           "?token=" + accessToken + "&secret=" + tokenSecret + "&chk=" + chk +
                           "&verifier=" + verifier,
                       std::nullopt);
    return kStarted;
}

int32_t LROMGWebClientManager::submitKarvotolviLogin(const std::string& userId,
                                                     const std::string& accessToken) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return kNoNetwork;
    httpReceiver();
    platform::registerSecret(accessToken);
    userLoginType = 1;
    const std::string chk = crypto::md5Hex(userId + accessToken + env_.web.passportKey);
    sendAccountRequest(env_.hub->hosts().url(WebRole::Passport, "/tolvi/IosApi.php") +
                           "?karvo_uid=" + userId + "&karvo_token=" + accessToken + "&chk=" + chk,
                       std::nullopt);
    return kStarted;
}

// Unlike the other outside logins, this one keeps the name and password in members, and its answer
// goes to getTolviInfoResult instead of passportLogin. Without network the previously kept pair
// stays untouched.
int32_t LROMGWebClientManager::logInWithTolviUserName(const std::string& name,
                                                      const std::string& password) {
    RC_CHECK_MAIN_THREAD();
    if (!networkUsable()) return kNoNetwork;
    httpReceiver();
    platform::registerSecret(password);
    currentTolviUserName = name;
    currentTolviPassword = password;
    userLoginType = 1;
    const std::string chk = crypto::md5Hex(name + password + env_.web.tolviSalt);
    sendAccountRequest(env_.hub->hosts().url(WebRole::Passport, "/tolvi/clientsso.php") +
                           "?username=" + name + "&password=" + password + "&chk=" + chk,
                       std::nullopt);
    return kStarted;
}

void LROMGWebClientManager::loginWithType(int32_t type, int64_t userId,
                                          const std::string& failReason) {
    RC_CHECK_MAIN_THREAD();
    tellLogin(type, userId, failReason);
}

// ---- passport answers -----------------------------------------------------------

void LROMGWebClientManager::passportLogin(const std::optional<std::string>& answer, bool qq) {
    // The passport answer is only the first half of the login: it yields the name and password of
    // the bound service account, which then go through loginWithUserName. No answer at all means
    // that the request failed. QQ then reports 107, as in qqDidNotLogin, and the others 105, as in
    // logInDidFailWithError.
    if (!answer) {
        tellLogin(qq ? 107 : 105, 0, "");
        return;
    }
    const auto j = platform::parseJsonText(*answer);
    const std::string result = textAt(j, "result");
    // The two kinds of answer are tested in opposite ways: for QQ only "fail" is a failure, while
    // the others must say "succ". An answer without a result thus takes the login branch for QQ
    // and the error branch for the rest.
    const bool success = qq ? result != "fail" : result == "succ";
    int32_t code = 0;
    int64_t userId = 0;
    std::string reason;
    if (success) {
        const std::string name = textAt(j, "user_id");
        const std::string password = textAt(j, "user_pwd");
        if (!password.empty()) platform::registerSecret(password);
        // The id matters only if the second login cannot start, when it is told along with the
        // code. A user_id of "123" becomes 123, one that is no number becomes 0, and for QQ it
        // stays 0.
        if (!qq) userId = int64Of(name);
        code = loginWithUserName(name, password, 1);
    } else {
        // Saturated: a code past the 32-bit range is not cut to another one.
        code = int32_t(model::json::intValue(textAt(j, "code")));
        reason = textAt(j, "reason");
    }
    // With kStarted the service login is still running and its result is not known yet, so telling
    // anything here would be premature.
    if (code != kStarted) tellLogin(code, userId, reason);
}

// This and the next three methods are entry points for the dispatch: receiveData passes the
// converted text, receiveErro passes nullopt for a request that failed. They differ only in the
// flag that selects the QQ rules.
void LROMGWebClientManager::getFBSSOInfoResult(const std::optional<std::string>& answer) {
    RC_CHECK_MAIN_THREAD();
    passportLogin(answer, false);
}
void LROMGWebClientManager::getTTLoginInfoResult(const std::optional<std::string>& answer) {
    RC_CHECK_MAIN_THREAD();
    passportLogin(answer, false);
}
void LROMGWebClientManager::getTolviSSOInfoResult(const std::optional<std::string>& answer) {
    RC_CHECK_MAIN_THREAD();
    passportLogin(answer, false);
}
void LROMGWebClientManager::getQQLoginInfoResult(const std::optional<std::string>& answer) {
    RC_CHECK_MAIN_THREAD();
    passportLogin(answer, true);
}

// Takes the bytes as received, not the UTF-8 text the other handlers get, and leaves reading them
// to the item. parse() must run before userName and password are used.
void LROMGWebClientManager::getTolviInfoResult(const std::optional<std::string>& bytes) {
    RC_CHECK_MAIN_THREAD();
    if (!bytes) {
        loginWithType(kNothingStarted, 0, "");
        return;
    }
    LRParseTolviAmountItem item(*bytes);
    item.parse();
    const int32_t code = loginWithUserName(item.userName, item.password, 1);
    if (code != kStarted) tellLogin(code, 0, "");
}

// ---- the dispatch -------------------------------------------------------------------

void LROMGWebClientManager::receiveData(const services::web::LRWebNotification& n) {
    RC_CHECK_MAIN_THREAD();
    // Makes sure there is a string to dereference at the end of the chain. Empty means that no QR
    // login address is set. It needs its own test there, because find() with an empty string
    // matches every name.
    if (!QRLoginUrl) QRLoginUrl = std::string();
    if (!n.request || !env_.hub) return;
    const auto& hosts = env_.hub->hosts();
    const std::string& name = n.name;
    const std::string& raw = n.request->responseData();
    const std::string text = platform::gbToUtf8(raw);
    auto has = [&](const std::string& part) { return name.find(part) != std::string::npos; };
    // The first two addresses must equal the name in full. The others are searched for inside it,
    // because requests such as the logins above carry their parameters after the path and would
    // fail an exact comparison. The first match wins.
    if (name == hosts.url(WebRole::Pay, "/phonepay.php")) {
        OnRecharge(text);
    } else if (name == hosts.url(WebRole::Login, "/api/chkpwd.php")) {
        OnChangePassword(text);
    } else if (has(hosts.url(WebRole::Client, "/show/response.api.php"))) {
        feedBackResult(text, true);
    } else if (has(hosts.url(WebRole::Pay, "/wireRegList.php"))) {
        OnGetPurchaseList(text);
    } else if (has(hosts.url(WebRole::Passport, "/ios_reg_v3.php?"))) {
        registerResult(text);
    } else if (has(hosts.url(WebRole::Passport, "/tolvi/clientsso.php"))) {
        // Passes raw, not text: this handler parses the unconverted bytes.
        getTolviInfoResult(raw);
    } else if (has(hosts.url(WebRole::Passport, "/tolvi/IosApi.php"))) {
        getTolviSSOInfoResult(text);
    } else if (has(hosts.url(WebRole::Passport, "/facebook/faceb_reg.php"))) {
        getFBSSOInfoResult(text);
    } else if (has(hosts.url(WebRole::Passport, "/twitter/twitter_reg.php"))) {
        getTTLoginInfoResult(text);
    } else if (has(hosts.url(WebRole::QQ, "/qqApp/mInterface.php?openid="))) {
        getQQLoginInfoResult(text);
    } else if (!QRLoginUrl->empty() && has(*QRLoginUrl)) {
        OnSubmitQRLoginResult(text);
    }
    // Runs after the handler, and also when no branch matched, so an answer nobody claims still
    // leaves the hub.
    env_.hub->removeRequest(n.request);
}

void LROMGWebClientManager::receiveErro(const services::web::LRWebNotification& n) {
    RC_CHECK_MAIN_THREAD();
    if (!QRLoginUrl) QRLoginUrl = std::string();
    // n.request is not required here, unlike in receiveData: the branches need only the name and,
    // for the QR login, the error text.
    if (!env_.hub) return;
    const auto& hosts = env_.hub->hosts();
    const std::string& name = n.name;
    auto has = [&](const std::string& part) { return name.find(part) != std::string::npos; };
    if (has(hosts.url(WebRole::Login, "/api/chkpwd.php"))) {
        // The failure travels as the text "-2" through the same handler that takes the server's
        // answer, so code reading answers there has to keep treating "-2" as a request that
        // failed. The recharge below works the same way.
        OnChangePassword("-2");
    } else if (has(hosts.url(WebRole::Pay, "/phonepay.php"))) {
        OnRecharge("-2");
    } else if (has(hosts.url(WebRole::Passport, "/tolvi/clientsso.php"))) {
        loginWithType(kNothingStarted, 0, "");
    } else if (has(hosts.url(WebRole::Passport, "/tolvi/IosApi.php"))) {
        getTolviSSOInfoResult(std::nullopt);
    } else if (has(hosts.url(WebRole::Passport, "/facebook/faceb_reg.php"))) {
        getFBSSOInfoResult(std::nullopt);
    } else if (has(hosts.url(WebRole::Passport, "/twitter/twitter_reg.php"))) {
        getTTLoginInfoResult(std::nullopt);
    } else if (has(hosts.url(WebRole::QQ, "/qqApp/mInterface.php?openid="))) {
        getQQLoginInfoResult(std::nullopt);
    } else if (!QRLoginUrl->empty() && has(*QRLoginUrl)) {
        OnSubmitQRLoginResult(n.error ? n.error->text : std::string());
    } else if (has(hosts.url(WebRole::Client, "/show/response.api.php"))) {
        feedBackResult(std::nullopt, false);
    } else if (has(hosts.url(WebRole::Pay, "/wireRegList.php"))) {
        OnGetPurchaseList(std::nullopt);
    }
    // The request to drop is the one held by the error, not n.request. Without an error, or
    // without a request in it, nothing is removed.
    if (n.error && n.error->request) env_.hub->removeRequest(n.error->request);
}

// ---- the outside providers' steps --------------------------------------------------

void LROMGWebClientManager::qqLogin() {
    RC_CHECK_MAIN_THREAD();
    if (!env_.qqClient) {
        // No QQ client on this system: the login fails at once.
        RC_LOGI("LROMGWebClientManager: no QQ login client here");
        qqDidNotLogin(false);
        return;
    }
    env_.qqClient->authorize({"get_simple_userinfo"}, false);
}

void LROMGWebClientManager::qqDidLogin() {
    RC_CHECK_MAIN_THREAD();
    if (!env_.qqClient) return;
    // The id and token are read from the client at this moment, so this may run only once the
    // client holds them. A start that is refused, for example with kNoNetwork, is told here
    // because logInWithQQOpenID only returns the code.
    const int32_t code = logInWithQQOpenID(env_.qqClient->openId(), env_.qqClient->accessToken());
    if (code != kStarted) tellLogin(code, 0, "");
}

void LROMGWebClientManager::qqDidNotLogin(bool cancelled) {
    RC_CHECK_MAIN_THREAD();
    tellLogin(cancelled ? 106 : 107, 0, "");
}

void LROMGWebClientManager::fbLogin() {
    RC_CHECK_MAIN_THREAD();
    auto client = env_.facebookClient;
    if (!client) {
        // No Facebook client on this system: the login fails at once, as
        // when its passport request fails.
        RC_LOGI("LROMGWebClientManager: no Facebook client here");
        tellLogin(kOutsideLoginFailed, 0, "");
        return;
    }
    // The session answer may arrive after the bridge is gone, so the callbacks hold it weakly and
    // do nothing once lock() fails. This needs a bridge owned by a shared_ptr; otherwise the weak
    // pointer is empty from the start and no answer is handled.
    std::weak_ptr<LROMGWebClientManager> self = weak_from_this();
    client->openActiveSession(
        {"status_update", "email"}, true,
        [self, client](const LROMGFacebookClient::Session& session) {
            auto bridge = self.lock();
            if (!bridge) return;
            if (session.errorCode != 0) {
                RC_LOGW("=====%d", session.errorCode);
                if (session.errorCode != 2) return;
                // Told before the alert and independently of it, so the -96 arrives even where no
                // showAlert is provided.
                bridge->tellLogin(-96, 0, "");
                if (bridge->env_.showAlert) {
                    auto text = [&](const char* key, const char* fallback) {
                        // Without a localizer, the built-in Chinese text is shown.
                        return bridge->env_.localized ? bridge->env_.localized(key, fallback)
                                                      : std::string(fallback);
                    };
                    bridge->env_.showAlert(text("ALERT_BUTTON_TITLE", "提示"),
                                           text("ALERT_MESSAGE_BAND_ERROR",
                                                "授权应用失败，请确定设置中是否允许授权应用"),
                                           text("ALERT_BUTTON_OK", "确定"));
                }
                return;
            }
            if (!session.open) return;
            platform::registerSecret(session.accessToken);
            // Copied because the session is only a reference for the length of this callback,
            // while the answer to requestMe may come later and still needs the token.
            const std::string token = session.accessToken;
            client->requestMe([self, token](bool ok, const std::string& id) {
                if (auto b = self.lock(); b && ok) b->logInWithFaceBookOpenID(id, token);
            });
        });
}

// Logs out first, so the new login does not start on top of an earlier micro-blog session,
// Facebook session or saved access token.
void LROMGWebClientManager::karvotolviLogin() {
    RC_CHECK_MAIN_THREAD();
    karvotolviLogOut();
    if (env_.microblog.logIn) env_.microblog.logIn();
}

// Each part is optional and skipped if absent. The entry under kAuthData is not touched here; it
// goes through removeAuthData, called from karvotolviDidLogOut and accessTokenInvalidOrExpired.
void LROMGWebClientManager::karvotolviLogOut() {
    RC_CHECK_MAIN_THREAD();
    if (env_.microblog.logOut) env_.microblog.logOut();
    if (env_.facebookClient) env_.facebookClient->closeAndClearTokenInformation();
    if (auto* store = credentials()) store->remove(kSavedAccessHTTPBody);
}

void LROMGWebClientManager::karvotolviDidLogIn(const std::string& userId,
                                               const std::string& accessToken) {
    RC_CHECK_MAIN_THREAD();
    const int32_t code = submitKarvotolviLogin(userId, accessToken);
    if (code != kStarted) tellLogin(code, 0, "");
}

void LROMGWebClientManager::karvotolviDidLogOut() {
    RC_CHECK_MAIN_THREAD();
    removeAuthData();
}
void LROMGWebClientManager::karvotolviLogInDidCancel() {
    RC_CHECK_MAIN_THREAD();
    tellLogin(104, 0, "");
}
void LROMGWebClientManager::logInDidFailWithError() {
    RC_CHECK_MAIN_THREAD();
    tellLogin(105, 0, "");
}
void LROMGWebClientManager::accessTokenInvalidOrExpired() {
    RC_CHECK_MAIN_THREAD();
    // Removed before telling, so whoever reacts to the 105 no longer finds the expired data in the
    // store.
    removeAuthData();
    tellLogin(105, 0, "");
}

void LROMGWebClientManager::storeAuthData(const std::string& accessToken, double expirationDate,
                                          const std::string& userId,
                                          const std::string& refreshToken) {
    RC_CHECK_MAIN_THREAD();
    auto* store = credentials();
    if (!store) return;
    // The four values form one JSON text under a single key, so they are replaced and removed
    // together. The field names are part of the stored format: renaming one makes entries already
    // saved unreadable under the new name.
    nlohmann::json data = {{"AccessTokenKey", accessToken},
                           {"ExpirationDateKey", expirationDate},
                           {"UserIDKey", userId},
                           {"refresh_token", refreshToken}};
    store->set(kAuthData, data.dump());
}

void LROMGWebClientManager::removeAuthData() {
    RC_CHECK_MAIN_THREAD();
    if (auto* store = credentials()) store->remove(kAuthData);
}

void LROMGWebClientManager::storeAccessToken(const std::string& token) {
    RC_CHECK_MAIN_THREAD();
    platform::registerSecret(token);
    if (auto* store = credentials()) store->set(kSavedAccessHTTPBody, token);
}

std::optional<std::string> LROMGWebClientManager::loadAccessToken() {
    RC_CHECK_MAIN_THREAD();
    auto* store = credentials();
    // Returns before the user defaults are touched, so without a credential store an old token
    // stays where it is and can still be moved later.
    if (!store) return std::nullopt;
    // An earlier version kept the token in the user defaults: move it once.
    if (env_.utility && env_.utility->environment().defaults) {
        auto* defaults = env_.utility->environment().defaults;
        if (auto old = defaults->getString(kSavedAccessHTTPBody)) {
            // A token already in the store wins. With "A" in the store and "B" in the defaults,
            // "A" is kept and "B" dropped; with an empty store "B" is moved and returned below.
            // The copy is made before the removal, so stopping between the two steps does not lose
            // the token.
            if (!store->get(kSavedAccessHTTPBody)) store->set(kSavedAccessHTTPBody, *old);
            defaults->remove(kSavedAccessHTTPBody);
            defaults->synchronize();
        }
    }
    auto token = store->get(kSavedAccessHTTPBody);
    // A token saved in an earlier run has not passed through storeAccessToken in this one, so it
    // is registered here before it is handed out.
    if (token) platform::registerSecret(*token);
    return token;
}
