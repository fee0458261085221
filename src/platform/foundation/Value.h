// A dynamic value: what the user defaults, keyed archives and property lists
// hold. Null, bool, 64-bit integer, double, UTF-8 text, bytes, date, list,
// dictionary (keys kept in insertion order) and archivable object.
//
// Threads: a Value is a plain value type; share it across threads only as a
// copy or under the owner's lock. Objects inside are shared pointers.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class Archivable;
class Value;

using Bytes = std::vector<uint8_t>;

// A point in wall time: seconds since 1970-01-01 UTC (fractions allowed).
struct Date {
    double seconds = 0;
    static Date fromWallMs(int64_t ms) { return Date{static_cast<double>(ms) / 1000.0}; }
    bool operator==(const Date&) const = default;
};

// A dictionary that keeps its keys in the order they were first set.
class ValueDict {
  public:
    using Entry = std::pair<std::string, Value>;

    ValueDict() = default;
    ValueDict(std::initializer_list<Entry> entries);

    // Replaces the value of an existing key in place, else appends.
    void set(const std::string& key, Value value);
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    bool erase(std::string_view key);
    std::vector<std::string> keys() const;
    size_t size() const;
    bool empty() const;
    void clear();

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    bool operator==(const ValueDict& other) const;

  private:
    std::vector<Entry> entries_;
};

class Value {
  public:
    enum class Type { Null, Bool, Int, Double, String, Data, Date, Array, Dictionary, Object };
    using Array = std::vector<Value>;
    using Dict = ValueDict;
    using ObjectPtr = std::shared_ptr<Archivable>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    Value(I i) : v_(static_cast<int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s ? s : "")) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Bytes b) : v_(std::move(b)) {}
    Value(platform::Date d) : v_(d) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Dict d) : v_(std::move(d)) {}
    Value(ObjectPtr o);
    template <class T, std::enable_if_t<std::is_base_of_v<Archivable, T>, int> = 0>
    Value(std::shared_ptr<T> o) : Value(ObjectPtr(std::move(o))) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isBool() || isInt() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDict() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // Numbers convert among themselves (a double is truncated towards zero);
    // any other type answers the fallback.
    bool toBool(bool fallback = false) const;
    int64_t toInt(int64_t fallback = 0) const;
    double toDouble(double fallback = 0) const;

    // The stored item, or null / nullopt when the value is of another type.
    const std::string* string() const { return std::get_if<std::string>(&v_); }
    std::optional<std::string> toString() const;
    const Bytes* data() const { return std::get_if<Bytes>(&v_); }
    std::optional<platform::Date> date() const;
    const Array* array() const { return std::get_if<Array>(&v_); }
    Array* array() { return std::get_if<Array>(&v_); }
    const Dict* dict() const { return std::get_if<Dict>(&v_); }
    Dict* dict() { return std::get_if<Dict>(&v_); }
    ObjectPtr objectPtr() const;
    template <class T>
    std::shared_ptr<T> object() const {
        return std::dynamic_pointer_cast<T>(objectPtr());
    }

    // Dictionary lookup: null when this is not a dictionary or lacks the key.
    const Value* get(std::string_view key) const;

    // Objects compare by identity, everything else by value.
    bool operator==(const Value& other) const;

    // Plain JSON, for texts from the web and the settings: objects keep their
    // key order; a JSON number with a fraction or exponent becomes a double.
    // Dates and bytes have no JSON form: toJson writes seconds and Base64.
    static Value fromJson(const nlohmann::ordered_json& j);
    static Value fromJson(const nlohmann::json& j);
    nlohmann::ordered_json toJson() const;

  private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Bytes, platform::Date, Array,
                 Dict, ObjectPtr>
        v_;
};

inline size_t ValueDict::size() const {
    return entries_.size();
}
inline bool ValueDict::empty() const {
    return entries_.empty();
}
inline void ValueDict::clear() {
    entries_.clear();
}
inline std::vector<ValueDict::Entry>::const_iterator ValueDict::begin() const {
    return entries_.begin();
}
inline std::vector<ValueDict::Entry>::const_iterator ValueDict::end() const {
    return entries_.end();
}

std::string base64Encode(const Bytes& bytes);
std::optional<Bytes> base64Decode(std::string_view text);  // whitespace ignored

}  // namespace platform
