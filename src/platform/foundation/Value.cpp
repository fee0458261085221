/*
 * Implements a variant value (null, bool, integer, double, text, bytes, date, array, dictionary,
 * object) with the dictionary that holds such values, their JSON forms and a base64 codec. Readers
 * such as toInt() convert between bool and numbers and answer the fallback for other types.
 * fromJson() and toJson() walk nested values recursively, but toJson() flattens bytes, dates and
 * objects into plain JSON, so a round trip does not restore those types.
 */
#include "platform/foundation/Value.h"

#include <cmath>

#include "platform/foundation/KeyedArchive.h"

namespace platform {

ValueDict::ValueDict(std::initializer_list<Entry> entries) {
    // Goes through set(), so a repeated key keeps its first place and takes the last value: a=1,
    // b=2, a=3 gives a=3, b=2.
    for (auto& e : entries) set(e.first, e.second);
}

void ValueDict::set(const std::string& key, Value value) {
    if (Value* v = find(key)) {
        *v = std::move(value);
        return;
    }
    entries_.emplace_back(key, std::move(value));
}

// A linear scan in insertion order. The pointer leads into entries_, so use it before the next
// set() or erase().
const Value* ValueDict::find(std::string_view key) const {
    for (auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

Value* ValueDict::find(std::string_view key) {
    for (auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

bool ValueDict::erase(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> ValueDict::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (auto& e : entries_) out.push_back(e.first);
    return out;
}

bool ValueDict::operator==(const ValueDict& other) const {
    // Compares entry by entry, so the same keys in another order are not equal.
    return entries_ == other.entries_;
}

Value::Value(ObjectPtr o) {
    // A null pointer leaves the value Null, so toJson() can use an Object's pointer without a
    // check.
    if (o) v_ = std::move(o);
}

bool Value::toBool(bool fallback) const {
    switch (type()) {
        case Type::Bool:
            return std::get<bool>(v_);
        case Type::Int:
            return std::get<int64_t>(v_) != 0;
        case Type::Double:
            return std::get<double>(v_) != 0;
        default:
            // Texts are not parsed: "1" or "true" answers the fallback.
            return fallback;
    }
}

int64_t Value::toInt(int64_t fallback) const {
    switch (type()) {
        case Type::Bool:
            return std::get<bool>(v_) ? 1 : 0;
        case Type::Int:
            return std::get<int64_t>(v_);
        case Type::Double: {
            double d = std::get<double>(v_);
            // Casting a double outside the int64_t range is undefined. The limit of 9.2e18 sits
            // just inside 2^63, about 9.223e18; within it the cast drops the fraction, so -2.9
            // gives -2.
            if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return fallback;
            return static_cast<int64_t>(d);
        }
        default:
            return fallback;
    }
}

double Value::toDouble(double fallback) const {
    switch (type()) {
        case Type::Bool:
            return std::get<bool>(v_) ? 1 : 0;
        case Type::Int:
            // Integers beyond 2^53 may be rounded here.
            return static_cast<double>(std::get<int64_t>(v_));
        case Type::Double:
            return std::get<double>(v_);
        default:
            return fallback;
    }
}

std::optional<std::string> Value::toString() const {
    if (auto* s = string()) return *s;
    return std::nullopt;
}

std::optional<platform::Date> Value::date() const {
    if (auto* d = std::get_if<platform::Date>(&v_)) return *d;
    return std::nullopt;
}

Value::ObjectPtr Value::objectPtr() const {
    if (auto* o = std::get_if<ObjectPtr>(&v_)) return *o;
    return nullptr;
}

const Value* Value::get(std::string_view key) const {
    auto* d = dict();
    // Null both when this is not a dictionary and when the key is absent.
    return d ? d->find(key) : nullptr;
}

bool Value::operator==(const Value& other) const {
    // Types must match too: integer 1 and double 1.0 differ, so UserDefaults::set() treats such a
    // switch as a change.
    return v_ == other.v_;
}

namespace {

// Serves both JSON kinds. Dictionary order follows the source: ordered_json keeps its insertion
// order, plain json yields sorted keys.
template <class J>
Value fromJsonImpl(const J& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null:
            return Value();
        case nlohmann::json::value_t::boolean:
            return Value(j.template get<bool>());
        case nlohmann::json::value_t::number_integer:
            return Value(j.template get<int64_t>());
        case nlohmann::json::value_t::number_unsigned: {
            auto u = j.template get<uint64_t>();
            // Too large for int64_t, so it becomes a double and may lose low digits:
            // 18446744073709551615 turns into 18446744073709551616.
            if (u > static_cast<uint64_t>(INT64_MAX)) return Value(static_cast<double>(u));
            return Value(static_cast<int64_t>(u));
        }
        case nlohmann::json::value_t::number_float:
            return Value(j.template get<double>());
        case nlohmann::json::value_t::string:
            return Value(j.template get<std::string>());
        case nlohmann::json::value_t::array: {
            Value::Array a;
            a.reserve(j.size());
            for (auto& e : j) a.push_back(fromJsonImpl(e));
            return Value(std::move(a));
        }
        case nlohmann::json::value_t::object: {
            ValueDict d;
            for (auto it = j.begin(); it != j.end(); ++it)
                d.set(it.key(), fromJsonImpl(it.value()));
            return Value(std::move(d));
        }
        case nlohmann::json::value_t::binary: {
            auto& b = j.get_binary();
            return Value(Bytes(b.begin(), b.end()));
        }
        // Reached by a discarded parse result, which thus reads as null.
        default:
            return Value();
    }
}

}  // namespace

Value Value::fromJson(const nlohmann::ordered_json& j) {
    return fromJsonImpl(j);
}

Value Value::fromJson(const nlohmann::json& j) {
    return fromJsonImpl(j);
}

nlohmann::ordered_json Value::toJson() const {
    using J = nlohmann::ordered_json;
    switch (type()) {
        case Type::Null:
            return nullptr;
        case Type::Bool:
            return std::get<bool>(v_);
        case Type::Int:
            return std::get<int64_t>(v_);
        case Type::Double:
            return std::get<double>(v_);
        case Type::String:
            return std::get<std::string>(v_);
        case Type::Data:
            return base64Encode(std::get<Bytes>(v_));
        case Type::Date:
            return std::get<platform::Date>(v_).seconds;
        case Type::Array: {
            J a = J::array();
            for (auto& e : std::get<Array>(v_)) a.push_back(e.toJson());
            return a;
        }
        case Type::Dictionary: {
            J o = J::object();
            for (auto& [k, v] : std::get<Dict>(v_)) o[k] = v.toJson();
            return o;
        }
        case Type::Object: {
            J o = J::object();
            auto obj = std::get<ObjectPtr>(v_);
            // The object writes its fields into a temporary encoder, and those fields become the
            // members of the JSON object.
            KeyedEncoder enc;
            obj->encodeWithCoder(enc);
            for (auto& [k, v] : enc.fields()) o[k] = v.toJson();
            return o;
        }
    }
    return nullptr;
}

static const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const Bytes& in) {
    std::string out;
    // Four characters for each three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap for inputs shorter than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        uint32_t n = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        out += kB64[n >> 18];
        out += kB64[(n >> 12) & 63];
        out += kB64[(n >> 6) & 63];
        out += kB64[n & 63];
    }
    // One byte left fills two characters, the second padded with zero bits: 4D gives "TQ==". Two
    // bytes left fill three: 4D 61 gives "TWE=".
    if (i + 1 == in.size()) {
        uint32_t n = uint32_t(in[i]) << 16;
        out += kB64[n >> 18];
        out += kB64[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        uint32_t n = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8);
        out += kB64[n >> 18];
        out += kB64[(n >> 12) & 63];
        out += kB64[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    Bytes out;
    uint32_t acc = 0;
    int bits = 0;
    int pad = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ++pad;
            continue;
        }
        if (pad) return std::nullopt;  // data after padding
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            return std::nullopt;
        // Old bits may stay in acc above the ones counted by bits; they shift out or are masked
        // off by 0xFF. For "TQ==", acc reaches 0x4D0 with 12 bits, which yields 4D and leaves 4
        // bits.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Six bits left mean a lone last character, too few for a byte. Missing padding is accepted:
    // "TQ" decodes like "TQ==".
    if (pad > 2 || bits >= 6) return std::nullopt;
    return out;
}

}  // namespace platform
