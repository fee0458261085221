/*
 * Parses an XML property list with libxml2 and turns its element tree into nested Values. Both
 * public functions go through readText(), which limits the size, parses the document and insists
 * on exactly one value under the root; readNode() then converts that value recursively. A failure
 * at any depth ends the whole read with no partial result: the reason goes into the error string,
 * nullopt passes up, and the public function logs it.
 */
#include "platform/foundation/PropertyList.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"

namespace platform {
namespace {

// The top value is at depth 0, so 201 nested levels are read and the next is refused, which bounds
// the recursion in readNode().
constexpr int kMaxDepth = 200;

std::string nodeText(xmlNode* n) {
    std::string out;
    // A comment or CDATA section splits the text into several nodes, which are joined here; the
    // comment's own text is left out.
    for (xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            if (c->content) out += reinterpret_cast<const char*>(c->content);
    return out;
}

bool isName(xmlNode* n, const char* name) {
    return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

std::string trim(std::string s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    // For " 42\n", b is 1 and e is 2, so two characters are kept. Text of blanks alone gives an
    // empty string.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// ISO 8601 in UTC, as plists write dates: 2024-01-31T12:00:00Z.
std::optional<Date> parseDate(const std::string& s) {
    struct tm tm = {};
    const char* end = strptime(s.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    // A missing Z is taken as UTC too. Fractional seconds or an offset such as +01:00 leave
    // another character here and are refused.
    if (!end || (*end != 'Z' && *end != '\0')) return std::nullopt;
    return Date{static_cast<double>(timegm(&tm))};
}

std::optional<Value> readNode(xmlNode* n, std::string* error, int depth) {
    if (depth > kMaxDepth) {
        *error = "nested too deep";
        return std::nullopt;
    }
    const char* name = reinterpret_cast<const char*>(n->name);
    if (isName(n, "string")) return Value(nodeText(n));
    if (isName(n, "true")) return Value(true);
    if (isName(n, "false")) return Value(false);
    if (isName(n, "integer")) {
        std::string t = trim(nodeText(n));
        int64_t v = 0;
        const char* b = t.data();
        // from_chars takes a minus sign but no plus, so a leading plus is stepped over: "+42"
        // reads as 42.
        if (!t.empty() && t[0] == '+') ++b;
        auto [p, ec] = std::from_chars(b, t.data() + t.size(), v);
        // The whole text must be used up: "12a" stops early and 9223372036854775808 overflows
        // int64_t, so both are refused.
        if (ec != std::errc() || p != t.data() + t.size() || t.empty()) {
            *error = "bad integer \"" + t + "\"";
            return std::nullopt;
        }
        return Value(v);
    }
    if (isName(n, "real")) {
        std::string t = trim(nodeText(n));
        char* e = nullptr;
        double d = std::strtod(t.c_str(), &e);
        if (t.empty() || *e != '\0') {
            *error = "bad real \"" + t + "\"";
            return std::nullopt;
        }
        return Value(d);
    }
    if (isName(n, "date")) {
        auto d = parseDate(trim(nodeText(n)));
        if (!d) {
            *error = "bad date";
            return std::nullopt;
        }
        return Value(*d);
    }
    if (isName(n, "data")) {
        auto b = base64Decode(nodeText(n));
        if (!b) {
            *error = "bad data";
            return std::nullopt;
        }
        return Value(std::move(*b));
    }
    if (isName(n, "array")) {
        Value::Array a;
        for (xmlNode* c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            auto v = readNode(c, error, depth + 1);
            if (!v) return std::nullopt;
            a.push_back(std::move(*v));
        }
        return Value(std::move(a));
    }
    if (isName(n, "dict")) {
        ValueDict d;
        std::optional<std::string> key;
        for (xmlNode* c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            // key is set only between a key element and its value, so the two must alternate. A
            // second key element in place of a value reaches readNode() and fails as an unknown
            // element.
            if (!key) {
                if (!isName(c, "key")) {
                    *error = "dict entry without a key";
                    return std::nullopt;
                }
                key = nodeText(c);
                continue;
            }
            auto v = readNode(c, error, depth + 1);
            if (!v) return std::nullopt;
            d.set(*key, std::move(*v));
            key.reset();
        }
        if (key) {
            *error = "key \"" + *key + "\" without a value";
            return std::nullopt;
        }
        return Value(std::move(d));
    }
    *error = std::string("unknown element <") + (name ? name : "?") + ">";
    return std::nullopt;
}

// Lets each early return in readText() free the tree. nodeText() copies what it reads, so strings
// taken from the tree outlive it.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

std::optional<Value> readText(std::string_view xml, std::string* error) {
    // Also keeps the size within the int that xmlReadMemory() takes; exactly 64 MiB is still
    // accepted.
    if (xml.size() > 64u * 1024 * 1024) {
        *error = "too large";
        return std::nullopt;
    }
    // No network, no DTD loading, no entity substitution; errors not printed.
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "plist.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        *error = "not well-formed XML";
        return std::nullopt;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !isName(root, "plist")) {
        *error = "root element is not <plist>";
        return std::nullopt;
    }
    xmlNode* first = nullptr;
    for (xmlNode* c = root->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (first) {
            *error = "more than one top-level value";
            return std::nullopt;
        }
        first = c;
    }
    if (!first) {
        *error = "no value";
        return std::nullopt;
    }
    return readNode(first, error, 0);
}

}  // namespace

std::optional<Value> readPropertyList(std::string_view xml) {
    std::string error;
    auto v = readText(xml, &error);
    if (!v) RC_LOGW("PropertyList: cannot read property list: %s", error.c_str());
    return v;
}

std::optional<Value> readPropertyListFile(const std::string& path) {
    // A file that is not there gives nullopt without a warning; later failures are logged.
    if (!fileExists(path)) return std::nullopt;
    auto text = readFileText(path);
    // Stands only when reading the file fails; readText() replaces it with its own reason.
    std::string error = "cannot read the file";
    std::optional<Value> v;
    if (text) v = readText(*text, &error);
    if (!v) RC_LOGW("PropertyList: cannot read %s: %s", path.c_str(), error.c_str());
    return v;
}

}  // namespace platform
