// Test doubles of the micro-blog client's tests: a web view the test drives,
// and a delegate that writes down what it hears.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/app/WebView.h"
#include "services/microblog/KarvoTolvi.h"

namespace blogtest {

using namespace services::microblog;

// Loads nothing: the test plays the navigations (each one asks the delegate
// first, as a web view does) and the end of a load.
class ScriptedWebView final : public platform::WebView {
  public:
    void loadRequest(const std::string& url) override {
        loads.push_back(url);
        navigate(url);
    }
    void stopLoading() override {
        ++stops;
        loading = false;
    }
    bool isLoading() const override { return loading; }

    // A navigation (the first load or a redirect): true when it went ahead.
    bool navigate(const std::string& url) {
        auto d = delegate();
        if (d && !d->shouldStartLoadWithRequest(*this, url, platform::WebNavigationType::Other))
            return false;
        if (!loading && d) d->webViewDidStartLoad(*this);
        loading = true;
        return true;
    }
    void finish() {
        loading = false;
        if (auto d = delegate()) d->webViewDidFinishLoad(*this);
    }
    void fail(const std::string& error) {
        loading = false;
        platform::WebError e;
        e.description = error;
        if (auto d = delegate()) d->didFailLoadWithError(*this, e);
    }

    std::vector<std::string> loads;
    int stops = 0;
    bool loading = false;
};

// "login", "logout", "cancel", "fail:<code>", "invalid:<code>"; the last error.
class Events final : public KarvoTolviDelegate {
  public:
    void karvotolviDidLogIn(KarvoTolvi&) override { seen.push_back("login"); }
    void karvotolviDidLogOut(KarvoTolvi&) override { seen.push_back("logout"); }
    void karvotolviLogInDidCancel(KarvoTolvi&) override { seen.push_back("cancel"); }
    void logInDidFailWithError(KarvoTolvi&, const KarvoTolviError& e) override {
        seen.push_back("fail:" + std::to_string(e.code));
        error = e;
    }
    void accessTokenInvalidOrExpired(KarvoTolvi&, const KarvoTolviError& e) override {
        seen.push_back("invalid:" + std::to_string(e.code));
        error = e;
    }
    std::vector<std::string> seen;
    KarvoTolviError error;
};

// What a request's delegate hears: "response", "raw", "result", "fail:<code>".
class RequestEvents final : public KarvoTolviRequestDelegate {
  public:
    void didReceiveResponse(KarvoTolviRequest&, const services::web::HttpResponse&) override {
        seen.push_back("response");
    }
    void didReceiveRawData(KarvoTolviRequest&, const std::string& body) override {
        seen.push_back("raw");
        raw = body;
    }
    void didFinishLoadingWithResult(KarvoTolviRequest&, const nlohmann::json& r) override {
        seen.push_back("result");
        result = r;
    }
    void didFailWithError(KarvoTolviRequest* request, const KarvoTolviError& e) override {
        seen.push_back(std::string(request ? "" : "norequest-") + "fail:" + std::to_string(e.code));
        error = e;
    }
    std::vector<std::string> seen;
    std::string raw;
    nlohmann::json result;
    KarvoTolviError error;
};

}  // namespace blogtest
