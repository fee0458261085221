/*
 * Reads and changes the engine's cookies through WebKit's asynchronous calls and hands the results
 * back as the program's own HttpCookie values. A request allocates a small record with the
 * completion, passes it as the GLib user data and nudges the pump; the callback takes the record
 * back, finishes the call and runs the completion. Callbacks hold only a weak reference to the
 * store's flag, so a store that goes first turns a late answer into an empty list or false.
 * Listing everything takes two rounds: first the sites, then the cookies of their addresses.
 */
#include "platform/web/engine/EngineCookieStore.h"

#include <wpe/webkit.h>

#include <map>
#include <tuple>

#include "platform/foundation/Log.h"
#include "platform/web/GlibPump.h"

namespace platform::web {

namespace {

// Copies the fields, so the result stays valid after the SoupCookie is freed; null strings become
// empty ones.
HttpCookie fromSoup(SoupCookie* c) {
    HttpCookie cookie;
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    cookie.name = text(soup_cookie_get_name(c));
    cookie.value = text(soup_cookie_get_value(c));
    cookie.domain = text(soup_cookie_get_domain(c));
    cookie.path = text(soup_cookie_get_path(c));
    // A cookie without an expiry date leaves expires unset, which marks a session cookie; toSoup
    // keeps that distinction on the way back.
    if (GDateTime* expires = soup_cookie_get_expires(c))
        cookie.expires = g_date_time_to_unix(expires);
    cookie.secure = soup_cookie_get_secure(c);
    cookie.httpOnly = soup_cookie_get_http_only(c);
    return cookie;
}

// The caller owns the returned cookie and must free it with soup_cookie_free. A maximum age of -1
// makes it a session cookie, and only a set expires turns it into a lasting one.
SoupCookie* toSoup(const HttpCookie& cookie) {
    SoupCookie* c = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(),
                                    cookie.domain.c_str(), cookie.path.c_str(), -1);
    if (cookie.expires) {
        GDateTime* when = g_date_time_new_from_unix_utc(*cookie.expires);
        soup_cookie_set_expires(c, when);
        g_date_time_unref(when);
    }
    soup_cookie_set_secure(c, cookie.secure);
    soup_cookie_set_http_only(c, cookie.httpOnly);
    return c;
}

// What an answer needs once it comes: the completion and whether the store
// still stands.
template <class Done>
struct Pending {
    std::weak_ptr<bool> alive;
    Done done;
};

// Takes over the list: the cookies and the list nodes are freed here after copying. A null list
// gives an empty vector, which is how a failed fetch ends.
std::vector<HttpCookie> takeCookies(GList* list) {
    std::vector<HttpCookie> out;
    for (GList* l = list; l; l = l->next)
        out.push_back(fromSoup(static_cast<SoupCookie*>(l->data)));
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    return out;
}

void fetchCookies(WebKitCookieManager* manager, const std::string& url,
                  std::function<void(std::vector<HttpCookie>)> done) {
    auto* pending = new Pending<std::function<void(std::vector<HttpCookie>)>>{{}, std::move(done)};
    webkit_cookie_manager_get_cookies(
        manager, url.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending<std::function<void(std::vector<HttpCookie>)>>> p(
                static_cast<Pending<std::function<void(std::vector<HttpCookie>)>>*>(data));
            GError* error = nullptr;
            GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source),
                                                                   result, &error);
            if (error) {
                RC_LOGW("EngineCookieStore: no cookies: %s", error->message);
                g_error_free(error);
            }
            // Runs on failure too, with an empty list, so that allCookies, which counts the
            // answers, gets one from each fetch.
            p->done(takeCookies(list));
        },
        pending);
}

}  // namespace

// Neither the data manager nor its cookie manager is referenced here, so both must outlive the
// store.
EngineCookieStore::EngineCookieStore(WebKitWebsiteDataManager* data, GlibPump& pump)
    : data_(data), manager_(webkit_website_data_manager_get_cookie_manager(data)), pump_(pump) {
    webkit_cookie_manager_set_accept_policy(manager_, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
}

// Destroying alive_ is what makes lock() fail in the callbacks still under way.
EngineCookieStore::~EngineCookieStore() = default;

void EngineCookieStore::cookiesForURL(const std::string& url, CookiesDone done) {
    std::weak_ptr<bool> alive = alive_;
    fetchCookies(manager_, url, [alive, done = std::move(done)](std::vector<HttpCookie> cookies) {
        if (!done) return;
        done(alive.lock() ? std::move(cookies) : std::vector<HttpCookie>{});
    });
    pump_.nudge();
}

void EngineCookieStore::allCookies(CookiesDone done) {
    struct Fetch {
        std::weak_ptr<bool> alive;
        CookiesDone done;
        WebKitCookieManager* manager;
        GlibPump* pump;
    };
    // The record carries the manager and the liveness flag because the callback may run after the
    // store is gone and cannot use its members. The manager is touched only once alive has been
    // checked.
    auto* fetch = new Fetch{alive_, std::move(done), manager_, &pump_};
    webkit_website_data_manager_fetch(
        data_, WEBKIT_WEBSITE_DATA_COOKIES, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::shared_ptr<Fetch> f(static_cast<Fetch*>(data));
            GError* error = nullptr;
            GList* sites = webkit_website_data_manager_fetch_finish(
                WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
            if (error) {
                RC_LOGW("EngineCookieStore: no sites: %s", error->message);
                g_error_free(error);
            }
            std::vector<std::string> urls;
            for (GList* l = sites; l; l = l->next) {
                const char* name =
                    webkit_website_data_get_name(static_cast<WebKitWebsiteData*>(l->data));
                if (!name || !*name) continue;
                urls.push_back(std::string("http://") + name + "/");
                urls.push_back(std::string("https://") + name + "/");
            }
            g_list_free_full(sites, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
            if (urls.empty() || !f->alive.lock()) {
                if (f->done) f->done({});
                return;
            }
            // One answer per address; the cookie a site sends over both
            // schemes is kept once.
            struct Gather {
                std::vector<std::vector<HttpCookie>> answers;
                size_t left;
            };
            // left counts the outstanding answers: two sites make four addresses, so it starts at
            // 4 and the merge runs when the fourth answer arrives. Answers may come in any order;
            // the slot index keeps them in site order.
            auto gather = std::make_shared<Gather>(Gather{{}, urls.size()});
            gather->answers.resize(urls.size());
            for (size_t i = 0; i < urls.size(); ++i)
                fetchCookies(f->manager, urls[i], [f, gather, i](std::vector<HttpCookie> cookies) {
                    gather->answers[i] = std::move(cookies);
                    if (--gather->left != 0) return;
                    std::vector<HttpCookie> all;
                    // Cookies count as the same when name, domain and path agree. The first one
                    // met is kept, so a site's plain HTTP answer wins over its HTTPS one. The key
                    // is recorded before c is moved from.
                    std::map<std::tuple<std::string, std::string, std::string>, bool> seen;
                    for (auto& answer : gather->answers)
                        for (auto& c : answer)
                            if (!seen[{c.name, c.domain, c.path}]) {
                                seen[{c.name, c.domain, c.path}] = true;
                                all.push_back(std::move(c));
                            }
                    if (f->done)
                        f->done(f->alive.lock() ? std::move(all) : std::vector<HttpCookie>{});
                });
        },
        fetch);
    pump_.nudge();
}

void EngineCookieStore::deleteCookie(const HttpCookie& cookie, Done done) {
    auto* pending = new Pending<Done>{alive_, std::move(done)};
    SoupCookie* c = toSoup(cookie);
    webkit_cookie_manager_delete_cookie(
        manager_, c, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending<Done>> p(static_cast<Pending<Done>*>(data));
            GError* error = nullptr;
            const bool ok = webkit_cookie_manager_delete_cookie_finish(
                WEBKIT_COOKIE_MANAGER(source), result, &error);
            if (error) g_error_free(error);
            // The result is false when the store has gone, even if the engine did delete the
            // cookie.
            if (p->done) p->done(ok && p->alive.lock() != nullptr);
        },
        pending);
    soup_cookie_free(c);
    pump_.nudge();
}

void EngineCookieStore::setCookie(const HttpCookie& cookie, Done done) {
    auto* pending = new Pending<Done>{alive_, std::move(done)};
    SoupCookie* c = toSoup(cookie);
    webkit_cookie_manager_add_cookie(
        manager_, c, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending<Done>> p(static_cast<Pending<Done>*>(data));
            GError* error = nullptr;
            const bool ok = webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source),
                                                                    result, &error);
            if (error) g_error_free(error);
            if (p->done) p->done(ok && p->alive.lock() != nullptr);
        },
        pending);
    soup_cookie_free(c);
    pump_.nudge();
}

}  // namespace platform::web
