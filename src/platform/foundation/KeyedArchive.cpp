/*
 * Turns Value trees into tagged JSON text and back. Writing goes through valueToTagged, which
 * recurses into arrays, dictionaries and the fields an object hands to a KeyedEncoder. Reading
 * checks the envelope in unarchiveText, then fromTagged rebuilds the tree from the inside out, so
 * an object's factory sees fields that are already decoded. Factories come from an
 * ArchiveRegistry, so a class must be registered before an archive holding it is read. The first
 * bad value ends the whole read; there is no partial result.
 */
#include "platform/foundation/KeyedArchive.h"

#include <cerrno>
#include <charconv>
#include <cmath>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"

namespace platform {

int64_t KeyedDecoder::decodeInt64(std::string_view key, int64_t fallback) const {
    const Value* v = value(key);
    return v ? v->toInt(fallback) : fallback;
}

bool KeyedDecoder::decodeBool(std::string_view key, bool fallback) const {
    const Value* v = value(key);
    return v ? v->toBool(fallback) : fallback;
}

double KeyedDecoder::decodeDouble(std::string_view key, double fallback) const {
    const Value* v = value(key);
    return v ? v->toDouble(fallback) : fallback;
}

std::optional<std::string> KeyedDecoder::decodeString(std::string_view key) const {
    const Value* v = value(key);
    return v ? v->toString() : std::nullopt;
}

std::optional<Date> KeyedDecoder::decodeDate(std::string_view key) const {
    const Value* v = value(key);
    return v ? v->date() : std::nullopt;
}

ArchiveRegistry& ArchiveRegistry::shared() {
    // Built on first use, so ArchiveClassRegistration statics in other source files can register
    // before main in whatever order they are initialised.
    static ArchiveRegistry registry;
    return registry;
}

void ArchiveRegistry::registerClass(const std::string& className, Factory factory) {
    MutexLock lock(mutex_);
    factories_[className] = std::move(factory);
}

bool ArchiveRegistry::isRegistered(const std::string& className) const {
    MutexLock lock(mutex_);
    return factories_.count(className) != 0;
}

std::shared_ptr<Archivable> ArchiveRegistry::make(const std::string& className,
                                                  const KeyedDecoder& decoder) const {
    Factory f;
    {
        MutexLock lock(mutex_);
        auto it = factories_.find(className);
        if (it == factories_.end()) return nullptr;
        // A copy, so the factory stays callable after the lock is released even if registerClass
        // replaces the entry meanwhile.
        f = it->second;
    }
    // A factory may decode nested objects, which looks the registry up again.
    try {
        // Anything derived from std::exception counts as a rejection, including the
        // std::bad_function_call of an empty factory.
        return f(decoder);
    } catch (const std::exception&) {
        return nullptr;
    }
}

namespace {

constexpr const char* kMagic = "rc-keyed";
constexpr int kVersion = 1;
// Counts nested values, not JSON levels. An array value costs two JSON levels ({"a":[...]}), so
// archive text meets the 256-level limit of parseJsonText first, after 127 nested arrays; this
// bound serves callers of valueFromTagged, who bring JSON that is already parsed.
constexpr int kMaxDepth = 200;

// Fields are a list of pairs because a nlohmann::json object sorts its keys, which would lose the
// dictionary's order.
nlohmann::json fieldsToTagged(const ValueDict& d) {
    nlohmann::json a = nlohmann::json::array();
    for (auto& [k, v] : d) a.push_back(nlohmann::json::array({k, valueToTagged(v)}));
    return a;
}

std::optional<Value> fromTagged(const nlohmann::json& j, const ArchiveRegistry& registry,
                                std::string* error, int depth);

// Reads the pairs that fieldsToTagged writes, for both "m" and "o". On failure out may already
// hold the earlier fields, so callers drop it.
bool taggedFields(const nlohmann::json& a, const ArchiveRegistry& registry, std::string* error,
                  int depth, ValueDict* out) {
    if (!a.is_array()) {
        *error = "fields are not a list";
        return false;
    }
    for (auto& e : a) {
        if (!e.is_array() || e.size() != 2 || !e[0].is_string()) {
            *error = "bad field entry";
            return false;
        }
        auto v = fromTagged(e[1], registry, error, depth + 1);
        if (!v) return false;
        out->set(e[0].get<std::string>(), std::move(*v));
    }
    return true;
}

// Every failure path sets *error, so error must not be null here; valueFromTagged supplies a local
// string when its caller passes none.
std::optional<Value> fromTagged(const nlohmann::json& j, const ArchiveRegistry& registry,
                                std::string* error, int depth) {
    if (depth > kMaxDepth) {
        *error = "nested too deep";
        return std::nullopt;
    }
    // Exactly one member is required, which is why begin() below is the tag and its payload.
    if (!j.is_object() || j.size() != 1) {
        *error = "value is not a tagged object";
        return std::nullopt;
    }
    const std::string& tag = j.begin().key();
    const nlohmann::json& v = j.begin().value();
    // Each tag is tested together with its payload type, so {"b":1} matches no branch and ends as
    // an unknown tag 'b'.
    if (tag == "n" && v.is_null()) return Value();
    if (tag == "b" && v.is_boolean()) return Value(v.get<bool>());
    if (tag == "i" && v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        int64_t n = 0;
        // The whole text must be consumed: "12x" stops at the x and is refused, and
        // "9223372036854775808" fails as out of range for int64_t.
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (ec == std::errc() && p == s.data() + s.size() && !s.empty()) return Value(n);
        *error = "bad integer";
        return std::nullopt;
    }
    // Any JSON number will do, since the tag decides the type: {"d":3} reads as the double 3.0.
    if (tag == "d" && v.is_number()) return Value(v.get<double>());
    if (tag == "s" && v.is_string()) return Value(v.get<std::string>());
    if (tag == "x" && v.is_string()) {
        auto b = base64Decode(v.get_ref<const std::string&>());
        if (b) return Value(std::move(*b));
        *error = "bad Base64 data";
        return std::nullopt;
    }
    if (tag == "t" && v.is_number()) return Value(Date{v.get<double>()});
    if (tag == "a" && v.is_array()) {
        Value::Array a;
        a.reserve(v.size());
        for (auto& e : v) {
            auto x = fromTagged(e, registry, error, depth + 1);
            if (!x) return std::nullopt;
            a.push_back(std::move(*x));
        }
        return Value(std::move(a));
    }
    if (tag == "m") {
        ValueDict d;
        if (!taggedFields(v, registry, error, depth, &d)) return std::nullopt;
        return Value(std::move(d));
    }
    // contains comes before each v["..."] because operator[] on a const json requires the key to
    // exist.
    if (tag == "o" && v.is_object() && v.contains("class") && v["class"].is_string() &&
        v.contains("fields")) {
        ValueDict fields;
        if (!taggedFields(v["fields"], registry, error, depth, &fields)) return std::nullopt;
        const std::string cls = v["class"].get<std::string>();
        // make answers null both for an unknown class and for rejected fields; asking first lets
        // the error text tell them apart.
        if (!registry.isRegistered(cls)) {
            *error = "unknown class " + cls;
            return std::nullopt;
        }
        // The decoder only refers to fields, which ends with this block, so a factory must copy
        // what it needs and not keep the decoder.
        KeyedDecoder dec(fields);
        auto obj = registry.make(cls, dec);
        if (!obj) {
            *error = "class " + cls + " rejected its fields";
            return std::nullopt;
        }
        return Value(std::move(obj));
    }
    *error = "unknown tag '" + tag + "'";
    return std::nullopt;
}

}  // namespace

nlohmann::json valueToTagged(const Value& v) {
    using T = Value::Type;
    switch (v.type()) {
        case T::Null:
            return {{"n", nullptr}};
        case T::Bool:
            return {{"b", v.toBool()}};
        case T::Int:
            // Decimal text keeps all 64 bits even in JSON tools that hold numbers as doubles,
            // which are exact only up to 2^53.
            return {{"i", std::to_string(v.toInt())}};
        case T::Double: {
            double d = v.toDouble();
            // JSON has no infinities or NaN; they are stored as null.
            if (!std::isfinite(d)) return {{"n", nullptr}};
            return {{"d", d}};
        }
        case T::String:
            return {{"s", *v.string()}};
        case T::Data:
            return {{"x", base64Encode(*v.data())}};
        case T::Date:
            return {{"t", v.date()->seconds}};
        case T::Array: {
            nlohmann::json a = nlohmann::json::array();
            for (auto& e : *v.array()) a.push_back(valueToTagged(e));
            return {{"a", a}};
        }
        case T::Dictionary:
            return {{"m", fieldsToTagged(*v.dict())}};
        case T::Object: {
            auto o = v.objectPtr();
            KeyedEncoder enc;
            // Objects are written by value: one that is referenced twice is stored twice and reads
            // back as two. The objects must form no cycle, or this recursion would not end.
            o->encodeWithCoder(enc);
            nlohmann::json body = nlohmann::json::object();
            body["class"] = o->archiveClassName();
            body["fields"] = fieldsToTagged(enc.fields());
            return {{"o", body}};
        }
    }
    return {{"n", nullptr}};
}

std::optional<Value> valueFromTagged(const nlohmann::json& j, const ArchiveRegistry& registry,
                                     std::string* error) {
    std::string local;
    return fromTagged(j, registry, error ? error : &local, 0);
}

std::string archiveToString(const Value& root) {
    nlohmann::json doc = nlohmann::json::object();
    doc["archive"] = kMagic;
    doc["version"] = kVersion;
    doc["root"] = valueToTagged(root);
    // Compact output on one line. The replace handler puts U+FFFD in place of invalid UTF-8, where
    // the default handler would throw.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

std::optional<Value> unarchiveText(std::string_view text, const ArchiveRegistry& registry,
                                   std::string* error) {
    nlohmann::json doc = parseJsonText(text);
    if (doc.is_discarded()) {
        *error = "not JSON (damaged or cut short)";
        return std::nullopt;
    }
    if (!doc.is_object() || !doc.contains("archive") || doc["archive"] != kMagic ||
        !doc.contains("root")) {
        *error = "not a keyed archive";
        return std::nullopt;
    }
    // doc is not const, so operator[] on a missing "version" inserts null, which fails the integer
    // test; an absent version and 1.0 are both refused this way.
    if (!doc["version"].is_number_integer() || doc["version"].get<int>() != kVersion) {
        *error = "unknown archive version";
        return std::nullopt;
    }
    return fromTagged(doc["root"], registry, error, 0);
}

}  // namespace

std::optional<Value> unarchiveFromString(std::string_view text, const ArchiveRegistry& registry) {
    std::string error;
    auto v = unarchiveText(text, registry, &error);
    if (!v) RC_LOGW("KeyedArchive: cannot read archive text: %s", error.c_str());
    return v;
}

bool archiveToFile(const Value& root, const std::string& path) {
    return writeFileAtomically(path, archiveToString(root));
}

std::optional<Value> unarchiveFromFile(const std::string& path, const ArchiveRegistry& registry) {
    // Asked first so that an absent file, a normal case on a first run, stays out of the log while
    // a failed read is reported.
    if (!fileExists(path)) return std::nullopt;
    auto text = readFileText(path);
    if (!text) {
        RC_LOGW("KeyedArchive: cannot read %s", path.c_str());
        return std::nullopt;
    }
    std::string error;
    auto v = unarchiveText(*text, registry, &error);
    if (!v) RC_LOGW("KeyedArchive: %s is not a readable archive: %s", path.c_str(), error.c_str());
    return v;
}

}  // namespace platform
