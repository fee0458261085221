/*
 * Two stores behind one interface: the first forwards each call to the platform's store, the
 * second keeps strings and booleans in separate maps under one mutex. In memory a key set as a
 * string is therefore unknown to the boolean getter, and synchronizing only raises a counter.
 */
#include "services/web/LRWebDefaults.h"

#include "platform/foundation/UserDefaults.h"

namespace services::web {

std::optional<std::string> PlatformWebDefaults::getString(const std::string& key) const {
    return store_.getString(key);
}

void PlatformWebDefaults::setString(const std::string& key, const std::string& value) {
    store_.setString(key, value);
}

bool PlatformWebDefaults::getBool(const std::string& key) const {
    return store_.getBool(key);
}

void PlatformWebDefaults::setBool(const std::string& key, bool value) {
    store_.setBool(key, value);
}

void PlatformWebDefaults::synchronize() {
    store_.synchronize();
}

std::optional<std::string> MemoryWebDefaults::getString(const std::string& key) const {
    platform::MutexLock lock(mutex_);
    auto it = strings_.find(key);
    // An unset key gives nullopt, a stored empty text gives that text.
    if (it == strings_.end()) return std::nullopt;
    return it->second;
}

void MemoryWebDefaults::setString(const std::string& key, const std::string& value) {
    platform::MutexLock lock(mutex_);
    strings_[key] = value;
}

bool MemoryWebDefaults::getBool(const std::string& key) const {
    platform::MutexLock lock(mutex_);
    auto it = bools_.find(key);
    // An unset key reads as false, just like a stored false, and looking it up adds no entry.
    return it != bools_.end() && it->second;
}

void MemoryWebDefaults::setBool(const std::string& key, bool value) {
    platform::MutexLock lock(mutex_);
    bools_[key] = value;
}

int MemoryWebDefaults::synchronizeCount() const {
    platform::MutexLock lock(mutex_);
    return syncs_;
}

void MemoryWebDefaults::synchronize() {
    platform::MutexLock lock(mutex_);
    ++syncs_;
}

}  // namespace services::web
