// The stand-in's own readers of what a client sends: query strings, form
// bodies and multipart bodies, and an MD5 for checking signatures. Written
// from the HTTP rules, independently of the client's encoders.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ls::web {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct Part {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string body;
};

// "%XY" to its byte; "+" to a space when plusIsSpace (form bodies, queries).
std::string percentDecode(std::string_view text, bool plusIsSpace);
// "a=1&b=%20" -> {{"a","1"},{"b"," "}}; a pair without "=" has an empty value.
Pairs decodePairs(std::string_view text);
// The boundary parameter of a multipart Content-Type, or empty.
std::string multipartBoundary(std::string_view contentType);
// The parts between "--boundary" lines; a body without a closing
// "--boundary--" line still gives the parts it holds.
std::vector<Part> decodeMultipart(std::string_view body, std::string_view boundary);
// Lower-case hex MD5 (OpenSSL).
std::string md5Hex(std::string_view bytes);

}  // namespace ls::web
