// The cookies a web view keeps: those of an address, every cookie, deleting.
// The engine answers later, so every call takes a completion, run on the main
// thread (never before the call returns). Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct HttpCookie {
    std::string name;
    std::string value;
    std::string domain;  // as the server gave it (".example.com" for a domain cookie)
    std::string path = "/";
    std::optional<int64_t> expires;  // seconds since 1970; none for a session cookie
    bool secure = false;
    bool httpOnly = false;
};

class CookieStore {
  public:
    using CookiesDone = std::function<void(std::vector<HttpCookie>)>;
    using Done = std::function<void(bool ok)>;

    virtual ~CookieStore() = default;
    // The cookies that a request to url would carry.
    virtual void cookiesForURL(const std::string& url, CookiesDone done) = 0;
    // Every cookie the store holds, oldest first.
    virtual void allCookies(CookiesDone done) = 0;
    virtual void deleteCookie(const HttpCookie& cookie, Done done) = 0;
    // Deletes each cookie that a request to url would carry.
    void deleteCookiesForURL(const std::string& url, Done done);
    // The last of allCookies (none when the store is empty).
    void lastCookie(std::function<void(std::optional<HttpCookie>)> done);
};

}  // namespace platform
