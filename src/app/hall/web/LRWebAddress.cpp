/*
 * Splits web addresses into parts and answers questions about them: site membership, payment
 * result, room link, recharge link. IsUnderSite and PayResultOf run the page and the configured
 * base through ParseWebAddress, so both sides are normalised alike before they are compared, and
 * text that does not parse counts as no match. RoomLinkOf and IsRechargeLink skip that parser,
 * which lower-cases the scheme, and compare the raw prefix. No state is kept between calls.
 */
#include "app/hall/web/LRWebAddress.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "services/web/UrlText.h"

namespace {

// The app's own addresses, matched as they are written (case included).
constexpr std::string_view kRoomScheme = "enterChatRoom://";
constexpr std::string_view kRechargeAddress = "enter://RechargeCenter";
constexpr std::string_view kPayResultPath = "/phonepay.php";

std::string lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char holds for non-ASCII bytes where char is signed.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

int defaultPort(const std::string& scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return -1;
}

// "a/b" is under "a" and "a/", not under "ab".
bool pathUnder(const std::string& path, const std::string& base) {
    if (base.empty() || base == "/") return true;
    std::string b = base;
    if (b.back() == '/') b.pop_back();
    // For base "/a/" the trimmed b is "/a": "/a/b" has '/' at index 2 and passes, "/ab" has 'b'
    // there and fails. A path shorter than b already fails the compare, so the index below stays
    // in range.
    if (path.compare(0, b.size(), b) != 0) return false;
    return path.size() == b.size() || path[b.size()] == '/';
}

}  // namespace

std::optional<LRWebAddressParts> ParseWebAddress(std::string_view url) {
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    LRWebAddressParts p;
    p.scheme = lower(url.substr(0, colon));
    for (char c : p.scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    // The fragment goes first, so a "/" or "?" inside it cannot be taken for the start of the path
    // or query.
    const size_t fragment = rest.find('#');
    if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    const size_t authorityEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail =
        authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        p.hasUserInfo = true;
        authority = authority.substr(at + 1);
    }
    const size_t portColon = authority.rfind(':');
    // A bracketed IPv6 host has colons of its own, so an authority containing ']' is not split and
    // stays whole in host.
    if (portColon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
        const std::string_view digits = authority.substr(portColon + 1);
        // "host:" with no digits is refused, and five digits cap the value at 99999, so the sum
        // below cannot overflow an int.
        if (digits.empty() || digits.size() > 5) return std::nullopt;
        int port = 0;
        for (char c : digits) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            port = port * 10 + (c - '0');
        }
        p.port = port;
        authority = authority.substr(0, portColon);
    }
    p.host = lower(authority);
    if (p.port < 0) p.port = defaultPort(p.scheme);
    const size_t question = tail.find('?');
    p.path = std::string(tail.substr(0, question));
    if (p.path.empty()) p.path = "/";
    if (question != std::string_view::npos) p.query = std::string(tail.substr(question + 1));
    return p;
}

bool IsUnderSite(std::string_view url, std::string_view siteBase) {
    const auto page = ParseWebAddress(url);
    const auto site = ParseWebAddress(siteBase);
    // The null checks must come first, as the later operands dereference both results.
    if (!page || !site || page->hasUserInfo || site->host.empty()) return false;
    if (page->scheme != "http" && page->scheme != "https") return false;
    return page->scheme == site->scheme && page->host == site->host && page->port == site->port &&
           pathUnder(page->path, site->path);
}

// Walks the '&'-separated pairs and returns the first match. Keys are compared as written; just
// the value is decoded. In "a=1&b" the key "b" has no '=' and yields an empty string, which
// differs from nullopt for an absent key.
std::optional<std::string> QueryValue(const std::string& query, std::string_view key) {
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string_view pair(query.data() + start, end - start);
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key)
            return services::web::unescapeUrl(eq == std::string_view::npos ? std::string_view()
                                                                           : pair.substr(eq + 1));
        start = end + 1;
    }
    return std::nullopt;
}

std::string WithLanguageParameter(const std::string& url, const std::string& code) {
    // A page address that already has a query gets the parameter after it
    // ("?a=1&LANG=.."), and a fragment stays at the end.
    const size_t hash = url.find('#');
    const std::string head = url.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
    const char joint = head.find('?') == std::string::npos ? '?' : '&';
    return head + joint + "LANG=" + code + fragment;
}

LRPayResult PayResultOf(std::string_view url, std::string_view payServerBase) {
    const auto page = ParseWebAddress(url);
    const auto pay = ParseWebAddress(payServerBase);
    if (!page || !pay || page->hasUserInfo) return LRPayResult::None;
    if (page->scheme != pay->scheme || page->host != pay->host || page->port != pay->port)
        return LRPayResult::None;
    std::string base = pay->path;
    // Dropping the slash avoids a double one: base "/pay/" expects "/pay/phonepay.php", base "/"
    // expects "/phonepay.php". The path must match in full, not by prefix.
    if (!base.empty() && base.back() == '/') base.pop_back();
    if (page->path != base + std::string(kPayResultPath)) return LRPayResult::None;
    const auto result = QueryValue(page->query, "result");
    if (!result) return LRPayResult::None;
    if (*result == "succ") return LRPayResult::Success;
    if (*result == "fail" || *result == "error") return LRPayResult::Failure;
    return LRPayResult::None;
}

std::optional<LRRoomLink> RoomLinkOf(std::string_view url) {
    if (!url.starts_with(kRoomScheme)) return std::nullopt;
    std::string_view rest = url.substr(kRoomScheme.size());
    LRRoomLink link;
    const size_t comma = rest.find(',');
    // No comma still means a room link, returned with roomId unset, so the caller can tell it from
    // an address of another scheme.
    if (comma == std::string_view::npos) return link;
    const std::string_view idField = rest.substr(0, comma);
    std::string_view nameField = rest.substr(comma + 1);
    // A third field, if any, is not part of the name.
    nameField = nameField.substr(0, nameField.find(','));
    // The id's leading digits (0 when none): the router refuses room 0.
    int64_t id = 0;
    for (char c : idField) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        // Tested before multiplying, so id never passes INT64_MAX. At 922337203685477580 a next
        // digit 7 still fits, while 8 stops the loop and keeps the digits read so far.
        if (id > (INT64_MAX - (c - '0')) / 10) break;
        id = id * 10 + (c - '0');
    }
    link.roomId = id;
    // The engine hands the link over with its non-ASCII text escaped.
    link.roomName = services::web::unescapeUrl(nameField);
    return link;
}

// Accepts the bare address or one trailing slash; a longer word, a path or a query after it is no
// match.
bool IsRechargeLink(std::string_view url) {
    if (!url.starts_with(kRechargeAddress)) return false;
    const std::string_view rest = url.substr(kRechargeAddress.size());
    return rest.empty() || rest == "/";
}
