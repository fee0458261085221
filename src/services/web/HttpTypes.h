// One HTTP exchange as the client sees it: what is sent and what came back.
// Plain values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services::web {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;  // sent as it stands
    std::string body;
    HeaderList headers;                 // added to curl's own; "Name" with value
    std::optional<std::string> cookie;  // "name=value": the request's only cookie
    int64_t timeoutMs = 0;              // 0: no time-out
    bool useCookieJar = true;           // send and keep the jar's cookies
};

enum class HttpErrorCode {
    None = 0,
    BadUrl,     // not a URL libcurl accepts
    Connect,    // refused, unreachable, name not found
    TimedOut,   // the time-out ran out first
    Aborted,    // the peer broke the answer off, or sent a malformed one
    Cancelled,  // only reported by sendSync when the client shuts down
    TooLarge,   // the answer grew past the client's limit; the transfer was stopped
    Other,
};

const char* errorName(HttpErrorCode code);

// One line of an answer's head, line ends removed: true with the header's
// name and value (leading spaces of the value dropped) for "Name: value";
// false for the status line and anything without a colon.
bool parseHeaderLine(std::string_view line, std::string* name, std::string* value);
// A Content-Length value: the decimal number (the largest 64-bit number for
// one that does not fit); nullopt when it does not start with a digit.
std::optional<uint64_t> contentLengthValue(std::string_view value);

struct HttpResponse {
    long status = 0;  // 0 when no answer came
    HeaderList headers;
    std::string body;
    HttpErrorCode error = HttpErrorCode::None;
    std::string errorText;

    bool ok() const { return error == HttpErrorCode::None; }
    // The first header of that name (case-insensitive).
    std::optional<std::string> header(std::string_view name) const;
};

}  // namespace services::web
