// A view that shows web pages, with its delegate asked before every load
// (the first one and every redirect), so that a caller can intercept a
// navigation. Main thread.
#pragma once

#include <memory>
#include <string>

namespace platform {

class WebView;

class WebViewDelegate {
  public:
    virtual ~WebViewDelegate() = default;
    // False refuses the load (nothing is fetched).
    virtual bool shouldStartLoadWithRequest(WebView& view, const std::string& url) { return true; }
    virtual void webViewDidStartLoad(WebView& view) {}
    virtual void webViewDidFinishLoad(WebView& view) {}
    virtual void didFailLoadWithError(WebView& view, const std::string& error) {}
};

class WebView {
  public:
    virtual ~WebView() = default;
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    virtual void loadRequest(const std::string& url) = 0;
    // Ends the load under way; no delegate call follows for it.
    virtual void stopLoading() = 0;
    virtual bool isLoading() const = 0;

  private:
    std::weak_ptr<WebViewDelegate> delegate_;
};

}  // namespace platform
