// A web view that loads nothing, for tests of the screens that intercept
// navigations: the test plays the navigations (each asks the delegate first,
// with its type, as the engine's view does), the end of a load, its failure,
// and the page's calls on the script bridge; scripts evaluated get the
// answers the test gave. It is a plain view in the tree (white, with the
// address in dumps), so a screen's layout can be checked without the engine.
//
// Thread: the loop thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/WebView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace platform::web {

// Cookies in memory; completions run on the loop.
class MemoryCookieStore final : public CookieStore {
  public:
    explicit MemoryCookieStore(RunLoop& loop) : loop_(loop) {}
    void cookiesForURL(const std::string& url, CookiesDone done) override;
    void allCookies(CookiesDone done) override;
    void deleteCookie(const HttpCookie& cookie, Done done) override;
    // Kept in the order added; one of the same name, domain and path is replaced.
    void add(HttpCookie cookie);
    const std::vector<HttpCookie>& cookies() const { return cookies_; }

    // Whether a request to url carries the cookie (host and path match).
    static bool matches(const HttpCookie& cookie, const std::string& url);

  private:
    RunLoop& loop_;
    std::vector<HttpCookie> cookies_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class ScriptedWebView final : public ui::View, public platform::WebView {
  public:
    ScriptedWebView(RunLoop& loop, const ui::Rect& frame);
    ~ScriptedWebView() override;

    // platform::WebView
    void loadRequest(const std::string& url) override;
    void stopLoading() override;
    bool isLoading() const override { return loading_; }
    void reload() override;
    std::string currentURL() const override { return url_; }
    void evaluateScript(const std::string& script, ScriptDone done) override;
    void setScriptBridge(const ScriptBridge& bridge) override;
    void answerScriptCall(const ScriptCall& call, const std::string& answer) override {
        lateAnswers_.emplace_back(call.id, answer);
    }
    CookieStore* cookieStore() override { return &cookies_; }
    std::shared_ptr<ui::View> view() override { return shared_from_this(); }

    const char* className() const override { return "WebView"; }
    void describe(std::string& out) const override;

    // A navigation of the given type; true when the delegate let it start.
    // A load under way is then replaced: it fails with WebError::kCancelled.
    bool navigate(const std::string& url, WebNavigationType type = WebNavigationType::LinkClicked);
    // The server of the load under way sends it on to url: the delegate is
    // asked (a refusal ends the load without a word), the document loses its
    // bridge and the delegate hears of the redirect. True when it went on.
    bool redirect(const std::string& url);
    // The load under way ends.
    void finish();
    void fail(int code, const std::string& description = "failed");

    // The page calls a bridge method: nullopt when the page has no bridge or
    // no such method; otherwise the text the method returns at once. An
    // answer of the delegate is kept in lastAnswer().
    std::optional<std::string> callBridge(const std::string& method,
                                          std::vector<std::string> arguments = {},
                                          bool withCallback = false);
    const std::optional<std::string>& lastAnswer() const { return lastAnswer_; }
    // Answers given later through answerScriptCall: call id, text.
    const std::vector<std::pair<uint64_t, std::string>>& lateAnswers() const {
        return lateAnswers_;
    }

    // What evaluateScript answers: by the script's exact text, else the
    // handler's answer, else nullopt.
    void answerScript(const std::string& script, std::optional<std::string> result);
    void setScriptHandler(std::function<std::optional<std::string>(const std::string&)> h) {
        scriptHandler_ = std::move(h);
    }

    const std::vector<std::string>& loads() const { return loads_; }
    const std::vector<std::string>& scripts() const { return scripts_; }
    int stops() const { return stops_; }
    int reloads() const { return reloads_; }
    // The bridge the document under way (or shown) has.
    const std::optional<ScriptBridge>& bridge() const { return bridge_; }
    MemoryCookieStore& cookies() { return cookies_; }

  private:
    RunLoop& loop_;
    MemoryCookieStore cookies_;
    bool loading_ = false;
    std::string url_;
    std::vector<std::string> loads_;
    std::vector<std::string> scripts_;
    int stops_ = 0;
    int reloads_ = 0;
    std::optional<ScriptBridge> bridge_;
    std::optional<std::string> lastAnswer_;
    std::vector<std::pair<uint64_t, std::string>> lateAnswers_;
    uint64_t nextCall_ = 1;
    std::map<std::string, std::optional<std::string>> scriptAnswers_;
    std::function<std::optional<std::string>(const std::string&)> scriptHandler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::web
