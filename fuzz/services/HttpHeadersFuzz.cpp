// The heads of web answers: every line as the HTTP client reads it (names,
// values, the announced length), the header lookup, and the Set-Cookie
// values kept by the cookie jar for the URL and sent back. Input: the URL's
// path on the first line, then header lines.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/web/CookieJar.h"
#include "services/web/HttpTypes.h"

namespace sw = services::web;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t firstEnd = text.find('\n');
    const std::string url = "http://a.example.com:8080" + std::string(text.substr(0, firstEnd));
    sw::HttpResponse response;
    sw::CookieJar jar;
    size_t at = firstEnd == std::string_view::npos ? text.size() : firstEnd + 1;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string name, value;
        if (sw::parseHeaderLine(text.substr(at, end - at), &name, &value)) {
            if (strcasecmp(name.c_str(), "content-length") == 0)
                (void)sw::contentLengthValue(value);
            if (strcasecmp(name.c_str(), "set-cookie") == 0) jar.store(url, value);
            response.headers.emplace_back(std::move(name), std::move(value));
        }
        at = end + 1;
    }
    (void)response.header("content-length");
    (void)response.header("set-cookie");
    (void)jar.headerFor(url);
    (void)jar.headerFor("http://b.a.example.com/other");
    (void)jar.cookiesFor(url);
    jar.removeCookiesFor(url);
    return 0;
}
