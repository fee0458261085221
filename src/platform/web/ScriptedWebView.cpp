/*
 * Plays a web view's part from calls the test makes. navigate() starts a load after asking the
 * delegate, redirect() moves it on, and finish(), fail() or stopLoading() ends it; these do
 * nothing to the delegate when no load is under way, apart from navigate(). Delegate calls come
 * synchronously, while script results and cookie lists are posted to the loop.
 */
#include "platform/web/ScriptedWebView.h"

#include <algorithm>

namespace platform::web {

namespace {

// Host (lower case, no port) and path of an address.
void splitURL(const std::string& url, std::string& host, std::string& path) {
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The user part goes first, then the port: u@Host:81 becomes Host:81, then Host, then host.
    if (const size_t at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    if (const size_t colon = host.rfind(':'); colon != std::string::npos && host.front() != '[')
        host = host.substr(0, colon);
    std::transform(host.begin(), host.end(), host.begin(), ::tolower);
    // An address with no path, or with a query straight after the host, gets the path "/".
    path = end == std::string::npos || url[end] != '/' ? "/" : url.substr(end);
    path = path.substr(0, path.find_first_of("?#"));
}

}  // namespace

bool MemoryCookieStore::matches(const HttpCookie& cookie, const std::string& url) {
    std::string host, path;
    splitURL(url, host, path);
    std::string domain = cookie.domain;
    std::transform(domain.begin(), domain.end(), domain.begin(), ::tolower);
    bool hostOk;
    if (!domain.empty() && domain.front() == '.') {
        const std::string bare = domain.substr(1);
        // The leading dot is part of the compared tail: .a.test covers a.test and x.a.test, but
        // not xa.test. A domain without the dot must equal the host.
        hostOk =
            host == bare || (host.size() > domain.size() &&
                             host.compare(host.size() - domain.size(), domain.size(), domain) == 0);
    } else {
        hostOk = host == domain;
    }
    if (!hostOk) return false;
    if (cookie.secure && url.rfind("https://", 0) != 0) return false;
    const std::string& p = cookie.path.empty() ? std::string("/") : cookie.path;
    // The prefix must end at a path boundary: /app covers /app and /app/x, but not /apple.
    return path.rfind(p, 0) == 0 &&
           (path.size() == p.size() || p.back() == '/' || path[p.size()] == '/');
}

void MemoryCookieStore::cookiesForURL(const std::string& url, CookiesDone done) {
    std::vector<HttpCookie> found;
    for (const auto& c : cookies_)
        if (matches(c, url)) found.push_back(c);
    // The list is fixed at the time of the call, and the task holds no pointer to the store, so
    // later changes do not reach it.
    loop_.post([done = std::move(done), found = std::move(found)]() mutable {
        if (done) done(std::move(found));
    });
}

void MemoryCookieStore::allCookies(CookiesDone done) {
    loop_.post([done = std::move(done), all = cookies_]() mutable {
        if (done) done(std::move(all));
    });
}

void MemoryCookieStore::deleteCookie(const HttpCookie& cookie, Done done) {
    const auto before = cookies_.size();
    // The domain is compared as written here, case included, unlike in matches().
    std::erase_if(cookies_, [&](const HttpCookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
    const bool removed = cookies_.size() != before;
    loop_.post([done = std::move(done), removed] {
        if (done) done(removed);
    });
}

void MemoryCookieStore::add(HttpCookie cookie) {
    // A replaced cookie moves to the end of the list.
    std::erase_if(cookies_, [&](const HttpCookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
    cookies_.push_back(std::move(cookie));
}

ScriptedWebView::ScriptedWebView(RunLoop& loop, const ui::Rect& frame)
    : ui::View(frame), loop_(loop), cookies_(loop) {
    setBackgroundColor(gfx::Color::whiteColor());
}

ScriptedWebView::~ScriptedWebView() = default;

void ScriptedWebView::describe(std::string& out) const {
    out += " url=\"" + url_ + "\"";
    if (loading_) out += " loading";
}

void ScriptedWebView::loadRequest(const std::string& url) {
    // Recorded before the delegate is asked, so refused requests are listed too.
    loads_.push_back(url);
    navigate(url, WebNavigationType::Other);
}

void ScriptedWebView::reload() {
    ++reloads_;
    // Counted even without an address, but then nothing is loaded. A reload does not appear in
    // loads().
    if (!url_.empty()) navigate(url_, WebNavigationType::Reload);
}

void ScriptedWebView::stopLoading() {
    ++stops_;
    // The delegate is not told, and a later finish() or fail() does nothing.
    loading_ = false;
}

bool ScriptedWebView::navigate(const std::string& url, WebNavigationType type) {
    // Keeps the view alive if a delegate call drops its last owner; the view must therefore be
    // held by a shared_ptr. The delegate is fetched anew for each call, as an earlier one may have
    // changed it.
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, url, type)) return false;
    if (loading_) {
        loading_ = false;
        WebError cancelled;
        cancelled.code = WebError::kCancelled;
        cancelled.description = "cancelled";
        // url_ still holds the replaced load's address here, so the error names that one.
        cancelled.url = url_;
        if (auto d = delegate()) d->didFailLoadWithError(*this, cancelled);
    }
    url_ = url;
    loading_ = true;
    // Cleared before the delegate hears of the start, so a bridge it sets in webViewDidStartLoad
    // stays.
    bridge_.reset();  // a new document
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
    return true;
}

bool ScriptedWebView::redirect(const std::string& url) {
    if (!loading_) return false;
    auto keep = shared_from_this();
    if (auto d = delegate();
        d && !d->shouldStartLoadWithRequest(*this, url, WebNavigationType::Other)) {
        loading_ = false;
        return false;
    }
    // The load stays under way: no second start is reported, and finish() or fail() must still end
    // it.
    url_ = url;
    bridge_.reset();
    if (auto d = delegate()) d->webViewDidRedirect(*this, url);
    return true;
}

void ScriptedWebView::finish() {
    if (!loading_) return;
    auto keep = shared_from_this();
    // Cleared before the call, so the delegate sees an idle view and can start another load from
    // it.
    loading_ = false;
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void ScriptedWebView::fail(int code, const std::string& description) {
    if (!loading_) return;
    auto keep = shared_from_this();
    loading_ = false;
    WebError error;
    error.code = code;
    error.description = description;
    error.url = url_;
    if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

void ScriptedWebView::evaluateScript(const std::string& script, ScriptDone done) {
    scripts_.push_back(script);
    std::optional<std::string> result;
    // The answer is chosen now and delivered later. A stored nullopt counts as an answer and keeps
    // the handler from being asked.
    if (auto it = scriptAnswers_.find(script); it != scriptAnswers_.end())
        result = it->second;
    else if (scriptHandler_)
        result = scriptHandler_(script);
    loop_.post([done = std::move(done), result] {
        if (done) done(result);
    });
}

void ScriptedWebView::answerScript(const std::string& script, std::optional<std::string> result) {
    scriptAnswers_[script] = std::move(result);
}

void ScriptedWebView::setScriptBridge(const ScriptBridge& bridge) {
    bridge_ = bridge;
}

std::optional<std::string> ScriptedWebView::callBridge(const std::string& method,
                                                       std::vector<std::string> arguments,
                                                       bool withCallback) {
    if (!bridge_) return std::nullopt;
    auto it = std::find_if(bridge_->methods.begin(), bridge_->methods.end(),
                           [&](const auto& m) { return m.first == method; });
    if (it == bridge_->methods.end()) return std::nullopt;
    // Copied because the delegate may replace the bridge during the call, which would leave the
    // iterator dangling.
    const std::string immediate = it->second;
    ScriptCall call;
    call.id = nextCall_++;
    call.method = method;
    call.arguments = std::move(arguments);
    call.expectsAnswer = withCallback;
    auto keep = shared_from_this();
    // Cleared first, so without a delegate no earlier call's answer remains.
    lastAnswer_.reset();
    if (auto d = delegate()) lastAnswer_ = d->webViewDidReceiveScriptCall(*this, call);
    return immediate;
}

}  // namespace platform::web
