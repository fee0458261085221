// Cookies that answers set, sent back to the URLs they belong to. A request
// that carries its own cookie sends that one only. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Mutex.h"

namespace services::web {

struct Cookie {
    std::string name;
    std::string value;
    std::string host;  // lower case, no port
    std::string path;  // starts with "/"
    bool hostOnly = true;
};

class CookieJar {
  public:
    // Keeps the cookie of one Set-Cookie header value received from url.
    void store(std::string_view url, std::string_view setCookie);
    // "a=1; b=2" for the cookies that go to url; empty when none.
    std::string headerFor(std::string_view url) const;
    std::vector<Cookie> cookiesFor(std::string_view url) const;
    // Forgets every cookie that would be sent to url (the sign-in pages
    // clear the service's cookies this way).
    void removeCookiesFor(std::string_view url);
    void clear();
    size_t size() const;

  private:
    static bool matches(const Cookie& c, const std::string& host, const std::string& path);
    mutable platform::Mutex mutex_;
    std::vector<Cookie> cookies_ GUARDED_BY(mutex_);
};

// Host (lower case, no port) and path of a URL; false when it has neither.
bool splitUrl(std::string_view url, std::string* host, std::string* path);

}  // namespace services::web
