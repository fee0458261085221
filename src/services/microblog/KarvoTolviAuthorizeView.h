// The sheet in which the user signs in to the micro-blog service when no
// micro-blog app takes the single sign-on: the service's authorize page in a
// web view, every load watched for the redirect to the app's redirect URI,
// whose code, error or the user's cancel go to the delegate (the client).
//
// This is the sheet's flow: the web view is given, and the
// modal layer that shows it is a hook (KarvoTolviAuthorizeSheet draws it).
// Between show() and the loop turn after hide() the sheet keeps itself alive,
// as the modal layer that owns it would. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/app/WebView.h"
#include "services/microblog/KarvoTolviRequest.h"

namespace platform {
class RunLoop;
}

namespace services::microblog {

class KarvoTolviAuthorizeView;

// Every method is required.
class KarvoTolviAuthorizeViewDelegate {
  public:
    virtual ~KarvoTolviAuthorizeViewDelegate() = default;
    virtual void didRecieveAuthorizationCode(KarvoTolviAuthorizeView& view,
                                             const std::string& code) = 0;
    // "error", "error_uri", "error_code", "error_description", those the
    // redirect gave.
    virtual void didFailWithErrorInfo(KarvoTolviAuthorizeView& view,
                                      const nlohmann::json& errorInfo) = 0;
    virtual void authorizeViewDidCancel(KarvoTolviAuthorizeView& view) = 0;
};

struct KarvoTolviAuthorizeViewEnvironment {
    platform::RunLoop* loop = nullptr;
    std::string openPlatformBase;  // "scheme://host[:port]"
    std::shared_ptr<platform::WebView> webView;
    // The modal layer: told when the sheet goes on screen and when it has
    // been taken off (on the loop turn after hide()).
    std::function<void(const std::shared_ptr<KarvoTolviAuthorizeView>&)> present;
    std::function<void(KarvoTolviAuthorizeView&)> removed;
};

class KarvoTolviAuthorizeView : public platform::WebViewDelegate,
                                public std::enable_shared_from_this<KarvoTolviAuthorizeView> {
  public:
    static inline constexpr const char* kAuthorizePath = "/2/oauth2/authorize";

    static std::shared_ptr<KarvoTolviAuthorizeView> initWithAuthParams(
        const KarvoTolviParams& params, std::weak_ptr<KarvoTolviAuthorizeViewDelegate> delegate,
        KarvoTolviAuthorizeViewEnvironment environment);

    KarvoTolviAuthorizeView() = default;

    // Loads the authorize page and presents the sheet.
    void show();
    // Stops the load; the sheet leaves the window on the next loop turn.
    void hide();
    // The close button: hide, then a cancel to the delegate.
    void cancel();

    std::shared_ptr<KarvoTolviAuthorizeViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KarvoTolviAuthorizeViewDelegate> d) { delegate_ = std::move(d); }
    const std::string& appRedirectURI() const { return appRedirectURI_; }
    const KarvoTolviParams& authParams() const { return authParams_; }
    const std::shared_ptr<platform::WebView>& webView() const { return environment_.webView; }
    // The address the sheet loads.
    std::string authorizeURL() const;

    bool isShown() const { return shown_; }        // between show() and hide()
    bool isOnScreen() const { return onScreen_; }  // until taken off the window
    bool isIndicatorSpinning() const { return indicatorSpinning_; }
    // Told when the indicator starts or stops (the sheet's view).
    void setIndicatorObserver(std::function<void(bool spinning)> observer) {
        indicatorObserver_ = std::move(observer);
    }

    // The web view's delegate.
    bool shouldStartLoadWithRequest(platform::WebView& view, const std::string& url,
                                    platform::WebNavigationType type) override;
    void webViewDidStartLoad(platform::WebView& view) override;
    void webViewDidFinishLoad(platform::WebView& view) override;
    void didFailLoadWithError(platform::WebView& view, const platform::WebError& error) override;

  private:
    bool isRedirect(const std::string& url) const;
    void setIndicatorSpinning(bool spinning);

    KarvoTolviAuthorizeViewEnvironment environment_;
    std::weak_ptr<KarvoTolviAuthorizeViewDelegate> delegate_;
    std::string appRedirectURI_;
    KarvoTolviParams authParams_;
    std::shared_ptr<KarvoTolviAuthorizeView> self_;  // the modal layer's hold
    bool shown_ = false;
    bool onScreen_ = false;
    bool indicatorSpinning_ = false;
    std::function<void(bool)> indicatorObserver_;
};

}  // namespace services::microblog
