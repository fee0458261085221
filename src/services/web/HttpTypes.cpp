/*
 * Stateless helpers that turn the raw pieces of one HTTP answer into values: a head line into name
 * and value, a length text into a number, an error code into a word for logs, and a header name
 * into its first value.
 */
#include "services/web/HttpTypes.h"

#include <algorithm>
#include <cctype>

namespace services::web {

const char* errorName(HttpErrorCode code) {
    switch (code) {
        case HttpErrorCode::None:
            return "none";
        case HttpErrorCode::BadUrl:
            return "bad url";
        case HttpErrorCode::Connect:
            return "connection failed";
        case HttpErrorCode::TimedOut:
            return "timed out";
        case HttpErrorCode::Aborted:
            return "answer aborted";
        case HttpErrorCode::Cancelled:
            return "cancelled";
        case HttpErrorCode::TooLarge:
            return "answer too large";
        case HttpErrorCode::Other:
            return "failed";
    }
    return "failed";
}

bool parseHeaderLine(std::string_view line, std::string* name, std::string* value) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Tested before the colon, since a status line's reason text may itself hold one.
    if (line.rfind("HTTP/", 0) == 0) return false;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view v = line.substr(colon + 1);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    *name = std::string(line.substr(0, colon));
    *value = std::string(v);
    return true;
}

std::optional<uint64_t> contentLengthValue(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    uint64_t n = 0;
    size_t digits = 0;
    for (char c : value) {
        // The first non-digit ends the number, so "12, 12" gives 12 while "-5" has no digits and
        // gives nullopt.
        if (c < '0' || c > '9') break;
        const uint64_t d = uint64_t(c - '0');
        // Tested before multiplying, so nothing wraps: for "18446744073709551616" the last step
        // has n = 1844674407370955161 and d = 6, the bound is 1844674407370955160, and the result
        // saturates.
        if (n > (UINT64_MAX - d) / 10) return UINT64_MAX;
        n = n * 10 + d;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return n;
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        // The sizes must match first, because std::equal reads as many characters of name as k
        // has.
        if (k.size() == name.size() &&
            std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return v;
    }
    return std::nullopt;
}

}  // namespace services::web
