// URL texts of the hub: escaping a caller's URL, resolving the escapes of a
// notification name, form bodies in key order, and URLs made fit for a log
// line. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services::web {

// Form values in the caller's key order.
using FormValues = std::vector<std::pair<std::string, std::string>>;

// Escapes, over their UTF-8 bytes, the characters that may not stand in a
// URL; the URL's own delimiters (":/?#[]@!$&'()*+,;=") and the unreserved
// characters stay, and so does nothing else ("%" becomes "%25").
std::string escapeUrl(std::string_view text);
// escapeUrl() for a URL that may already hold escapes (a picture address
// from a server): a "%" followed by two hex digits stays as it is.
std::string escapeUrlKeepingEscapes(std::string_view text);
// Resolves every "%XY" escape into its byte; a "%" not followed by two hex
// digits stays as it is.
std::string unescapeUrl(std::string_view text);
// One value of an application/x-www-form-urlencoded body: everything but
// letters, digits and "-._~" escaped, space as "%20".
std::string escapeFormValue(std::string_view text);
// "k1=v1&k2=v2" in the given order.
std::string formBody(const FormValues& values);

// The URL with the values of secret-bearing query keys (password, pw, pws,
// token, access_token, ...) masked, and every registered secret masked too.
// Use it for every URL that goes to a log line.
std::string redactUrl(std::string_view url);
// Whether the URL is an absolute http or https address with a host
// ("http://host..." or "https://host...", the scheme in any case). Nothing
// else is ever handed to the transfer library, which would take a bare name
// for a host to look up.
bool isAbsoluteHttpUrl(std::string_view url);
// Whether a query or form key names a secret.
bool isSecretKey(std::string_view key);

}  // namespace services::web
