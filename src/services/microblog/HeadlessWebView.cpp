/*
 * Loads a page over HTTP and reports to the delegate as a visible web view would. loadRequest
 * drops the load under way and calls fetch, which asks the delegate, starts a transfer and calls
 * itself again for each redirect. A load ends in the stored page and webViewDidFinishLoad, or in
 * didFailLoadWithError; one that is stopped or refused ends without either. generation_ ties each
 * answer to the load that asked for it.
 */
#include "services/microblog/HeadlessWebView.h"

#include "platform/foundation/Log.h"
#include "services/web/UrlText.h"

namespace services::microblog {

HeadlessWebView::~HeadlessWebView() {
    stopLoading();
}

// A colon before any slash, question mark or hash marks an absolute address, returned as it is.
// "//host" takes the scheme of url, "/x" its scheme and host. Anything else replaces what follows
// the last slash of the path: from /a/b?q=1, "c" leads to /a/c.
std::string HeadlessWebView::resolve(const std::string& url, const std::string& location) {
    const size_t scheme = location.find(':');
    const size_t firstSlash = location.find_first_of("/?#");
    if (scheme != std::string::npos && scheme > 0 && scheme < firstSlash) return location;
    const size_t hostStart = url.find("://");
    const size_t pathStart =
        hostStart == std::string::npos ? std::string::npos : url.find('/', hostStart + 3);
    const std::string origin =
        pathStart == std::string::npos
            ? url.substr(
                  0, url.find_first_of("?#", hostStart == std::string::npos ? 0 : hostStart + 3))
            : url.substr(0, pathStart);
    if (location.rfind("//", 0) == 0)
        return url.substr(0, hostStart == std::string::npos ? 0 : hostStart + 1) + location;
    if (!location.empty() && location.front() == '/') return origin + location;
    std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    return origin + path.substr(0, path.rfind('/') + 1) + location;
}

void HeadlessWebView::loadRequest(const std::string& url) {
    stopLoading();
    fetch(url, 0);
}

// Raising the generation makes an answer that still arrives count as stale, whatever became of the
// transfer.
void HeadlessWebView::stopLoading() {
    ++generation_;
    if (transfer_ != 0) http_.cancel(transfer_);
    transfer_ = 0;
}

// The view must be owned by a shared_ptr, or shared_from_this throws.
void HeadlessWebView::fetch(const std::string& url, int redirects) {
    auto self = shared_from_this();
    if (auto d = delegate();
        d && !d->shouldStartLoadWithRequest(*this, url, platform::WebNavigationType::Other))
        return;
    // The start is reported once per load, not again for its redirects.
    if (redirects == 0)
        if (auto d = delegate()) d->webViewDidStartLoad(*this);
    services::web::HttpRequest request;
    request.url = url;
    request.timeoutMs = kLoadTimeoutMs;
    const uint64_t generation = ++generation_;
    std::weak_ptr<HeadlessWebView> weak = self;
    transfer_ = http_.start(std::move(request), [weak, generation, url,
                                                 redirects](services::web::HttpResponse response) {
        auto view = weak.lock();
        if (!view || view->generation_ != generation) return;
        // Cleared before the delegate is called, so isLoading() is false by then and a new load
        // begun there keeps its own id.
        view->transfer_ = 0;
        if (!response.ok()) {
            if (auto d = view->delegate()) {
                platform::WebError error;
                error.url = url;
                error.description = response.errorText.empty()
                                        ? services::web::errorName(response.error)
                                        : response.errorText;
                d->didFailLoadWithError(*view, error);
            }
            return;
        }
        const auto location = response.header("Location");
        if (response.status >= 300 && response.status < 400 && location) {
            // Ten redirects are followed; the eleventh fails the load. A 3xx answer without a
            // Location counts as a page.
            if (redirects >= kMaxRedirects) {
                if (auto d = view->delegate()) {
                    platform::WebError error;
                    error.url = url;
                    error.description = "too many redirects";
                    d->didFailLoadWithError(*view, error);
                }
                return;
            }
            // Resolved against the address of this hop, not the one first asked for.
            view->fetch(resolve(url, *location), redirects + 1);
            return;
        }
        view->pageURL_ = url;
        view->pageStatus_ = response.status;
        view->pageBody_ = std::move(response.body);
        if (auto d = view->delegate()) d->webViewDidFinishLoad(*view);
    });
}

}  // namespace services::microblog
