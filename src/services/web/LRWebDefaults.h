// The user-default values the hub reads and writes ("isLogOut", "token",
// "userDefaultsLocalVersion"), behind a small interface so that tests keep
// their own. Any thread.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Mutex.h"

namespace platform {
class UserDefaults;
}

namespace services::web {

class LRWebDefaults {
  public:
    virtual ~LRWebDefaults() = default;
    virtual std::optional<std::string> getString(const std::string& key) const = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual bool getBool(const std::string& key) const = 0;
    virtual void setBool(const std::string& key, bool value) = 0;
    virtual void synchronize() {}
};

// On the platform's user defaults (the application's store).
class PlatformWebDefaults final : public LRWebDefaults {
  public:
    explicit PlatformWebDefaults(platform::UserDefaults& store) : store_(store) {}
    std::optional<std::string> getString(const std::string& key) const override;
    void setString(const std::string& key, const std::string& value) override;
    bool getBool(const std::string& key) const override;
    void setBool(const std::string& key, bool value) override;
    void synchronize() override;

  private:
    platform::UserDefaults& store_;
};

// Kept in memory only (tests, drivers).
class MemoryWebDefaults final : public LRWebDefaults {
  public:
    std::optional<std::string> getString(const std::string& key) const override;
    void setString(const std::string& key, const std::string& value) override;
    bool getBool(const std::string& key) const override;
    void setBool(const std::string& key, bool value) override;
    int synchronizeCount() const;
    void synchronize() override;

  private:
    mutable platform::Mutex mutex_;
    std::map<std::string, std::string> strings_ GUARDED_BY(mutex_);
    std::map<std::string, bool> bools_ GUARDED_BY(mutex_);
    int syncs_ GUARDED_BY(mutex_) = 0;
};

}  // namespace services::web
