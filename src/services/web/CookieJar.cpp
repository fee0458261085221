/*
 * Keeps cookies in memory and picks those that belong to a URL. store() parses one Set-Cookie
 * value against the URL it came from, settles the cookie's host and path, and replaces or deletes
 * the cookie with the same identity. cookiesFor(), headerFor() and removeCookiesFor() split their
 * URL the same way and share the test in matches(). The list is guarded by mutex_, while parsing
 * works on locals outside the lock.
 */
#include "services/web/CookieJar.h"

#include <algorithm>
#include <cctype>

namespace services::web {

namespace {
std::string lower(std::string_view s) {
    std::string out(s);
    // The cast is needed: tolower is undefined for a negative char, which bytes above 127 can be.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

// Host in lower case without user info or port, path without query or fragment: after the scheme,
// "Host:8080/a/b?x=1" gives "host" and "/a/b". On false the outputs are untouched.
bool splitUrl(std::string_view url, std::string* host, std::string* path) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return false;
    std::string_view rest = url.substr(scheme + 3);
    const size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    if (const size_t colon = authority.rfind(':');
        colon != std::string_view::npos && authority.find(']') == std::string_view::npos)
        authority = authority.substr(0, colon);
    if (authority.empty()) return false;
    *host = lower(authority);
    // A URL may go from the host straight to "?" or "#"; the cut below then leaves nothing, and
    // the path becomes "/".
    std::string_view p = end == std::string_view::npos ? std::string_view("/") : rest.substr(end);
    p = p.substr(0, p.find_first_of("?#"));
    *path = p.empty() ? "/" : std::string(p);
    return true;
}

void CookieJar::store(std::string_view url, std::string_view setCookie) {
    std::string host, path;
    if (!splitUrl(url, &host, &path)) return;
    Cookie c;
    size_t pos = 0;
    bool first = true;
    bool expired = false;
    // The bound includes size(), so an empty value still makes one pass and is rejected there;
    // after the last part pos is size() + 1, which ends the loop.
    while (pos <= setCookie.size()) {
        const size_t semi = std::min(setCookie.find(';', pos), setCookie.size());
        const std::string_view part = trim(setCookie.substr(pos, semi - pos));
        pos = semi + 1;
        const size_t eq = part.find('=');
        const std::string_view key = trim(part.substr(0, eq));
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : trim(part.substr(eq + 1));
        if (first) {
            // The first part must be name=value. Only its first "=" splits, so "a=b=c" stores the
            // value "b=c".
            if (eq == std::string_view::npos || key.empty()) return;
            c.name = std::string(key);
            c.value = std::string(value);
            first = false;
            continue;
        }
        const std::string k = lower(key);
        if (k == "domain" && !value.empty()) {
            std::string d = lower(value);
            if (d.front() == '.') d.erase(0, 1);
            // A host may only set cookies for itself or a domain above it.
            if (host != d && !(host.size() > d.size() &&
                               host.compare(host.size() - d.size(), d.size(), d) == 0 &&
                               host[host.size() - d.size() - 1] == '.'))
                return;
            c.host = d;
            c.hostOnly = false;
        } else if (k == "path" && !value.empty() && value.front() == '/') {
            c.path = std::string(value);
        } else if (k == "max-age" && !value.empty() && (value.front() == '-' || value == "0")) {
            // Zero or a negative age asks for deletion; the cookie is still parsed to the end,
            // because its host and path decide which stored one goes.
            expired = true;
        }
    }
    if (c.host.empty()) c.host = host;
    if (c.path.empty()) {
        // The default path is the URL's directory: "/a/b" gives "/a", while "/a" and "/" give "/".
        const size_t slash = path.rfind('/');
        c.path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    platform::MutexLock lock(mutex_);
    // Name, host and path together identify a cookie. Removing the old one first keeps a single
    // entry for each identity, and an expired cookie is then simply not added.
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [&](const Cookie& o) {
                                      return o.name == c.name && o.host == c.host &&
                                             o.path == c.path;
                                  }),
                   cookies_.end());
    if (!expired) cookies_.push_back(std::move(c));
}

// A domain cookie also fits hosts below its own, but only at a dot: "shop.example" fits
// "a.shop.example" and not "myshop.example".
bool CookieJar::matches(const Cookie& c, const std::string& host, const std::string& path) {
    const bool hostOk =
        c.hostOnly ? host == c.host
                   : (host == c.host ||
                      (host.size() > c.host.size() &&
                       host.compare(host.size() - c.host.size(), c.host.size(), c.host) == 0 &&
                       host[host.size() - c.host.size() - 1] == '.'));
    if (!hostOk) return false;
    if (path.compare(0, c.path.size(), c.path) != 0) return false;
    // The prefix must end at a path boundary: "/a" fits "/a" and "/a/b" but not "/ab". The index
    // is in range, since equal lengths were accepted before it.
    return path.size() == c.path.size() || c.path.back() == '/' || path[c.path.size()] == '/';
}

// Returns copies, so the caller can use them after the lock is released.
std::vector<Cookie> CookieJar::cookiesFor(std::string_view url) const {
    std::string host, path;
    std::vector<Cookie> out;
    if (!splitUrl(url, &host, &path)) return out;
    platform::MutexLock lock(mutex_);
    for (const auto& c : cookies_)
        if (matches(c, host, path)) out.push_back(c);
    return out;
}

std::string CookieJar::headerFor(std::string_view url) const {
    std::string header;
    // Takes no lock of its own, as cookiesFor() does. With no match the header is an empty string.
    for (const auto& c : cookiesFor(url)) {
        if (!header.empty()) header += "; ";
        header += c.name + "=" + c.value;
    }
    return header;
}

void CookieJar::removeCookiesFor(std::string_view url) {
    std::string host, path;
    if (!splitUrl(url, &host, &path)) return;
    platform::MutexLock lock(mutex_);
    // Removes just what cookiesFor() would return for this URL: a parent domain's cookies go too,
    // but one stored for "/a" stays when the URL's path is "/".
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [&](const Cookie& c) { return matches(c, host, path); }),
                   cookies_.end());
}

void CookieJar::clear() {
    platform::MutexLock lock(mutex_);
    cookies_.clear();
}

size_t CookieJar::size() const {
    platform::MutexLock lock(mutex_);
    return cookies_.size();
}

}  // namespace services::web
