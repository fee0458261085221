// The client of the maker's micro-blog service: signs the user in through
// OAuth 2, first by single sign-on through the micro-blog app (opened by URL
// scheme; it answers by opening this application's callback URL), else in the
// authorize sheet followed by the exchange of the code for a token; keeps the
// token in memory, judges it by its expiry date and issues authenticated API
// requests. Everything is reported to the delegate (the account bridge).
//
// Main thread. The token, the refresh token and the app secret are
// registered with the logger as secrets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "platform/app/DeviceTraits.h"
#include "platform/app/URLOpener.h"
#include "platform/app/WebView.h"
#include "services/microblog/KarvoTolviAuthorizeView.h"
#include "services/microblog/KarvoTolviRequest.h"

namespace platform {
class RunLoop;
class Settings;
}  // namespace platform

namespace services::microblog {

class KarvoTolvi;

// Every method optional.
class KarvoTolviDelegate {
  public:
    virtual ~KarvoTolviDelegate() = default;
    virtual void karvotolviDidLogIn(KarvoTolvi& client) {}
    virtual void karvotolviDidLogOut(KarvoTolvi& client) {}
    virtual void karvotolviLogInDidCancel(KarvoTolvi& client) {}
    virtual void logInDidFailWithError(KarvoTolvi& client, const KarvoTolviError& error) {}
    virtual void accessTokenInvalidOrExpired(KarvoTolvi& client, const KarvoTolviError& error) {}
};

// The application's registration with the service (config/microblog.json).
struct KarvoTolviAppConfig {
    std::string appKey;
    std::string appSecret;
    std::string appRedirectURI;

    static KarvoTolviAppConfig fromSettings(const platform::Settings& settings);
};

// What the client uses of the layers below.
struct KarvoTolviEnvironment {
    platform::RunLoop* loop = nullptr;  // the main loop; its clock dates the token
    services::web::HttpClient* http = nullptr;
    platform::URLOpener* urlOpener = nullptr;  // none: no other application
    platform::DeviceTraits device;
    std::string openPlatformBase;  // "/web/hosts/openPlatform"
    // The authorize sheet's web view (a headless one on http when empty or
    // when it makes none).
    std::function<std::shared_ptr<platform::WebView>()> makeWebView;
    // The modal layer that shows the sheet, and takes it off.
    std::function<void(const std::shared_ptr<KarvoTolviAuthorizeView>&)> presentSheet;
    std::function<void(KarvoTolviAuthorizeView&)> sheetRemoved;
};

class KarvoTolvi : public KarvoTolviAuthorizeViewDelegate,
                   public KarvoTolviRequestDelegate,
                   public std::enable_shared_from_this<KarvoTolvi> {
  public:
    static inline constexpr const char* kTokenPath = "/2/oauth2/access_token";
    static inline constexpr const char* kApiRoot = "/2/";
    static inline constexpr const char* kPadSsoURL = "karvotolvihdsso://login";
    static inline constexpr const char* kSsoURL = "karvotolvisso://login";
    // The date of a token without limit (wall milliseconds, year 4001).
    static inline constexpr int64_t kDistantFutureMs = 64092211200000;

    // Without a scheme the callback scheme is "karvotolvisso.<app key>://".
    static std::shared_ptr<KarvoTolvi> initWithAppKey(
        const std::string& appKey, const std::string& appSecret, const std::string& appRedirectURI,
        const std::optional<std::string>& ssoCallbackScheme,
        std::weak_ptr<KarvoTolviDelegate> delegate, KarvoTolviEnvironment environment);
    static std::shared_ptr<KarvoTolvi> initWithAppKey(const std::string& appKey,
                                                      const std::string& appSecret,
                                                      const std::string& appRedirectURI,
                                                      std::weak_ptr<KarvoTolviDelegate> delegate,
                                                      KarvoTolviEnvironment environment);

    KarvoTolvi() = default;
    ~KarvoTolvi() override;
    KarvoTolvi(const KarvoTolvi&) = delete;
    KarvoTolvi& operator=(const KarvoTolvi&) = delete;

    void logIn();
    void logOut();
    void removeAuthData();
    bool isLoggedIn() const;
    bool isAuthorizeExpired() const;
    bool isAuthValid() const;
    // The single sign-on answer; always true.
    bool handleOpenURL(const std::string& url);
    // The application came back to the foreground.
    void applicationDidBecomeActive();
    // An authenticated request to the API root followed by path; "access_token"
    // is put into *params (none: an empty set). Null when the token is not valid.
    std::shared_ptr<KarvoTolviRequest> requestWithURL(
        const std::string& path, KarvoTolviParams* params, const std::string& httpMethod,
        std::weak_ptr<KarvoTolviRequestDelegate> delegate);

    const std::optional<std::string>& userID() const { return userID_; }
    void setUserID(std::optional<std::string> id) { userID_ = std::move(id); }
    const std::optional<std::string>& accessToken() const { return accessToken_; }
    void setAccessToken(std::optional<std::string> token);
    // Wall milliseconds.
    const std::optional<int64_t>& expirationDate() const { return expirationDate_; }
    void setExpirationDate(std::optional<int64_t> date) { expirationDate_ = date; }
    const std::optional<std::string>& refreshToken() const { return refreshToken_; }
    void setRefreshToken(std::optional<std::string> token);
    const std::string& ssoCallbackScheme() const { return ssoCallbackScheme_; }
    void setSsoCallbackScheme(std::string scheme) { ssoCallbackScheme_ = std::move(scheme); }
    std::shared_ptr<KarvoTolviDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KarvoTolviDelegate> d) { delegate_ = std::move(d); }
    const std::string& appKey() const { return appKey_; }
    void setAppKey(std::string key) { appKey_ = std::move(key); }
    const std::string& appSecret() const { return appSecret_; }
    void setAppSecret(std::string secret);
    const std::string& appRedirectURI() const { return appRedirectURI_; }
    void setAppRedirectURI(std::string uri) { appRedirectURI_ = std::move(uri); }

    bool ssoLoggingIn() const { return ssoLoggingIn_; }
    // The access-token request in flight, and the API requests in flight.
    const std::shared_ptr<KarvoTolviRequest>& request() const { return request_; }
    size_t requestCount() const { return requests_.size(); }

    // As the issuing client of API requests.
    void requestDidFinish(KarvoTolviRequest& request);
    void requestDidFailWithInvalidToken(KarvoTolviRequest& request, const KarvoTolviError& error);

    // As the sheet's delegate.
    void didRecieveAuthorizationCode(KarvoTolviAuthorizeView& view,
                                     const std::string& code) override;
    void didFailWithErrorInfo(KarvoTolviAuthorizeView& view,
                              const nlohmann::json& errorInfo) override;
    void authorizeViewDidCancel(KarvoTolviAuthorizeView& view) override;

    // As the access-token request's delegate.
    void didFinishLoadingWithResult(KarvoTolviRequest& request,
                                    const nlohmann::json& result) override;
    void didFailWithError(KarvoTolviRequest* request, const KarvoTolviError& error) override;

  private:
    void requestAccessTokenWithAuthorizationCode(const std::string& code);
    void logInDidFinishWithAuthInfo(const nlohmann::json& authInfo);
    void logInDidFailWithErrorInfo(const nlohmann::json& errorInfo);
    void logInDidCancel();
    void logInDidFail(const KarvoTolviError& error);
    void notifyTokenExpired(std::weak_ptr<KarvoTolviRequestDelegate> requestDelegate);
    int64_t now() const;

    std::optional<std::string> userID_;
    std::optional<std::string> accessToken_;
    std::optional<int64_t> expirationDate_;
    std::weak_ptr<KarvoTolviDelegate> delegate_;
    std::string appKey_;
    std::string appSecret_;
    std::string appRedirectURI_;
    std::string ssoCallbackScheme_;
    std::shared_ptr<KarvoTolviRequest> request_;
    std::set<std::shared_ptr<KarvoTolviRequest>> requests_;
    bool ssoLoggingIn_ = false;
    std::optional<std::string> refreshToken_;
    KarvoTolviEnvironment environment_;
};

}  // namespace services::microblog
