// The user defaults: typed values under text keys, kept in one JSON file
// under the application home (keys in tagged form, so 64-bit integers, dates
// and bytes come back as they went in).
//
// set()/remove() change the values in memory; synchronize() writes the file
// atomically (temporary file, fsync, rename). A file that cannot be read or
// parsed (damaged, cut short) is left alone and read as no values, with one
// log line: the store is the last good state or empty, never half.
//
// Threads: every method may be called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

namespace platform {

class AppFolders;
class Settings;

class UserDefaults {
  public:
    // Reads the file at path (absent: no values).
    explicit UserDefaults(std::string path);
    // The file named by /utility/defaultsFile under the folders' home.
    static UserDefaults forFolders(const AppFolders& folders, const Settings& settings);

    // The process-wide store (under AppFolders::shared()), made on first use.
    static UserDefaults& standardUserDefaults();

    const std::string& path() const { return path_; }

    std::optional<Value> get(const std::string& key) const;
    bool contains(const std::string& key) const;
    std::vector<std::string> keys() const;                               // sorted
    std::optional<std::string> getString(const std::string& key) const;  // text only
    // Numbers and bools read as each other; absent answers the fallback.
    bool getBool(const std::string& key, bool fallback = false) const;
    int64_t getInt(const std::string& key, int64_t fallback = 0) const;
    double getDouble(const std::string& key, double fallback = 0) const;
    std::optional<Date> getDate(const std::string& key) const;
    std::optional<Bytes> getData(const std::string& key) const;
    std::optional<Value::Array> getList(const std::string& key) const;
    std::optional<ValueDict> getDictionary(const std::string& key) const;

    // A null value removes the key.
    void set(const std::string& key, Value value);
    void setString(const std::string& key, const std::string& v) { set(key, Value(v)); }
    void setBool(const std::string& key, bool v) { set(key, Value(v)); }
    void setInt(const std::string& key, int64_t v) { set(key, Value(v)); }
    void setDouble(const std::string& key, double v) { set(key, Value(v)); }
    void setDate(const std::string& key, Date v) { set(key, Value(v)); }
    void remove(const std::string& key);

    // Writes the values when they changed since the last write. False when
    // the file could not be written (logged; the values stay in memory).
    bool synchronize();
    // Drops the values in memory and reads the file again.
    void reload();

  private:
    void loadLocked() REQUIRES(mutex_);

    std::string path_;
    mutable Mutex mutex_;
    ValueDict values_ GUARDED_BY(mutex_);
    bool dirty_ GUARDED_BY(mutex_) = false;
};

}  // namespace platform
