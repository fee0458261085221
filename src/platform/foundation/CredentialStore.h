// The secure credential store: secrets (saved passwords) under account
// names, in one JSON file with mode 0600 inside a folder with mode 0700.
// Every secret it reads or keeps is registered with the log's redaction, so
// no log line shows it; nothing here logs a secret or an account's secret.
//
// Threads: every method may be called from any thread.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Mutex.h"

namespace platform {

class AppFolders;
class Settings;

class CredentialStore {
  public:
    explicit CredentialStore(std::string path);
    // The file named by /utility/credentialsFile under the folders' home.
    static CredentialStore forFolders(const AppFolders& folders, const Settings& settings);
    // The process-wide store (under AppFolders::shared()), made on first use.
    static CredentialStore& shared();

    const std::string& path() const { return path_; }

    // Stores and writes at once. False when the file cannot be written.
    bool set(const std::string& account, const std::string& secret);
    std::optional<std::string> get(const std::string& account) const;
    // True when the account is absent afterwards and the file is written.
    bool remove(const std::string& account);

  private:
    void loadLocked() const REQUIRES(mutex_);
    bool saveLocked() const REQUIRES(mutex_);

    std::string path_;
    mutable Mutex mutex_;
    mutable bool loaded_ GUARDED_BY(mutex_) = false;
    mutable std::map<std::string, std::string> secrets_ GUARDED_BY(mutex_);
};

}  // namespace platform
