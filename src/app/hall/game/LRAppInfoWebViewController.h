// The rules of the break-egg game as a web page inside the game's popover:
// pushed by the game page with the rules page's address. Every request the
// page's web view starts dims it under a spinning cover until a load has
// finished; a failed load leaves the cover up.
//
// Made through the screen registry (LRScreenId::AppInfo) with the address in
// LRScreenRequest::urlString.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/hall/game/LRGameEnvironment.h"
#include "platform/app/WebView.h"

class LRAppInfoWebViewController : public LRHallBaseViewController,
                                   public platform::WebViewDelegate {
  public:
    static constexpr int kLoadingCoverTag = 1005;
    static constexpr double kCoverAlpha = 0.5;
    static constexpr double kSpinnerSide = 30;
    static inline const ui::Rect kRootFrame{0, 0, 320, 416};
    static inline const ui::Rect kWebFrame{0, 0, 320, 655};

    explicit LRAppInfoWebViewController(std::shared_ptr<LRGameEnvironment> env,
                                        std::shared_ptr<LRBaseEnvironment> baseEnv = nullptr);
    ~LRAppInfoWebViewController() override;
    const char* className() const override { return "LRAppInfoWebViewController"; }

    const std::shared_ptr<platform::WebView>& webView() const { return webView_; }
    const std::string& url() const { return url_; }
    void setUrl(const std::string& url) { url_ = url; }

    void loadView() override;
    void viewDidLoad() override;
    void loadWebData();
    void loadingWebView();

    bool shouldStartLoadWithRequest(platform::WebView& view, const std::string& url,
                                    platform::WebNavigationType type) override;
    void webViewDidFinishLoad(platform::WebView& view) override;
    void didFailLoadWithError(platform::WebView& view, const platform::WebError& error) override;

  private:
    std::shared_ptr<LRGameEnvironment> game_;
    std::shared_ptr<platform::WebView> webView_;
    std::string url_;
};
