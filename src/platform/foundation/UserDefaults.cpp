/*
 * Keeps typed values in memory under text keys and mirrors them to one JSON file. Construction and
 * reload() read the file through loadLocked(); set() and remove() change only the memory and mark
 * it dirty; synchronize() writes the whole file back when dirty. The typed getters all go through
 * get(), which copies the value out under mutex_, so they convert without holding the lock.
 */
#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UtilitySettingKeys.h"

namespace platform {

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {
    MutexLock lock(mutex_);
    loadLocked();
}

// The store is built directly in the caller's place, so its mutex is never copied or moved.
UserDefaults UserDefaults::forFolders(const AppFolders& folders, const Settings& settings) {
    return UserDefaults(folders.inHome(
        settings.getString(utilitykeys::kDefaultsFile, utilitykeys::kDefaultsFileDefault)));
}

UserDefaults& UserDefaults::standardUserDefaults() {
    // Never deleted, so no destructor runs at exit: changes reach the file only through
    // synchronize().
    static UserDefaults* store =
        new UserDefaults(forFolders(AppFolders::shared(), Settings::instance()));
    return *store;
}

// The file: {"userDefaults": 1, "values": {key: tagged value, ...}}.
void UserDefaults::loadLocked() {
    // Cleared first, so each early return below leaves an empty store. With dirty_ false,
    // synchronize() does not write over a damaged file until a value is set.
    values_.clear();
    dirty_ = false;
    if (!fileExists(path_)) return;
    auto text = readFileText(path_);
    if (!text) {
        RC_LOGW("UserDefaults: cannot read %s; starting from no values", path_.c_str());
        return;
    }
    auto doc = parseJsonText(*text);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("values") ||
        !doc["values"].is_object()) {
        RC_LOGW("UserDefaults: %s is damaged or cut short; starting from no values", path_.c_str());
        return;
    }
    // Collected aside, so one entry that fails to decode drops the whole file instead of leaving
    // half of it loaded.
    ValueDict values;
    for (auto& [k, tagged] : doc["values"].items()) {
        std::string error;
        auto v = valueFromTagged(tagged, ArchiveRegistry::shared(), &error);
        if (!v) {
            RC_LOGW("UserDefaults: %s is damaged (%s); starting from no values", path_.c_str(),
                    error.c_str());
            return;
        }
        values.set(k, std::move(*v));
    }
    values_ = std::move(values);
}

std::optional<Value> UserDefaults::get(const std::string& key) const {
    MutexLock lock(mutex_);
    // Returns a copy, as a pointer into values_ could be changed by another thread once the lock
    // is released.
    if (const Value* v = values_.find(key)) return *v;
    return std::nullopt;
}

bool UserDefaults::contains(const std::string& key) const {
    MutexLock lock(mutex_);
    return values_.contains(key);
}

std::vector<std::string> UserDefaults::keys() const {
    MutexLock lock(mutex_);
    auto k = values_.keys();
    std::sort(k.begin(), k.end());
    return k;
}

std::optional<std::string> UserDefaults::getString(const std::string& key) const {
    auto v = get(key);
    return v ? v->toString() : std::nullopt;
}

bool UserDefaults::getBool(const std::string& key, bool fallback) const {
    auto v = get(key);
    return v ? v->toBool(fallback) : fallback;
}

int64_t UserDefaults::getInt(const std::string& key, int64_t fallback) const {
    auto v = get(key);
    return v ? v->toInt(fallback) : fallback;
}

double UserDefaults::getDouble(const std::string& key, double fallback) const {
    auto v = get(key);
    return v ? v->toDouble(fallback) : fallback;
}

std::optional<Date> UserDefaults::getDate(const std::string& key) const {
    auto v = get(key);
    return v ? v->date() : std::nullopt;
}

std::optional<Bytes> UserDefaults::getData(const std::string& key) const {
    auto v = get(key);
    // data() answers null for a value of another type, which reads the same as a missing key;
    // getList() and getDictionary() do likewise.
    if (!v || !v->data()) return std::nullopt;
    return *v->data();
}

std::optional<Value::Array> UserDefaults::getList(const std::string& key) const {
    auto v = get(key);
    if (!v || !v->array()) return std::nullopt;
    return *v->array();
}

std::optional<ValueDict> UserDefaults::getDictionary(const std::string& key) const {
    auto v = get(key);
    if (!v || !v->dict()) return std::nullopt;
    return *v->dict();
}

void UserDefaults::set(const std::string& key, Value value) {
    // remove() takes mutex_ itself, so this comes before the lock.
    if (value.isNull()) {
        remove(key);
        return;
    }
    MutexLock lock(mutex_);
    // The same value again changes nothing: the start-up's settings writes
    // then leave the file (and its fsync) alone.
    if (const Value* old = values_.find(key); old && *old == value) return;
    values_.set(key, std::move(value));
    dirty_ = true;
}

void UserDefaults::remove(const std::string& key) {
    MutexLock lock(mutex_);
    if (values_.erase(key)) dirty_ = true;
}

bool UserDefaults::synchronize() {
    // Held through the file write, so other threads using the store wait until it ends.
    MutexLock lock(mutex_);
    if (!dirty_) return true;
    nlohmann::json values = nlohmann::json::object();
    for (auto& [k, v] : values_) values[k] = valueToTagged(v);
    nlohmann::json doc = {{"userDefaults", 1}, {"values", values}};
    // Empty when path_ is a bare file name; there is then no folder to make.
    std::string dir = std::filesystem::path(path_).parent_path().string();
    if (!dir.empty() && !ensureDirectory(dir)) return false;
    // The replace handler writes invalid UTF-8 in a text as U+FFFD; the default handler would
    // throw.
    if (!writeFileAtomically(path_,
                             doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace)))
        return false;
    // Reached only after a successful write, so a failed one is tried again at the next
    // synchronize().
    dirty_ = false;
    return true;
}

void UserDefaults::reload() {
    MutexLock lock(mutex_);
    loadLocked();
}

}  // namespace platform
