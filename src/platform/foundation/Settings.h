// The settings of the client: one JSON file read at start. The defaults are
// the files of config/ (default.json, then one file per area, in name order); a file named by
// --config FILE (or the environment variable RC_CONFIG) is laid over them, key by key. Every server
// host and port, web interface base, shared cipher key and signature secret is a setting; nothing
// of the kind is built into the code.
//
// Keys are JSON pointers: "/account/port", "/crypto/sharedKey".
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"

namespace platform {

class Settings {
  public:
    Settings();  // the defaults only
    explicit Settings(nlohmann::json values);

    // The process-wide settings, made on first use from the defaults (and
    // RC_CONFIG when set). Programs call loadFromArgs() first thing.
    static Settings& instance();

    // Reads --config FILE from the arguments (removing both), else RC_CONFIG,
    // and lays that file over the defaults. Returns false with a message in
    // *error when --config has no file after it (nothing, or an empty
    // argument) or a file cannot be read or parsed.
    bool loadFromArgs(int& argc, char** argv, std::string* error = nullptr);
    bool loadFile(const std::string& path, std::string* error = nullptr);
    // Lays values over the current ones (tests, drivers).
    void merge(const nlohmann::json& values);
    void set(const std::string& pointer, nlohmann::json value);

    std::string getString(const std::string& pointer, const std::string& fallback = {}) const;
    int64_t getInt(const std::string& pointer, int64_t fallback = 0) const;
    bool getBool(const std::string& pointer, bool fallback = false) const;
    std::vector<std::string> getStrings(const std::string& pointer) const;
    std::optional<nlohmann::json> get(const std::string& pointer) const;

    // The folder the defaults are read from (RC_CONFIG_DIR overrides).
    static std::string defaultsPath();

  private:
    mutable Mutex mutex_;
    nlohmann::json values_ GUARDED_BY(mutex_);
};

}  // namespace platform
