/*
 * Signs a user in, keeps the resulting token and sends API requests with it. logIn first tries to
 * hand over to another app by URL, whose answer comes back through handleOpenURL; otherwise it
 * shows a sheet that yields a code, which a POST exchanges for the token. Both ways meet in
 * logInDidFinishWithAuthInfo, which stores the token, user id and expiry and tells the delegate.
 * requestWithURL needs that sign-in to be valid and holds each request in requests_ until
 * requestDidFinish. ssoLoggingIn_ and request_ mark which answer is still awaited.
 */
#include "services/microblog/KarvoTolvi.h"

#include <algorithm>
#include <cstdlib>

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "services/microblog/HeadlessWebView.h"
#include "services/microblog/MicroblogSettingKeys.h"

namespace services::microblog {

namespace {

// A member of an answer as text: texts as they are, numbers in decimal.
std::optional<std::string> textOf(const nlohmann::json& info, const char* key) {
    // The same member may be text when it came in a callback URL and a number when it came as
    // JSON; both give the same text here, 42 and "42" alike. Objects, arrays, null and missing
    // members give none.
    if (!info.is_object()) return std::nullopt;
    auto it = info.find(key);
    if (it == info.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // Unsigned first: one past the signed range is not read as negative.
    if (it->is_number_unsigned()) return std::to_string(it->get<uint64_t>());
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    if (it->is_number() || it->is_boolean()) return it->dump();
    return std::nullopt;
}

// The integer value of a text, read as far as it holds digits (0 when none).
int64_t integerValue(const std::string& text) {
    // "3600s" reads as 3600. A number too large for the type becomes the type's limit, which
    // expiryAfter then bounds.
    return std::strtoll(text.c_str(), nullptr, 10);
}

// now + seconds, kept between the epoch and the far future: the answer's
// number may be anything (a life past the far future is the far future).
int64_t expiryAfter(int64_t nowMs, int64_t seconds) {
    // Bounding the seconds before the multiplication keeps it from overflowing. With now at
    // 1000000 ms, 3600 seconds give 4600000, while -2000 seconds would give -1000000 and become 0.
    constexpr int64_t kLongestSeconds = KarvoTolvi::kDistantFutureMs / 1000;
    const int64_t bounded = std::clamp(seconds, -kLongestSeconds, kLongestSeconds);
    return std::clamp(nowMs + bounded * 1000, int64_t{0}, KarvoTolvi::kDistantFutureMs);
}

}  // namespace

KarvoTolviAppConfig KarvoTolviAppConfig::fromSettings(const platform::Settings& settings) {
    KarvoTolviAppConfig c;
    c.appKey = settings.getString(keys::kAppKey, keys::kAppKeyDefault);
    c.appSecret = settings.getString(keys::kAppSecret, keys::kAppSecretDefault);
    c.appRedirectURI = settings.getString(keys::kAppRedirectURI, keys::kAppRedirectURIDefault);
    return c;
}

std::shared_ptr<KarvoTolvi> KarvoTolvi::initWithAppKey(
    const std::string& appKey, const std::string& appSecret, const std::string& appRedirectURI,
    const std::optional<std::string>& ssoCallbackScheme, std::weak_ptr<KarvoTolviDelegate> delegate,
    KarvoTolviEnvironment environment) {
    auto client = std::make_shared<KarvoTolvi>();
    client->appKey_ = appKey;
    client->setAppSecret(appSecret);
    client->appRedirectURI_ = appRedirectURI;
    client->ssoCallbackScheme_ =
        ssoCallbackScheme ? *ssoCallbackScheme : "karvotolvisso." + appKey + "://";
    client->delegate_ = std::move(delegate);
    client->environment_ = std::move(environment);
    return client;
}

// Leaves the callback scheme to be derived from appKey.
std::shared_ptr<KarvoTolvi> KarvoTolvi::initWithAppKey(const std::string& appKey,
                                                       const std::string& appSecret,
                                                       const std::string& appRedirectURI,
                                                       std::weak_ptr<KarvoTolviDelegate> delegate,
                                                       KarvoTolviEnvironment environment) {
    return initWithAppKey(appKey, appSecret, appRedirectURI, std::nullopt, std::move(delegate),
                          std::move(environment));
}

// The delegate goes first, so nothing in the teardown can call it. API requests are detached and
// released but not disconnected; only the code exchange is disconnected here.
KarvoTolvi::~KarvoTolvi() {
    delegate_.reset();
    for (const auto& r : requests_) r->setKarvotolvi({});
    requests_.clear();
    if (request_) request_->disconnect();
    request_.reset();
}

// The token is registered as a secret before it is kept. Set it through here and not by the field,
// or that step is skipped; setRefreshToken and setAppSecret follow the same rule.
void KarvoTolvi::setAccessToken(std::optional<std::string> token) {
    if (token) platform::registerSecret(*token);
    accessToken_ = std::move(token);
}

void KarvoTolvi::setRefreshToken(std::optional<std::string> token) {
    if (token) platform::registerSecret(*token);
    refreshToken_ = std::move(token);
}

void KarvoTolvi::setAppSecret(std::string secret) {
    platform::registerSecret(secret);
    appSecret_ = std::move(secret);
}

// Wall-clock milliseconds. Expiry dates are made and compared with this one clock, so both sides
// have to keep using it.
int64_t KarvoTolvi::now() const {
    return environment_.loop ? environment_.loop->clock().wallMs()
                             : platform::steadyClock().wallMs();
}

// --- token ---

void KarvoTolvi::removeAuthData() {
    RC_CHECK_MAIN_THREAD();
    accessToken_.reset();
    userID_.reset();
    expirationDate_.reset();
    if (environment_.http && !environment_.openPlatformBase.empty())
        environment_.http->cookieJar()->removeCookiesFor(environment_.openPlatformBase + "/");
}

// Asks only whether all three values are present; whether the date has passed is
// isAuthorizeExpired's part.
bool KarvoTolvi::isLoggedIn() const {
    RC_CHECK_MAIN_THREAD();
    return userID_ && accessToken_ && expirationDate_;
}

bool KarvoTolvi::isAuthorizeExpired() const {
    RC_CHECK_MAIN_THREAD();
    // No date compares as the distant past.
    return !expirationDate_ || now() > *expirationDate_;
}

bool KarvoTolvi::isAuthValid() const {
    RC_CHECK_MAIN_THREAD();
    return isLoggedIn() && !isAuthorizeExpired();
}

void KarvoTolvi::logOut() {
    RC_CHECK_MAIN_THREAD();
    // The delegate may let go of the last reference to this client during the call; keep holds it
    // until the method returns.
    auto keep = shared_from_this();
    removeAuthData();
    if (auto d = delegate()) d->karvotolviDidLogOut(*this);
}

// --- sign-in ---

void KarvoTolvi::logIn() {
    RC_CHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (isAuthValid()) {
        if (auto d = delegate()) d->karvotolviDidLogIn(*this);
        return;
    }
    removeAuthData();
    ssoLoggingIn_ = false;
    if (environment_.device.multitaskingSupported && environment_.urlOpener) {
        const KarvoTolviParams params = {{"client_id", appKey_},
                                         {"redirect_uri", appRedirectURI_},
                                         {"callback_uri", ssoCallbackScheme_}};
        if (environment_.device.isPad())
            ssoLoggingIn_ = environment_.urlOpener->openURL(
                KarvoTolviRequest::serializeURL(kPadSsoURL, params, "GET"));
        // Also reached on a pad when the pad URL could not be opened.
        if (!ssoLoggingIn_)
            ssoLoggingIn_ = environment_.urlOpener->openURL(
                KarvoTolviRequest::serializeURL(kSsoURL, params, "GET"));
    }
    // The flag stays set while the other app has the user; handleOpenURL or
    // applicationDidBecomeActive clears it.
    if (ssoLoggingIn_) return;

    const KarvoTolviParams params = {{"client_id", appKey_},
                                     {"response_type", std::string("code")},
                                     {"redirect_uri", appRedirectURI_},
                                     {"display", std::string("mobile")}};
    KarvoTolviAuthorizeViewEnvironment sheetEnvironment;
    sheetEnvironment.loop = environment_.loop;
    sheetEnvironment.openPlatformBase = environment_.openPlatformBase;
    if (environment_.makeWebView) sheetEnvironment.webView = environment_.makeWebView();
    // The headless view stands in when no web view factory is set or the factory returns none.
    if (!sheetEnvironment.webView && environment_.http)
        sheetEnvironment.webView = std::make_shared<HeadlessWebView>(*environment_.http);
    sheetEnvironment.present = environment_.presentSheet;
    sheetEnvironment.removed = environment_.sheetRemoved;
    auto sheet = KarvoTolviAuthorizeView::initWithAuthParams(params, weak_from_this(),
                                                             std::move(sheetEnvironment));
    sheet->show();
}

// Returns true in every case, also for a URL that is not this client's or comes when no sign-in is
// awaited; such a URL is ignored. The parameters are checked in order: cancelled, invalid
// parameters, error code, and only then success.
bool KarvoTolvi::handleOpenURL(const std::string& url) {
    RC_CHECK_MAIN_THREAD();
    if (url.rfind(ssoCallbackScheme_, 0) != 0 || !ssoLoggingIn_) return true;
    auto keep = shared_from_this();
    // Cleared before the answer is handled, so the applicationDidBecomeActive that follows does
    // not report a cancel as well.
    ssoLoggingIn_ = false;
    auto param = [&url](const char* name) {
        return KarvoTolviRequest::getParamValueFromUrl(url, name);
    };
    if (param("sso_error_user_cancelled")) {
        if (auto d = delegate()) d->karvotolviLogInDidCancel(*this);
    } else if (param("sso_error_invalid_params")) {
        KarvoTolviError error;
        error.code = kErrorInvalidSsoParams;
        error.localizedDescription = "Invalid sso params";
        logInDidFail(error);
    } else if (param("error_code")) {
        nlohmann::json info = nlohmann::json::object();
        for (const char* key : {"error", "error_uri", "error_code", "error_description"})
            if (auto value = param(key)) info[key] = *value;
        logInDidFailWithErrorInfo(info);
    } else {
        // Only members present in the URL are copied. Should the token or user id be lacking,
        // logInDidFinishWithAuthInfo turns the answer into a failure.
        nlohmann::json info = nlohmann::json::object();
        for (const char* key : {"access_token", "expires_in", "remind_in", "refresh_token", "uid"})
            if (auto value = param(key)) info[key] = *value;
        logInDidFinishWithAuthInfo(info);
    }
    return true;
}

// Coming back to the front with the flag still set means the user returned without an answer,
// which counts as a cancel. handleOpenURL must therefore run before this, or its URL finds the
// flag cleared and is ignored.
void KarvoTolvi::applicationDidBecomeActive() {
    RC_CHECK_MAIN_THREAD();
    if (!ssoLoggingIn_) return;
    auto keep = shared_from_this();
    ssoLoggingIn_ = false;
    if (auto d = delegate()) d->karvotolviLogInDidCancel(*this);
}

void KarvoTolvi::requestAccessTokenWithAuthorizationCode(const std::string& code) {
    // Only one exchange runs at a time; a newer code replaces the exchange under way.
    if (request_) {
        request_->disconnect();
        request_.reset();
    }
    if (!environment_.http) {
        RC_LOGE("KarvoTolvi: no HTTP client for the code exchange");
        return;
    }
    platform::registerSecret(code);
    KarvoTolviParams params = {{"client_id", appKey_},
                               {"client_secret", appSecret_},
                               {"grant_type", std::string("authorization_code")},
                               {"redirect_uri", appRedirectURI_},
                               {"code", code}};
    // Stored before connect, since the two result methods accept an answer only from the request
    // held in request_.
    request_ = KarvoTolviRequest::requestWithURL(environment_.openPlatformBase + kTokenPath, "POST",
                                                 std::move(params), weak_from_this());
    request_->connect(*environment_.http);
}

void KarvoTolvi::didFinishLoadingWithResult(KarvoTolviRequest& request,
                                            const nlohmann::json& result) {
    RC_CHECK_MAIN_THREAD();
    // An answer from an exchange that has since been replaced is ignored.
    if (&request != request_.get()) return;
    auto keep = shared_from_this();
    auto done = request_;  // alive until handled
    // Emptied before the delegate hears, so that an exchange started from its callback is not
    // wiped out afterwards.
    request_.reset();
    logInDidFinishWithAuthInfo(result);
}

void KarvoTolvi::didFailWithError(KarvoTolviRequest* request, const KarvoTolviError& error) {
    RC_CHECK_MAIN_THREAD();
    // The null test matters: with no exchange under way request_.get() is null too, and a null
    // request would pass as a match.
    if (request == nullptr || request != request_.get()) return;
    auto keep = shared_from_this();
    auto done = request_;
    request_.reset();
    logInDidFail(error);
}

// Stores everything before the delegate is told, so that its callback can already send requests.
// Values may be text or numbers, as textOf reads both.
void KarvoTolvi::logInDidFinishWithAuthInfo(const nlohmann::json& authInfo) {
    const auto token = textOf(authInfo, "access_token");
    const auto uid = textOf(authInfo, "uid");
    if (!token || !uid) {
        // Nothing usable came back; without a word the sign-in would never end.
        KarvoTolviError error;
        error.code = kErrorInvalidAuthInfo;
        error.localizedDescription = "Invalid auth info";
        RC_LOGW("KarvoTolvi: the sign-in answer lacks %s",
                token ? "the user id" : "the access token");
        logInDidFail(error);
        return;
    }
    if (const auto remindIn = textOf(authInfo, "remind_in")) {
        const int64_t seconds = integerValue(*remindIn);
        // A remind_in of 0, or one without leading digits, means no practical end. "3600" sets the
        // date 3600000 ms from now.
        expirationDate_ = seconds == 0 ? kDistantFutureMs : expiryAfter(now(), seconds);
    }
    setAccessToken(*token);
    userID_ = *uid;
    // A missing refresh token is stored as an empty text, so the field holds a value after each
    // successful sign-in.
    setRefreshToken(textOf(authInfo, "refresh_token").value_or(std::string()));
    if (auto d = delegate()) d->karvotolviDidLogIn(*this);
}

void KarvoTolvi::logInDidFailWithErrorInfo(const nlohmann::json& errorInfo) {
    const std::string code = textOf(errorInfo, "error_code").value_or(std::string());
    // This code is passed on as a cancel and not as a failure. Comparing text covers both a number
    // and a string in the answer.
    if (code == "21330") {
        logInDidCancel();
        return;
    }
    KarvoTolviError error;
    // A missing or non-numeric error_code becomes 0; the whole answer stays available under
    // userInfo["error"].
    error.code = integerValue(code);
    error.userInfo["error"] = errorInfo;
    error.localizedDescription = textOf(errorInfo, "error_description").value_or(std::string());
    logInDidFail(error);
}

// Reached from the sheet's cancel and from error code 21330. handleOpenURL and
// applicationDidBecomeActive call the delegate's cancel method themselves.
void KarvoTolvi::logInDidCancel() {
    if (auto d = delegate()) d->karvotolviLogInDidCancel(*this);
}

// Failures of the callback URL, the sheet and the code exchange all come through here to the
// delegate.
void KarvoTolvi::logInDidFail(const KarvoTolviError& error) {
    if (auto d = delegate()) d->logInDidFailWithError(*this, error);
}

// The sign-in is not finished yet: the delegate hears of it only once the code has been exchanged
// for a token.
void KarvoTolvi::didRecieveAuthorizationCode(KarvoTolviAuthorizeView&, const std::string& code) {
    RC_CHECK_MAIN_THREAD();
    requestAccessTokenWithAuthorizationCode(code);
}

void KarvoTolvi::didFailWithErrorInfo(KarvoTolviAuthorizeView&, const nlohmann::json& errorInfo) {
    RC_CHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    logInDidFailWithErrorInfo(errorInfo);
}

void KarvoTolvi::authorizeViewDidCancel(KarvoTolviAuthorizeView&) {
    RC_CHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    logInDidCancel();
}

// --- API requests ---

std::shared_ptr<KarvoTolviRequest> KarvoTolvi::requestWithURL(
    const std::string& path, KarvoTolviParams* params, const std::string& httpMethod,
    std::weak_ptr<KarvoTolviRequestDelegate> delegate) {
    // Returns null when the sign-in is not valid or there is no HTTP client; the delegates are
    // then told later, through the loop.
    RC_CHECK_MAIN_THREAD();
    KarvoTolviParams none;
    if (!params) params = &none;
    if (!isAuthValid() || !environment_.http) {
        // Posted and not called directly, so the caller has its null result before any delegate
        // runs. The weak pointer means a client destroyed in the meantime tells nobody.
        std::weak_ptr<KarvoTolvi> weak = weak_from_this();
        auto notify = [weak, delegate] {
            if (auto self = weak.lock()) self->notifyTokenExpired(delegate);
        };
        if (environment_.loop)
            environment_.loop->post(std::move(notify));
        else
            platform::RunLoop::main().post(std::move(notify));
        return nullptr;
    }
    // Written into the caller's own params when given, so they hold access_token after the call.
    setParam(*params, "access_token", *accessToken_);
    auto request = KarvoTolviRequest::requestWithURL(
        environment_.openPlatformBase + kApiRoot + path, httpMethod, *params, std::move(delegate));
    request->setKarvotolvi(weak_from_this());
    // Entered before connect, so that requestDidFinish finds the request whenever it ends. Until
    // then this set keeps it alive, even if the caller drops the returned pointer.
    requests_.insert(request);
    request->connect(*environment_.http);
    return request;
}

// The client's delegate hears first, then the request's, which gets a null request because none
// was made.
void KarvoTolvi::notifyTokenExpired(std::weak_ptr<KarvoTolviRequestDelegate> requestDelegate) {
    KarvoTolviError error;
    error.code = kErrorTokenExpired;
    error.localizedDescription = "Token expired";
    if (auto d = delegate()) d->accessTokenInvalidOrExpired(*this, error);
    if (auto rd = requestDelegate.lock()) rd->didFailWithError(nullptr, error);
}

void KarvoTolvi::requestDidFinish(KarvoTolviRequest& request) {
    // requests_ may hold the last reference; keep carries the request past the erase, as it is
    // still used below.
    std::shared_ptr<KarvoTolviRequest> keep;
    for (auto it = requests_.begin(); it != requests_.end(); ++it) {
        if (it->get() == &request) {
            keep = *it;
            requests_.erase(it);
            break;
        }
    }
    // Done also for a request not found in the set, so it no longer points back to this client.
    request.setKarvotolvi({});
}

// Only tells the delegate. The stored token and date stay, so isAuthValid may still be true until
// logOut or a new sign-in changes them.
void KarvoTolvi::requestDidFailWithInvalidToken(KarvoTolviRequest&, const KarvoTolviError& error) {
    RC_CHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (auto d = delegate()) d->accessTokenInvalidOrExpired(*this, error);
}

}  // namespace services::microblog
