// The engine's cookies (its network process keeps them) behind the cookie
// store of the web views. Answers come through the GLib pump, on the loop
// thread; a completion whose store is gone gets an empty answer.
//
// Thread: the loop thread.
#pragma once

#include <memory>
#include <string>

#include "platform/app/CookieStore.h"

typedef struct _WebKitWebsiteDataManager WebKitWebsiteDataManager;
typedef struct _WebKitCookieManager WebKitCookieManager;

namespace platform::web {

class GlibPump;

class EngineCookieStore final : public CookieStore {
  public:
    EngineCookieStore(WebKitWebsiteDataManager* data, GlibPump& pump);
    ~EngineCookieStore() override;

    void cookiesForURL(const std::string& url, CookiesDone done) override;
    // The cookies of every site the engine holds cookies for, site by site
    // (each site's cookies as a request to its root would carry them, over
    // plain HTTP and HTTPS).
    void allCookies(CookiesDone done) override;
    void deleteCookie(const HttpCookie& cookie, Done done) override;
    // Stores a cookie as if a page of its domain had set it.
    void setCookie(const HttpCookie& cookie, Done done);

  private:
    WebKitWebsiteDataManager* data_;
    WebKitCookieManager* manager_;
    GlibPump& pump_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::web
