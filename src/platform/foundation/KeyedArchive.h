// Keyed archives: a tagged JSON format of our own for Values, including
// objects of classes that join the registry. A class outside this library
// joins by deriving from Archivable and registering a factory under its
// archive class name:
//
//   class LRFlowNumItem : public platform::Archivable {
//     public:
//       std::string archiveClassName() const override { return "LRFlowNumItem"; }
//       void encodeWithCoder(platform::KeyedEncoder& c) const override {
//           c.encode("todayFlowNum", todayFlowNum);  // int64 survives exactly
//       }
//       static std::shared_ptr<platform::Archivable> initWithCoder(const platform::KeyedDecoder&
//       d);
//   };
//   // in its .cpp (or at start-up):
//   static platform::ArchiveClassRegistration reg("LRFlowNumItem", &LRFlowNumItem::initWithCoder);
//
// File layout: {"archive": "rc-keyed", "version": 1, "root": T} where T is one
// tagged value: {"n":null} {"b":true} {"i":"-12"} (64-bit integers as decimal
// text) {"d":1.5} {"s":"text"} {"x":"Base64"} {"t":seconds} {"a":[T...]}
// {"m":[["key",T]...]} {"o":{"class":"Name","fields":[["key",T]...]}}.
//
// Reading never trusts the file: damaged, truncated or foreign text, an
// unknown class or a factory that answers null reads as nothing (nullopt)
// with one log line.
//
// Threads: the functions are reentrant; the registry is thread-safe.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

namespace platform {

class KeyedEncoder;
class KeyedDecoder;

class Archivable {
  public:
    virtual ~Archivable() = default;
    // The name the class is registered under.
    virtual std::string archiveClassName() const = 0;
    virtual void encodeWithCoder(KeyedEncoder& coder) const = 0;
};

// Collects an object's fields, in the order they are encoded.
class KeyedEncoder {
  public:
    void encode(const std::string& key, Value value) { fields_.set(key, std::move(value)); }
    void encodeInt64(const std::string& key, int64_t v) { encode(key, Value(v)); }
    void encodeBool(const std::string& key, bool v) { encode(key, Value(v)); }
    void encodeDouble(const std::string& key, double v) { encode(key, Value(v)); }
    void encodeString(const std::string& key, const std::optional<std::string>& v) {
        if (v) encode(key, Value(*v));
    }
    void encodeObject(const std::string& key, std::shared_ptr<Archivable> o) {
        if (o) encode(key, Value(std::move(o)));
    }
    const ValueDict& fields() const { return fields_; }

  private:
    ValueDict fields_;
};

// Reads an object's fields; a missing key or one of another type answers the
// fallback (numbers convert among themselves).
class KeyedDecoder {
  public:
    explicit KeyedDecoder(const ValueDict& fields) : fields_(fields) {}
    bool contains(std::string_view key) const { return fields_.contains(key); }
    const Value* value(std::string_view key) const { return fields_.find(key); }
    int64_t decodeInt64(std::string_view key, int64_t fallback = 0) const;
    bool decodeBool(std::string_view key, bool fallback = false) const;
    double decodeDouble(std::string_view key, double fallback = 0) const;
    std::optional<std::string> decodeString(std::string_view key) const;
    std::optional<Date> decodeDate(std::string_view key) const;
    template <class T>
    std::shared_ptr<T> decodeObject(std::string_view key) const {
        const Value* v = value(key);
        return v ? v->object<T>() : nullptr;
    }
    const ValueDict& fields() const { return fields_; }

  private:
    const ValueDict& fields_;
};

class ArchiveRegistry {
  public:
    // Builds an object from its fields; answers null to reject them.
    using Factory = std::function<std::shared_ptr<Archivable>(const KeyedDecoder&)>;

    // The process-wide registry every archive reads with by default.
    static ArchiveRegistry& shared();

    // Registers or replaces a class's factory.
    void registerClass(const std::string& className, Factory factory);
    bool isRegistered(const std::string& className) const;
    // Null when the class is unknown or the factory rejects the fields.
    std::shared_ptr<Archivable> make(const std::string& className,
                                     const KeyedDecoder& decoder) const;

  private:
    mutable Mutex mutex_;
    std::map<std::string, Factory> factories_ GUARDED_BY(mutex_);
};

// Registers with the shared registry when constructed (a static in the
// class's own source file).
struct ArchiveClassRegistration {
    ArchiveClassRegistration(const std::string& className, ArchiveRegistry::Factory factory) {
        ArchiveRegistry::shared().registerClass(className, std::move(factory));
    }
};

// The archive text of a value.
std::string archiveToString(const Value& root);
// The value of an archive text; nullopt (one log line) when it is not one.
std::optional<Value> unarchiveFromString(
    std::string_view text, const ArchiveRegistry& registry = ArchiveRegistry::shared());

// Writes atomically (temporary file, fsync, rename). False on failure (logged).
bool archiveToFile(const Value& root, const std::string& path);
// Nullopt when the file is absent (no log line) or not a readable archive
// (one log line).
std::optional<Value> unarchiveFromFile(const std::string& path,
                                       const ArchiveRegistry& registry = ArchiveRegistry::shared());

// The tagged form of one value (used by the user defaults' file as well).
nlohmann::json valueToTagged(const Value& v);
std::optional<Value> valueFromTagged(const nlohmann::json& j, const ArchiveRegistry& registry,
                                     std::string* error);

}  // namespace platform
