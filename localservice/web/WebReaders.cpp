#include "localservice/web/WebReaders.h"

#include <openssl/evp.h>

#include <cctype>

namespace ls::web {

namespace {
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The value of a parameter (name="value" or name=value) in a header value.
std::string headerParam(std::string_view value, std::string_view name) {
    size_t pos = 0;
    while (pos < value.size()) {
        size_t semi = value.find(';', pos);
        if (semi == std::string_view::npos) semi = value.size();
        std::string_view item = trim(value.substr(pos, semi - pos));
        pos = semi + 1;
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos) continue;
        if (trim(item.substr(0, eq)) != name) continue;
        std::string_view v = trim(item.substr(eq + 1));
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return std::string(v);
    }
    return {};
}
}  // namespace

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(char(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

Pairs decodePairs(std::string_view text) {
    Pairs out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) amp = text.size();
        const std::string_view item = text.substr(pos, amp - pos);
        pos = amp + 1;
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            out.emplace_back(percentDecode(item, true), std::string());
        else
            out.emplace_back(percentDecode(item.substr(0, eq), true),
                             percentDecode(item.substr(eq + 1), true));
    }
    return out;
}

std::string multipartBoundary(std::string_view contentType) {
    if (!startsWithNoCase(trim(contentType), "multipart/")) return {};
    return headerParam(contentType, "boundary");
}

std::vector<Part> decodeMultipart(std::string_view body, std::string_view boundary) {
    std::vector<Part> parts;
    if (boundary.empty()) return parts;
    const std::string delimiter = "--" + std::string(boundary);
    size_t pos = body.find(delimiter);
    while (pos != std::string_view::npos) {
        pos += delimiter.size();
        if (body.substr(pos, 2) == "--") break;  // the closing line
        // The rest of the delimiter line.
        const size_t lineEnd = body.find("\r\n", pos);
        if (lineEnd == std::string_view::npos) break;
        pos = lineEnd + 2;
        Part part;
        // Part headers up to an empty line.
        for (;;) {
            const size_t end = body.find("\r\n", pos);
            if (end == std::string_view::npos) return parts;
            const std::string_view line = body.substr(pos, end - pos);
            pos = end + 2;
            if (line.empty()) break;
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos) continue;
            const std::string_view name = trim(line.substr(0, colon));
            const std::string_view value = trim(line.substr(colon + 1));
            if (startsWithNoCase(name, "content-disposition")) {
                part.name = headerParam(value, "name");
                part.filename = headerParam(value, "filename");
            } else if (startsWithNoCase(name, "content-type")) {
                part.contentType = std::string(value);
            }
        }
        size_t next = body.find("\r\n" + delimiter, pos);
        if (next == std::string_view::npos) {
            // No closing line: the part runs to the end of the body.
            part.body = std::string(body.substr(pos));
            parts.push_back(std::move(part));
            break;
        }
        part.body = std::string(body.substr(pos, next - pos));
        parts.push_back(std::move(part));
        pos = next + 2;
    }
    return parts;
}

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

}  // namespace ls::web
