#include "platform/foundation/CredentialStore.h"

#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UtilitySettingKeys.h"

namespace platform {

CredentialStore::CredentialStore(std::string path) : path_(std::move(path)) {}

CredentialStore CredentialStore::forFolders(const AppFolders& folders, const Settings& settings) {
    return CredentialStore(folders.inHome(
        settings.getString(utilitykeys::kCredentialsFile, utilitykeys::kCredentialsFileDefault)));
}

CredentialStore& CredentialStore::shared() {
    static CredentialStore* store =
        new CredentialStore(forFolders(AppFolders::shared(), Settings::instance()));
    return *store;
}

// The file: {"credentials": {account: secret, ...}}. The account names are
// not secret; the values are, and never reach a log line.
void CredentialStore::loadLocked() const {
    if (loaded_) return;
    loaded_ = true;
    secrets_.clear();
    if (!fileExists(path_)) return;
    struct stat st;
    if (::stat(path_.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
        RC_LOGW("CredentialStore: %s was readable by others; mode set to 0600", path_.c_str());
        ::chmod(path_.c_str(), 0600);
    }
    auto text = readFileText(path_);
    auto doc = text ? parseJsonText(*text) : nlohmann::json();
    if (!text || doc.is_discarded() || !doc.is_object() || !doc.contains("credentials") ||
        !doc["credentials"].is_object()) {
        RC_LOGW("CredentialStore: %s is damaged; no saved credentials", path_.c_str());
        return;
    }
    for (auto& [account, secret] : doc["credentials"].items()) {
        if (!secret.is_string()) continue;
        registerSecret(secret.get_ref<const std::string&>());
        secrets_[account] = secret.get<std::string>();
    }
}

bool CredentialStore::saveLocked() const {
    std::string dir = std::filesystem::path(path_).parent_path().string();
    if (!dir.empty()) {
        if (!ensureDirectory(dir, 0700)) return false;
        if (::chmod(dir.c_str(), 0700) != 0) {
            RC_LOGW("CredentialStore: cannot restrict folder %s", dir.c_str());
            return false;
        }
    }
    nlohmann::json creds = nlohmann::json::object();
    for (auto& [a, s] : secrets_) creds[a] = s;
    nlohmann::json doc = {{"credentials", creds}};
    return writeFileAtomically(path_, doc.dump(1), 0600);
}

bool CredentialStore::set(const std::string& account, const std::string& secret) {
    registerSecret(secret);
    MutexLock lock(mutex_);
    loadLocked();
    secrets_[account] = secret;
    return saveLocked();
}

std::optional<std::string> CredentialStore::get(const std::string& account) const {
    MutexLock lock(mutex_);
    loadLocked();
    auto it = secrets_.find(account);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
}

bool CredentialStore::remove(const std::string& account) {
    MutexLock lock(mutex_);
    loadLocked();
    if (secrets_.erase(account) == 0) return true;
    return saveLocked();
}

}  // namespace platform
