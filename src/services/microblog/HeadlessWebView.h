// A web view without a screen: it fetches pages with the HTTP client (the
// shared cookie jar), follows redirects itself and asks its delegate before
// the first load and before every redirect, as a web view with load
// interception does. It keeps the last page it reached. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/app/WebView.h"
#include "services/web/HttpClient.h"

namespace services::microblog {

class HeadlessWebView final : public platform::WebView,
                              public std::enable_shared_from_this<HeadlessWebView> {
  public:
    static inline constexpr int kMaxRedirects = 10;
    static inline constexpr int64_t kLoadTimeoutMs = 60000;

    explicit HeadlessWebView(services::web::HttpClient& http) : http_(http) {}
    ~HeadlessWebView() override;

    void loadRequest(const std::string& url) override;
    void stopLoading() override;
    bool isLoading() const override { return transfer_ != 0; }

    // The last page reached.
    const std::string& pageURL() const { return pageURL_; }
    long pageStatus() const { return pageStatus_; }
    const std::string& pageBody() const { return pageBody_; }

    // Where a Location header leads from url.
    static std::string resolve(const std::string& url, const std::string& location);

  private:
    void fetch(const std::string& url, int redirects);

    services::web::HttpClient& http_;
    services::web::HttpClient::RequestId transfer_ = 0;
    uint64_t generation_ = 0;
    std::string pageURL_;
    long pageStatus_ = 0;
    std::string pageBody_;
};

}  // namespace services::microblog
