/*
 * Escapes, unescapes and checks URL texts byte by byte, without parsing them into parts. The
 * escaping functions share the same unreserved set and differ in what else they let through: URL
 * delimiters, existing escapes or nothing. Form bodies are built on the strictest of them, and the
 * log form of a URL masks values by the same key list that callers can query.
 */
#include "services/web/UrlText.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/foundation/Log.h"

namespace services::web {

namespace {
constexpr char kHex[] = "0123456789ABCDEF";

// The unsigned parameter matters, as std::isalnum is undefined for negative values. In the C
// locale bytes from 0x80 up are not alphanumeric, so each byte of a multi-byte UTF-8 character
// gets its own escape.
bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isUrlDelimiter(unsigned char c) {
    static constexpr std::string_view kDelimiters = ":/?#[]@!$&'()*+,;=";
    return kDelimiters.find(char(c)) != std::string_view::npos;
}

// Gives -1 for anything but a hex digit, which callers test before using the value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The high four bits come first: 0xE9 gives 14 and 9, so "%E9".
void appendEscaped(std::string& out, unsigned char c) {
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

std::string escapeUrl(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isUnreserved(c) || isUrlDelimiter(c))
            out.push_back(char(c));
        else
            appendEscaped(out, c);
    }
    return out;
}

std::string escapeUrlKeepingEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The length test keeps both digits inside the text. "a%20b%" becomes "a%20b%25": the
        // first escape stays, the lone "%" at the end is escaped.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out.append(text.substr(i, 3));
            // Skips the two digits; the loop's own step passes the third character.
            i += 2;
            continue;
        }
        out += escapeUrl(text.substr(i, 1));
    }
    return out;
}

// One pass only, so a resolved "%" is not read again: "%2541" gives "%41", not "A". A "+" stays a
// plus.
std::string unescapeUrl(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string escapeFormValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Delimiters are escaped here too, otherwise an "&" or "=" inside a value would split the
        // pair.
        if (isUnreserved(c))
            out.push_back(char(c));
        else
            appendEscaped(out, c);
    }
    return out;
}

std::string formBody(const FormValues& values) {
    std::string body;
    for (const auto& [key, value] : values) {
        // Testing for an empty body is enough to place the separators, since every pair adds at
        // least its "=". The pairs (a, "1&2") and (b, "") give "a=1%262&b=".
        if (!body.empty()) body.push_back('&');
        body += escapeFormValue(key);
        body.push_back('=');
        body += escapeFormValue(value);
    }
    return body;
}

bool isSecretKey(std::string_view key) {
    // The size must match the number of names: a spare slot would be an empty name and match an
    // empty key. Whole keys are compared, so "Token" matches and "tokens" does not.
    static constexpr std::array<std::string_view, 17> kSecretKeys = {
        "password",      "pw",           "npw",           "pws",         "pwd",     "user_pwd",
        "token",         "access_token", "fb_token",      "karvo_token", "secret",  "cardpwd",
        "client_secret", "code",         "refresh_token", "receipt",     "verifier"};
    return std::any_of(kSecretKeys.begin(), kSecretKeys.end(),
                       [&](std::string_view k) { return equalsIgnoreCase(k, key); });
}

bool isAbsoluteHttpUrl(std::string_view url) {
    // Only the URL's characters are lowered, so the prefix must be given in lower case.
    auto startsWith = [url](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    // Index of the first character after the scheme, where the host has to begin.
    size_t rest = 0;
    if (startsWith("http://"))
        rest = 7;
    else if (startsWith("https://"))
        rest = 8;
    else
        return false;
    // A host: something before the path, query or fragment, and no blanks or
    // control characters anywhere.
    if (rest >= url.size() || std::string_view("/?#@:").find(url[rest]) != std::string_view::npos)
        return false;
    // The cast keeps bytes from 0x80 up from counting as negative, so they pass this test.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

// Everything before the "?" is copied as it stands. In "?a=1&pw=x&b" only the x goes through the
// masking; "a=1" and the bare "b" are copied.
std::string redactUrl(std::string_view url) {
    const size_t q = url.find('?');
    std::string out(url.substr(0, q == std::string_view::npos ? url.size() : q));
    if (q != std::string_view::npos) {
        out.push_back('?');
        std::string_view query = url.substr(q + 1);
        // A flag rather than a look at the output, so that empty pairs keep their "&": "?&a=1"
        // comes out unchanged.
        bool first = true;
        while (true) {
            const size_t amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            if (!first) out.push_back('&');
            first = false;
            const size_t eq = pair.find('=');
            // A secret key with an empty value is copied as it is, which leaves the missing value
            // visible in the log.
            if (eq != std::string_view::npos && isSecretKey(pair.substr(0, eq)) &&
                eq + 1 < pair.size()) {
                out += pair.substr(0, eq + 1);
                out += platform::redact(pair.substr(eq + 1));
            } else {
                out += pair;
            }
            // Left only after the last pair has been written, so an empty query also takes one
            // turn and adds nothing.
            if (amp == std::string_view::npos) break;
            query = query.substr(amp + 1);
        }
    }
    return out;
}

}  // namespace services::web
