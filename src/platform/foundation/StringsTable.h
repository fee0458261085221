// The strings table: a text key answers its default text, unless a table
// file (a JSON object of key -> text) gives another.
//
// Threads: every method may be called from any thread.
#pragma once

#include <map>
#include <string>

#include "platform/foundation/Mutex.h"

namespace platform {

class StringsTable {
  public:
    StringsTable() = default;
    // The process-wide table; loads /utility/stringsTable when it is set.
    static StringsTable& shared();

    // Replaces the table by the file's entries. False (logged, table kept)
    // when the file cannot be read or is not an object of texts.
    bool loadFile(const std::string& path);
    void set(const std::string& key, const std::string& text);
    void clear();

    std::string text(const std::string& key, const std::string& defaultText) const;

  private:
    mutable Mutex mutex_;
    std::map<std::string, std::string> table_ GUARDED_BY(mutex_);
};

// StringsTable::shared().text(key, defaultText).
std::string localizedString(const std::string& key, const std::string& defaultText);

}  // namespace platform
