// A view that shows web pages, with its delegate asked before every load
// (the first one, every redirect and every link or form the page follows;
// a link's address as the page wrote it, the scheme's case kept),
// so that a caller can intercept a navigation. The page may call the app
// through a script bridge (an object of functions on `window`), and scripts
// can be run in the page. Main thread.
//
// Two implementations: the browser engine's view (platform/web EngineWebView,
// drawn in the window) and a scripted double for tests (platform/web
// ScriptedWebView); the micro-blog client also has a headless one that only
// follows redirects.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/CookieStore.h"

namespace ui {
class View;
}

namespace platform {

class WebView;

// Why a load starts.
enum class WebNavigationType {
    LinkClicked,
    FormSubmitted,
    BackForward,
    Reload,
    FormResubmitted,
    Other,  // a load asked for by the app, a redirect, a script
};
const char* webNavigationTypeName(WebNavigationType type);

struct WebError {
    // The load was cancelled, most often by a newer one.
    static constexpr int kCancelled = -999;
    // Not a web address (unsupported scheme) and a refused certificate.
    static constexpr int kUnsupportedURL = -1002;
    static constexpr int kCannotConnect = -1004;
    static constexpr int kTimedOut = -1001;
    static constexpr int kServerCertificateUntrusted = -1202;
    static constexpr int kUnknown = -1;

    int code = kUnknown;
    std::string description;
    std::string url;  // the address that failed, when known
};

// One call of the page on the script bridge: the method's name and its
// arguments as text (each converted with String() in the page).
struct ScriptCall {
    uint64_t id = 0;
    std::string method;
    std::vector<std::string> arguments;
    bool expectsAnswer = false;  // the page passed a callback as the last argument
};

// The object the page finds at window.<object>: each method returns its fixed
// text at once and is reported to the delegate, whose answer (if any) goes to
// the callback the page passed as the last argument.
struct ScriptBridge {
    std::string object = "external";
    std::vector<std::pair<std::string, std::string>> methods;  // name, text it returns
};

class WebViewDelegate {
  public:
    virtual ~WebViewDelegate() = default;
    // False refuses the load (nothing is fetched, no other call follows).
    virtual bool shouldStartLoadWithRequest(WebView& view, const std::string& url,
                                            WebNavigationType type) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView& view) {}
    // The load under way was sent on to url by its server (after
    // shouldStartLoadWithRequest let it). The bridge it was given is gone
    // with the old address: give it again here when the new one may have it.
    virtual void webViewDidRedirect(WebView& view, const std::string& url) {}
    virtual void webViewDidFinishLoad(WebView& view) {}
    // code WebError::kCancelled: a newer load took over.
    virtual void didFailLoadWithError(WebView& view, const WebError& error) {}
    // The page called a bridge method; an answer goes back to the page's
    // callback when the page passed one.
    virtual std::optional<std::string> webViewDidReceiveScriptCall(WebView& view,
                                                                   const ScriptCall& call) {
        return std::nullopt;
    }
};

class WebView {
  public:
    // The script's result as text (String(result)); nullopt when the script
    // threw, the page went away or the view is gone.
    using ScriptDone = std::function<void(std::optional<std::string>)>;

    virtual ~WebView() = default;
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    virtual void loadRequest(const std::string& url) = 0;
    // Ends the load under way; no delegate call follows for it.
    virtual void stopLoading() = 0;
    virtual bool isLoading() const = 0;
    virtual void reload() {}
    // The address being loaded, or of the page shown; empty before the first.
    virtual std::string currentURL() const { return {}; }

    // Runs a script in the page shown; done gets its result later, on the
    // main thread (never before this returns).
    virtual void evaluateScript(const std::string& script, ScriptDone done) {
        if (done) done(std::nullopt);
    }
    // Gives the bridge to the document of the load under way (call it from
    // webViewDidStartLoad or webViewDidRedirect) or, when none is under way,
    // to the next one. The next load that starts, and a redirect of this one,
    // begin without it.
    virtual void setScriptBridge(const ScriptBridge& bridge) {}
    // A later answer to a bridge call (one the delegate did not answer at
    // once): it goes to the callback the page passed, if the page that made
    // the call is still shown.
    virtual void answerScriptCall(const ScriptCall& call, const std::string& answer) {}

    // The cookies of the view's pages; null when the view keeps none.
    virtual CookieStore* cookieStore() { return nullptr; }
    // The view that draws the pages, to be placed in a view tree; null for a
    // view without a screen.
    virtual std::shared_ptr<ui::View> view() { return nullptr; }

  private:
    std::weak_ptr<WebViewDelegate> delegate_;
};

// A JavaScript string literal (with its quotes) holding text: nothing in it
// can end the literal or the script element it stands in.
std::string javaScriptStringLiteral(const std::string& text);

}  // namespace platform
