/*
 * Shows a single web page under a title, with a dimming cover and spinner while it loads.
 * viewDidLoad creates the web view through the game environment, becomes its delegate and starts
 * the request; from then on the delegate callbacks drive the screen. The cover goes up when a
 * navigation starts and comes down when the page finishes, found by its tag both times.
 */
#include "app/hall/game/LRAppInfoWebViewController.h"

#include <cmath>

#include "app/base/LRNavigationController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/StringsTable.h"
#include "platform/ui/ActivityIndicatorView.h"

LRAppInfoWebViewController::LRAppInfoWebViewController(std::shared_ptr<LRGameEnvironment> env,
                                                       std::shared_ptr<LRBaseEnvironment> baseEnv)
    : LRHallBaseViewController(std::move(baseEnv)),
      game_(env ? std::move(env) : std::make_shared<LRGameEnvironment>()) {}

LRAppInfoWebViewController::~LRAppInfoWebViewController() {
    if (webView_) {
        // Loading stops before the delegate is cleared, so the web view has no reason left to call
        // a screen that is being destroyed.
        if (webView_->isLoading()) webView_->stopLoading();
        webView_->setDelegate({});
    }
    // The base page took these roles when it came on screen.
    game_->releaseAccountDelegate(this);
    // Both calls take the raw pointer, because shared_from_this no longer works in a destructor.
    game_->releaseHubDelegate(this);
}

void LRAppInfoWebViewController::loadView() {
    setView(std::make_shared<ui::View>(kRootFrame));
}

void LRAppInfoWebViewController::viewDidLoad() {
    LRHallBaseViewController::viewDidLoad();
    if (auto nav = LRNavigationController_())
        nav->setUpTitleView(
            platform::localizedString("LRAppInfoWebViewController", "砸金蛋游戏规则"));
    webView_ = game_->makeWebView(kWebFrame);
    // The screen stays up with its title alone, and loadWebData makes the same test, so calling it
    // later is harmless.
    if (!webView_) {
        RC_LOGW("LRAppInfoWebViewController::viewDidLoad: no web view can be made here");
        return;
    }
    // Set before the first request, or the callback that puts up the cover would be missed.
    webView_->setDelegate(std::static_pointer_cast<LRAppInfoWebViewController>(shared_from_this()));
    if (auto v = webView_->view()) {
        v->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
        view()->addSubview(v);
    }
    loadWebData();
}

void LRAppInfoWebViewController::loadWebData() {
    if (!webView_) return;
    // A repeated call drops the load in progress and starts again from url_.
    if (webView_->isLoading()) webView_->stopLoading();
    webView_->loadRequest(url_);
}

bool LRAppInfoWebViewController::shouldStartLoadWithRequest(platform::WebView&, const std::string&,
                                                            platform::WebNavigationType) {
    // This can run several times for one page, for redirects or frames, and so loadingWebView
    // removes the old cover first. Returning true lets every request through.
    loadingWebView();
    return true;
}

void LRAppInfoWebViewController::loadingWebView() {
    removeFirstWithTag(kLoadingCoverTag);
    auto cover = std::make_shared<ui::View>(kWebFrame);
    cover->setBackgroundColor(gfx::Color::blackColor());
    cover->setAlpha(kCoverAlpha);
    cover->setTag(kLoadingCoverTag);
    // Touches pass through the cover to the page below.
    cover->setUserInteractionEnabled(false);
    auto spinner =
        std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
    // Rounding down keeps the spinner on whole points: a leftover width of 443 gives x = 221, not
    // 221.5.
    spinner->setFrame({std::floor((kWebFrame.width() - kSpinnerSide) / 2),
                       std::floor((kWebFrame.height() - kSpinnerSide) / 2), kSpinnerSide,
                       kSpinnerSide});
    spinner->startAnimating();
    cover->addSubview(spinner);
    view()->addSubview(cover);
}

void LRAppInfoWebViewController::webViewDidFinishLoad(platform::WebView&) {
    removeFirstWithTag(kLoadingCoverTag);
}

void LRAppInfoWebViewController::didFailLoadWithError(platform::WebView& view,
                                                      const platform::WebError&) {
    if (view.isLoading()) view.stopLoading();
}
