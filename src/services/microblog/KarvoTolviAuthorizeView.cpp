/*
 * Runs the sign-in flow of the sheet, from loading the authorize page to one answer for the
 * delegate. Showing sets the web view's delegate, loads and presents; each load is then checked
 * for the redirect, which ends the flow with a code or an error, as the close button ends it with
 * a cancel. The shown flag gates these paths, so hiding comes before the delegate is told.
 */
#include "services/microblog/KarvoTolviAuthorizeView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace services::microblog {

std::shared_ptr<KarvoTolviAuthorizeView> KarvoTolviAuthorizeView::initWithAuthParams(
    const KarvoTolviParams& params, std::weak_ptr<KarvoTolviAuthorizeViewDelegate> delegate,
    KarvoTolviAuthorizeViewEnvironment environment) {
    auto view = std::make_shared<KarvoTolviAuthorizeView>();
    view->environment_ = std::move(environment);
    view->delegate_ = std::move(delegate);
    view->authParams_ = params;
    // Without this parameter the redirect URI stays empty, no load counts as the redirect, and the
    // sheet can end only by being cancelled or hidden.
    if (const std::string* uri = textParam(params, "redirect_uri")) view->appRedirectURI_ = *uri;
    return view;
}

std::string KarvoTolviAuthorizeView::authorizeURL() const {
    return KarvoTolviRequest::serializeURL(environment_.openPlatformBase + kAuthorizePath,
                                           authParams_, "GET");
}

void KarvoTolviAuthorizeView::show() {
    if (shown_) return;
    shown_ = true;
    onScreen_ = true;
    // The sheet owns itself from here until it is taken off, so the caller need not hold it.
    self_ = shared_from_this();
    if (auto& web = environment_.webView) {
        web->setDelegate(weak_from_this());
        web->loadRequest(authorizeURL());
    }
    if (environment_.present) environment_.present(self_);
}

void KarvoTolviAuthorizeView::hide() {
    if (!shown_) return;
    // Cleared first, so that loads asked for during the stop are refused and a second hide does
    // nothing.
    shown_ = false;
    if (auto& web = environment_.webView) web->stopLoading();
    setIndicatorSpinning(false);
    auto self = self_;
    // Posting lets a web view callback that led here return before its view is taken off. The
    // captured pointer keeps the sheet alive until then.
    auto takeOff = [self] {
        self->onScreen_ = false;
        if (self->environment_.removed) self->environment_.removed(*self);
        self->self_.reset();
    };
    if (environment_.loop)
        environment_.loop->post(std::move(takeOff));
    else
        takeOff();
}

void KarvoTolviAuthorizeView::cancel() {
    if (!shown_) return;
    // Without a loop, hide() drops the sheet's own hold at once, and the object is still used
    // afterwards.
    auto keep = shared_from_this();
    hide();
    if (auto d = delegate()) d->authorizeViewDidCancel(*this);
}

bool KarvoTolviAuthorizeView::isRedirect(const std::string& url) const {
    // An empty redirect URI would match every page.
    if (appRedirectURI_.empty()) return false;
    if (url.rfind(appRedirectURI_, 0) == 0) return true;
    // A redirect URI without a scheme resolves against the authorize page: done.html becomes the
    // base followed by /2/oauth2/done.html.
    return url.rfind(environment_.openPlatformBase + "/2/oauth2/" + appRedirectURI_, 0) == 0;
}

bool KarvoTolviAuthorizeView::shouldStartLoadWithRequest(platform::WebView&, const std::string& url,
                                                         platform::WebNavigationType) {
    if (!shown_) return false;  // hidden: nothing more is loaded or reported
    if (!isRedirect(url)) return true;
    auto keep = shared_from_this();
    // The error is looked for first, so it wins over a code. A redirect with neither is still not
    // loaded, and the sheet stays up.
    if (auto errorCode = KarvoTolviRequest::getParamValueFromUrl(url, "error_code")) {
        nlohmann::json info = nlohmann::json::object();
        for (const char* key : {"error", "error_uri", "error_code", "error_description"})
            if (auto value = KarvoTolviRequest::getParamValueFromUrl(url, key)) info[key] = *value;
        hide();
        if (auto d = delegate()) d->didFailWithErrorInfo(*this, info);
    } else if (auto code = KarvoTolviRequest::getParamValueFromUrl(url, "code")) {
        platform::registerSecret(*code);
        hide();
        if (auto d = delegate()) d->didRecieveAuthorizationCode(*this, *code);
    }
    return false;
}

void KarvoTolviAuthorizeView::webViewDidStartLoad(platform::WebView&) {
    // A start reported after hide() must not set the indicator spinning again.
    if (shown_) setIndicatorSpinning(true);
}

void KarvoTolviAuthorizeView::webViewDidFinishLoad(platform::WebView&) {
    setIndicatorSpinning(false);
}

// A failed load does not reach the delegate; the sheet stays up until the user closes it.
void KarvoTolviAuthorizeView::didFailLoadWithError(platform::WebView&,
                                                   const platform::WebError& error) {
    RC_LOGI("KarvoTolviAuthorizeView: the page did not load (%d): %s", error.code,
            error.description.c_str());
    setIndicatorSpinning(false);
}

void KarvoTolviAuthorizeView::setIndicatorSpinning(bool spinning) {
    if (indicatorSpinning_ == spinning) return;
    indicatorSpinning_ = spinning;
    if (indicatorObserver_) indicatorObserver_(spinning);
}

}  // namespace services::microblog
