/*
 * Holds the settings as one JSON object built in layers: the defaults folder first, then an
 * overlay file named by --config or RC_CONFIG, then changes made by merge() and set(). Values are
 * addressed by JSON pointer and handed out as copies taken under mutex_. The typed getters never
 * fail: a missing value or one of another type gives the fallback, or an empty list.
 */
#include "platform/foundation/Settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"

#ifndef RC_CONFIG_DIR
#define RC_CONFIG_DIR "config"
#endif

namespace platform {
namespace {

// Callers may use *out only after true; error may be null.
bool readJson(const std::string& path, nlohmann::json* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open settings file " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Measured on the raw text, before a nested value is built, since copying and merging go one
    // call deeper per level. Exactly kMaxJsonDepth levels still pass.
    if (jsonNestingDepth(text, kMaxJsonDepth, /*allowComments=*/true) > kMaxJsonDepth) {
        if (error)
            *error = "settings file " + path + " nests deeper than " +
                     std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    try {
        *out = nlohmann::json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const std::exception& e) {
        if (error) *error = "cannot parse settings file " + path + ": " + e.what();
        return false;
    }
    // A merge patch that is not an object would replace all the settings instead of adding to
    // them.
    if (!out->is_object()) {
        if (error) *error = "settings file " + path + " is not a JSON object";
        return false;
    }
    return true;
}

}  // namespace

std::string Settings::defaultsPath() {
    if (const char* dir = std::getenv("RC_CONFIG_DIR")) return dir;
    return RC_CONFIG_DIR;
}

// The defaults are every *.json file of the config folder, laid over each
// other in name order (default.json first), one file per area of the client.
Settings::Settings() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(defaultsPath(), ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    if (ec) RC_LOGW("Settings: cannot read the defaults folder %s", defaultsPath().c_str());
    // For audio.json, default.json and video.json the order is default, audio, video. Where two
    // files set the same key, the later one wins.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        bool da = a.filename() == "default.json", db = b.filename() == "default.json";
        if (da != db) return da;
        return a.filename() < b.filename();
    });
    values_ = nlohmann::json::object();
    for (auto& f : files) {
        nlohmann::json part;
        std::string error;
        // A file that fails is logged and skipped, and the other files still count.
        if (readJson(f.string(), &part, &error))
            values_.merge_patch(part);
        else
            RC_LOGW("Settings: %s", error.c_str());
    }
}

// Starts from exactly these values; the defaults folder is not read.
Settings::Settings(nlohmann::json values) : values_(std::move(values)) {}

Settings& Settings::instance() {
    // Never deleted, so code that runs while the process exits can still read settings.
    static Settings* settings = [] {
        auto* s = new Settings();
        if (const char* env = std::getenv("RC_CONFIG")) {
            std::string error;
            if (!s->loadFile(env, &error)) RC_LOGE("Settings: %s", error.c_str());
        }
        return s;
    }();
    return *settings;
}

// An explicit --config wins over RC_CONFIG, and having neither is a success. Only the first
// --config is handled and removed.
bool Settings::loadFromArgs(int& argc, char** argv, std::string* error) {
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--config") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                if (error) *error = "--config needs a value: the settings FILE to lay over config/";
                return false;
            }
            path = argv[i + 1];
            // Closes the gap of two and carries the final null along. With argc 4 and the option
            // at 1, argv[3] moves to 1 and the null at 4 moves to 2, leaving argc 2.
            for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    }
    if (path.empty()) {
        const char* env = std::getenv("RC_CONFIG");
        if (env == nullptr) return true;
        path = env;
    }
    return loadFile(path, error);
}

bool Settings::loadFile(const std::string& path, std::string* error) {
    nlohmann::json overlay;
    // Read in full before the lock is taken, so a bad file changes nothing and readers do not wait
    // on the disk.
    if (!readJson(path, &overlay, error)) return false;
    merge(overlay);
    return true;
}

void Settings::merge(const nlohmann::json& values) {
    MutexLock lock(mutex_);
    // Objects merge key by key, arrays are replaced whole, and a null removes its key.
    values_.merge_patch(values);
}

void Settings::set(const std::string& pointer, nlohmann::json value) {
    MutexLock lock(mutex_);
    // Missing objects on the way are created. A null is stored as a value here, unlike in merge(),
    // and a malformed pointer throws to the caller, unlike in get().
    values_[nlohmann::json::json_pointer(pointer)] = std::move(value);
}

std::optional<nlohmann::json> Settings::get(const std::string& pointer) const {
    MutexLock lock(mutex_);
    // Catches a malformed pointer, such as a non-empty one without its leading slash, and treats
    // it as a missing value.
    try {
        nlohmann::json::json_pointer p(pointer);
        if (!values_.contains(p)) return std::nullopt;
        return values_.at(p);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string Settings::getString(const std::string& pointer, const std::string& fallback) const {
    auto v = get(pointer);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

int64_t Settings::getInt(const std::string& pointer, int64_t fallback) const {
    auto v = get(pointer);
    // A number written as 3.0 is a float to the parser and gives the fallback.
    return v && v->is_number_integer() ? v->get<int64_t>() : fallback;
}

bool Settings::getBool(const std::string& pointer, bool fallback) const {
    auto v = get(pointer);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Elements that are not strings are left out and the rest keep their order, so the result can be
// shorter than the array.
std::vector<std::string> Settings::getStrings(const std::string& pointer) const {
    std::vector<std::string> out;
    auto v = get(pointer);
    if (!v || !v->is_array()) return out;
    for (auto& e : *v)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

}  // namespace platform
