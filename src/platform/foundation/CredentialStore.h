// The secure credential store: secrets (saved passwords) under account
// names. Where the session has a Secret Service (a SecretKeeper that is
// available) the secrets are kept there and the file holds none. Otherwise
// they are kept in one JSON file with mode 0600 inside a folder with mode
// 0700, each enciphered (AES-256-GCM, the account name as associated data)
// with a key kept apart from it: a file of its own, mode 0600, in another
// folder with mode 0700, made on first use. A file of clear-text entries
// (as older versions wrote them) is read once and rewritten at once, each
// secret moved to the Secret Service or enciphered.
//
// Every secret it reads or keeps is registered with the log's redaction, so
// no log line shows it; nothing here logs a secret or an account's secret.
//
// Threads: every method may be called from any thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Mutex.h"

namespace platform {

class AppFolders;
class Settings;
class SecretKeeper;

class CredentialStore {
  public:
    // keyPath: the key file; empty: "keys/<name>.key" in the file's folder.
    // keeper: where secrets go when it is available; null: the file only.
    explicit CredentialStore(std::string path, std::string keyPath = {},
                             std::shared_ptr<SecretKeeper> keeper = nullptr);
    // The files named by /utility/credentialsFile and /utility/credentialsKeyFile under the
    // folders' home, with the desktop's Secret Service.
    static CredentialStore forFolders(const AppFolders& folders, const Settings& settings);
    // The process-wide store (under AppFolders::shared()), made on first use.
    static CredentialStore& shared();

    const std::string& path() const { return path_; }
    const std::string& keyPath() const { return keyPath_; }

    // Stores and writes at once. False when the secret could not be kept.
    bool set(const std::string& account, const std::string& secret);
    std::optional<std::string> get(const std::string& account) const;
    // True when the account is absent afterwards and the file is written.
    bool remove(const std::string& account);

  private:
    struct Entry {
        std::string secret;
        bool inKeeper = false;  // kept by the Secret Service, not in the file
    };
    void loadLocked() const REQUIRES(mutex_);
    bool saveLocked() const REQUIRES(mutex_);
    bool keeperReady() const;
    // The file's key; made (and written) when missing and create is set.
    std::optional<std::string> keyLocked(bool create) const REQUIRES(mutex_);

    std::string path_;
    std::string keyPath_;
    std::shared_ptr<SecretKeeper> keeper_;
    mutable Mutex mutex_;
    mutable bool loaded_ GUARDED_BY(mutex_) = false;
    mutable std::map<std::string, Entry> secrets_ GUARDED_BY(mutex_);
    mutable std::optional<std::string> key_ GUARDED_BY(mutex_);
};

}  // namespace platform
