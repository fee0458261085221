/*
 * Looks up display texts by key in an in-memory map, answering the caller's default when the key
 * has no entry. localizedString() goes through shared(), which on first use loads the table file
 * named in Settings, if one is set. Entries come from that file or from set(), and the methods
 * that touch the map take mutex_.
 */
#include "platform/foundation/StringsTable.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UtilitySettingKeys.h"

namespace platform {

StringsTable& StringsTable::shared() {
    // Made once, even when several threads call first together, and never deleted, so it stays
    // usable during exit. A failed load leaves it empty.
    static StringsTable* table = [] {
        auto* t = new StringsTable;
        std::string file = Settings::instance().getString(utilitykeys::kStringsTable);
        if (!file.empty()) t->loadFile(file);
        return t;
    }();
    return *table;
}

bool StringsTable::loadFile(const std::string& path) {
    auto text = readFileText(path);
    if (!text) {
        RC_LOGW("StringsTable: cannot read %s", path.c_str());
        return false;
    }
    auto doc = parseJsonText(*text);
    if (doc.is_discarded() || !doc.is_object()) {
        RC_LOGW("StringsTable: %s is not a JSON object", path.c_str());
        return false;
    }
    // Filled aside, so a bad entry found late leaves table_ untouched; the lock then covers just
    // the final move.
    std::map<std::string, std::string> table;
    for (auto& [k, v] : doc.items()) {
        if (!v.is_string()) {
            RC_LOGW("StringsTable: %s: entry \"%s\" is not a text", path.c_str(), k.c_str());
            return false;
        }
        table[k] = v.get<std::string>();
    }
    MutexLock lock(mutex_);
    table_ = std::move(table);
    return true;
}

void StringsTable::set(const std::string& key, const std::string& text) {
    MutexLock lock(mutex_);
    table_[key] = text;
}

void StringsTable::clear() {
    MutexLock lock(mutex_);
    table_.clear();
}

std::string StringsTable::text(const std::string& key, const std::string& defaultText) const {
    MutexLock lock(mutex_);
    auto it = table_.find(key);
    return it == table_.end() ? defaultText : it->second;
}

std::string localizedString(const std::string& key, const std::string& defaultText) {
    return StringsTable::shared().text(key, defaultText);
}

}  // namespace platform
