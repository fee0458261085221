/*
 * Names navigation types for display, quotes text for use in scripts, and builds two cookie
 * operations on the virtual calls of CookieStore. Both cookie operations first ask the store for a
 * list and do their work in its completion, so their result arrives through a callback.
 */
#include "platform/app/WebView.h"

#include <cstdio>
#include <memory>

namespace platform {

const char* webNavigationTypeName(WebNavigationType type) {
    switch (type) {
        case WebNavigationType::LinkClicked:
            return "link";
        case WebNavigationType::FormSubmitted:
            return "form";
        case WebNavigationType::BackForward:
            return "back-forward";
        case WebNavigationType::Reload:
            return "reload";
        case WebNavigationType::FormResubmitted:
            return "form-resubmit";
        case WebNavigationType::Other:
            break;
    }
    return "other";
}

std::string javaScriptStringLiteral(const std::string& text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because as a negative char a UTF-8 byte such as 0xe2 would pass the c < 0x20
        // test below and be escaped alone, breaking its character.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escaped[8];
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            // "</script>" and "<!--" cannot appear inside a script element's text.
            case '<':
            case '>':
            case '&':
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                    out += escaped;
                } else if (c == 0xe2 && i + 2 < text.size() &&
                           static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                            static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
                    // U+2028 and U+2029 end a line in older script engines.
                    out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
                    // Skips the two continuation bytes; the loop's own step passes the lead byte.
                    i += 2;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
    return out;
}

void CookieStore::deleteCookiesForURL(const std::string& url, Done done) {
    // The completion uses this, so the store must still exist when the list arrives.
    cookiesForURL(url, [this, done = std::move(done)](std::vector<HttpCookie> cookies) {
        if (cookies.empty()) {
            // Nothing to delete counts as success.
            if (done) done(true);
            return;
        }
        // Shared by the completions of all the deletions, and set to the full count before the
        // first one starts, so an early answer cannot finish the whole. With three cookies and the
        // second failing, left goes 3, 2, 1, 0 and done runs once, with false.
        auto left = std::make_shared<size_t>(cookies.size());
        auto allOk = std::make_shared<bool>(true);
        for (const auto& cookie : cookies)
            deleteCookie(cookie, [left, allOk, done](bool ok) {
                if (!ok) *allOk = false;
                if (--*left == 0 && done) done(*allOk);
            });
    });
}

void CookieStore::lastCookie(std::function<void(std::optional<HttpCookie>)> done) {
    allCookies([done = std::move(done)](std::vector<HttpCookie> cookies) {
        if (!done) return;
        // The list is oldest first, so back() is the newest cookie; it must not be called on an
        // empty list.
        if (cookies.empty())
            done(std::nullopt);
        else
            done(cookies.back());
    });
}

}  // namespace platform
