/*
 * Keeps secrets by account in memory, backed by a secret keeper where one is available and
 * otherwise by a JSON file of AES-256-GCM sealed entries. Each public operation takes the mutex
 * and loads the file on first use; changes to entries of the file then rewrite it whole from the
 * map. The key is read or made only when an entry has to be opened or sealed, and is then kept in
 * memory. An entry's inKeeper flag decides whether saving writes it to the file or leaves it out.
 */
#include "platform/foundation/CredentialStore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/JsonText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SecretKeeper.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UtilitySettingKeys.h"
#include "platform/foundation/Value.h"

namespace platform {

namespace {

// Written on each save; loading does not look at it but tells the entries apart by their shape.
constexpr int kFileVersion = 2;
constexpr size_t kKeyBytes = 32;
// 12 bytes is the default GCM nonce length in OpenSSL, so neither seal() nor unseal() sets a
// length. Changing it would need that extra call in both.
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

// The folder of a file; "." for a bare name.
std::string folderOf(const std::string& path) {
    std::string dir = std::filesystem::path(path).parent_path().string();
    return dir.empty() ? "." : dir;
}

// The chmod also covers a folder that was there before with a wider mode.
bool restrictFolder(const std::string& dir) {
    if (!ensureDirectory(dir, 0700)) return false;
    if (::chmod(dir.c_str(), 0700) != 0) {
        RC_LOGW("CredentialStore: cannot restrict folder %s", dir.c_str());
        return false;
    }
    return true;
}

void tightenMode(const std::string& path) {
    struct stat st;
    // The mask 077 picks the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0
    // and is not touched.
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
        RC_LOGW("CredentialStore: %s was readable by others; mode set to 0600", path.c_str());
        ::chmod(path.c_str(), 0600);
    }
}

// AES-256-GCM with the account name as associated data: nonce, cipher text
// and tag, in Base64. A sealed secret moved to another account does not open.
std::optional<std::string> seal(const std::string& key, const std::string& account,
                                const std::string& secret) {
    // GCM cipher text is as long as its input, so a 10-byte secret takes 12 + 10 + 16 = 38 bytes.
    Bytes out(kNonceBytes + secret.size() + kTagBytes);
    // Every sealing draws a new nonce, since GCM loses its protection when one key uses a nonce
    // twice. Saving the file again therefore changes the sealed text even of unchanged secrets.
    if (RAND_bytes(out.data(), int(kNonceBytes)) != 1) return std::nullopt;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, total = 0;
    bool ok =
        ctx &&
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()), out.data()) == 1 &&
        EVP_EncryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(account.data()),
                          int(account.size())) == 1 &&
        EVP_EncryptUpdate(ctx, out.data() + kNonceBytes, &n,
                          reinterpret_cast<const unsigned char*>(secret.data()),
                          int(secret.size())) == 1;
    // This is the length from the last update, the secret's cipher text; the account name went in
    // with a null output and produced none.
    total = n;
    ok = ok && EVP_EncryptFinal_ex(ctx, out.data() + kNonceBytes + total, &n) == 1;
    // The tag exists only after the final step, and it goes right behind the cipher text.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(kTagBytes),
                                   out.data() + kNonceBytes + secret.size()) == 1;
    // Also reached when the context could not be made: freeing null does nothing.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    return base64Encode(out);
}

// Reverses seal() and gives nullopt for bad Base64, a short text, another key, another account or
// changed bytes. The key must have 32 bytes, as the cipher reads that many without being told a
// length; keyLocked() hands out no other size.
std::optional<std::string> unseal(const std::string& key, const std::string& account,
                                  const std::string& sealed) {
    const auto bytes = base64Decode(sealed);
    // At least 28 bytes are needed, or the subtraction below would wrap around. Exactly 28 is a
    // sealed empty secret.
    if (!bytes || bytes->size() < kNonceBytes + kTagBytes) return std::nullopt;
    const size_t length = bytes->size() - kNonceBytes - kTagBytes;
    std::string plain(length, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    // A copy, because the control call takes a pointer to non-const and the decoded bytes are
    // const.
    Bytes tag(bytes->end() - long(kTagBytes), bytes->end());
    // The account name must go in before the cipher text, as in seal(), and the tag must be set
    // before the final step, which succeeds only if the tag matches.
    bool ok =
        ctx &&
        EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()),
                           bytes->data()) == 1 &&
        EVP_DecryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(account.data()),
                          int(account.size())) == 1 &&
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &n,
                          bytes->data() + kNonceBytes, int(length)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + n, &n) == 1;
    EVP_CIPHER_CTX_free(ctx);
    // Deciphered text whose tag did not match is dropped here and never reaches the caller.
    if (!ok) return std::nullopt;
    return plain;
}

// Puts the key file in place unless one is there already (another process
// may make one at the same moment: the first one wins and both use it).
bool placeKeyFile(const std::string& path, const std::string& text) {
    // The process id keeps two processes from writing the same temporary file.
    const std::string temporary = path + ".new." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Synced before the link, so that the final name does not appear ahead of the key's bytes.
    const bool written =
        ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link() fails when the name exists, where rename() would replace the other process's key.
    const bool placed = written && ::link(temporary.c_str(), path.c_str()) == 0;
    ::unlink(temporary.c_str());
    return placed;
}

}  // namespace

CredentialStore::CredentialStore(std::string path, std::string keyPath,
                                 std::shared_ptr<SecretKeeper> keeper)
    : path_(std::move(path)), keyPath_(std::move(keyPath)), keeper_(std::move(keeper)) {
    // For example "data/creds.json" gives "data/keys/creds.key", and a bare "creds.json" gives
    // "./keys/creds.key".
    if (keyPath_.empty())
        keyPath_ =
            folderOf(path_) + "/keys/" + std::filesystem::path(path_).stem().string() + ".key";
}

CredentialStore CredentialStore::forFolders(const AppFolders& folders, const Settings& settings) {
    // An absolute key path puts the key outside the home.
    const std::string key = settings.getString(utilitykeys::kCredentialsKeyFile,
                                               utilitykeys::kCredentialsKeyFileDefault);
    // The test for an empty key path comes first because front() needs at least one character.
    return CredentialStore(folders.inHome(settings.getString(utilitykeys::kCredentialsFile,
                                                             utilitykeys::kCredentialsFileDefault)),
                           !key.empty() && key.front() == '/' ? key : folders.inHome(key),
                           desktopSecretService());
}

CredentialStore& CredentialStore::shared() {
    // Never deleted, so code that runs during static destruction can still use it.
    static CredentialStore* store =
        new CredentialStore(forFolders(AppFolders::shared(), Settings::instance()));
    return *store;
}

bool CredentialStore::keeperReady() const {
    return keeper_ && keeper_->available();
}

// Returns the key in memory, else the one in the key file, else a new one if create is set.
// Loading passes false and saving passes true, so reading alone never makes or replaces a key.
std::optional<std::string> CredentialStore::keyLocked(bool create) const {
    if (key_) return key_;
    if (fileExists(keyPath_)) {
        tightenMode(keyPath_);
        const auto text = readFileText(keyPath_);
        const auto bytes = text ? base64Decode(*text) : std::nullopt;
        // A key of any other length counts as damaged, because the cipher would read past a short
        // one.
        if (bytes && bytes->size() == kKeyBytes) {
            key_ = std::string(bytes->begin(), bytes->end());
            return key_;
        }
        RC_LOGW("CredentialStore: the key file %s is damaged", keyPath_.c_str());
        // When creating, the damaged file has to go first: placeKeyFile() cannot link onto an
        // existing name.
        if (!create) return std::nullopt;
        ::unlink(keyPath_.c_str());
    }
    if (!create) return std::nullopt;
    Bytes fresh(kKeyBytes);
    if (RAND_bytes(fresh.data(), int(fresh.size())) != 1) return std::nullopt;
    // The folder is closed to others before the key is written into it.
    if (!restrictFolder(folderOf(keyPath_))) return std::nullopt;
    if (!placeKeyFile(keyPath_, base64Encode(fresh))) {
        // Another process made it first: take that one.
        const auto text = readFileText(keyPath_);
        // The file on disk wins over the fresh key, so that both processes seal with the same one.
        // If there is no usable file either, placing the key failed for another reason.
        const auto bytes = text ? base64Decode(*text) : std::nullopt;
        if (!bytes || bytes->size() != kKeyBytes) {
            RC_LOGW("CredentialStore: cannot make the key file %s", keyPath_.c_str());
            return std::nullopt;
        }
        key_ = std::string(bytes->begin(), bytes->end());
        return key_;
    }
    key_ = std::string(fresh.begin(), fresh.end());
    return key_;
}

// The file: {"version": 2, "credentials": {account: {"sealed": Base64}, ...}}.
// The account names are not secret; the secrets are, and never reach a log
// line. An entry whose value is a text is a clear-text one of an older
// version: it is moved on the first read.
void CredentialStore::loadLocked() const {
    if (loaded_) return;
    // Set before reading, so the file is read once per store; a missing or damaged one leaves the
    // map empty and is not tried again.
    loaded_ = true;
    secrets_.clear();
    if (!fileExists(path_)) return;
    tightenMode(path_);
    auto text = readFileText(path_);
    auto doc = text ? parseJsonText(*text) : nlohmann::json();
    if (!text || doc.is_discarded() || !doc.is_object() || !doc.contains("credentials") ||
        !doc["credentials"].is_object()) {
        RC_LOGW("CredentialStore: %s is damaged; no saved credentials", path_.c_str());
        return;
    }
    size_t clear = 0, unreadable = 0;
    for (auto& [account, value] : doc["credentials"].items()) {
        if (value.is_string()) {
            // Registered before anything else is done with it, so that later log lines are already
            // redacted.
            registerSecret(value.get_ref<const std::string&>());
            secrets_[account] = Entry{value.get<std::string>(), false};
            ++clear;
            continue;
        }
        if (!value.is_object() || !value.contains("sealed") || !value["sealed"].is_string()) {
            // Entries counted here stay out of the map, so the next save writes the file without
            // them.
            ++unreadable;
            continue;
        }
        // No key is made here: a new one could not open text sealed with another.
        const auto key = keyLocked(false);
        auto secret =
            key ? unseal(*key, account, value["sealed"].get<std::string>()) : std::nullopt;
        if (!secret) {
            ++unreadable;
            continue;
        }
        registerSecret(*secret);
        secrets_[account] = Entry{std::move(*secret), false};
    }
    if (unreadable > 0)
        RC_LOGW(
            "CredentialStore: %zu saved password(s) in %s cannot be deciphered (no key, or "
            "another one); they are forgotten",
            unreadable, path_.c_str());
    // Sealed entries alone need no rewrite, so an ordinary load leaves the file as it is.
    if (clear == 0) return;
    // Clear text on disk: moved at once.
    size_t moved = 0;
    if (keeperReady()) {
        // Covers sealed entries as well as clear ones. An entry the keeper does not take keeps
        // inKeeper false, and saveLocked() seals it.
        for (auto& [account, entry] : secrets_)
            if (!entry.inKeeper && keeper_->store(path_, account, entry.secret)) {
                entry.inKeeper = true;
                ++moved;
            }
    }
    // Saved only after the keeper has the secrets: if the program ends in between, they are still
    // in the file.
    if (saveLocked())
        RC_LOGI(
            "CredentialStore: %zu saved password(s) in clear text moved (%zu to the Secret "
            "Service, the rest enciphered)",
            clear, moved);
    else
        RC_LOGW("CredentialStore: cannot rewrite %s without its clear-text passwords",
                path_.c_str());
}

// Rebuilds the whole file from the map, so loadLocked() must have run before. A failure to get the
// key or to seal returns before the write, which leaves the old file in place.
bool CredentialStore::saveLocked() const {
    if (!restrictFolder(folderOf(path_))) return false;
    nlohmann::json creds = nlohmann::json::object();
    for (auto& [account, entry] : secrets_) {
        if (entry.inKeeper) continue;
        // Asked for inside the loop, so no key file is made when the keeper holds every entry.
        const auto key = keyLocked(true);
        if (!key) return false;
        const auto sealed = seal(*key, account, entry.secret);
        if (!sealed) return false;
        creds[account] = {{"sealed", *sealed}};
    }
    nlohmann::json doc = {{"version", kFileVersion}, {"credentials", creds}};
    return writeFileAtomically(path_, doc.dump(1), 0600);
}

bool CredentialStore::set(const std::string& account, const std::string& secret) {
    registerSecret(secret);
    MutexLock lock(mutex_);
    loadLocked();
    auto it = secrets_.find(account);
    // Remembers whether the file holds an older secret of this account, which must go once the
    // keeper has the new one.
    const bool wasInFile = it != secrets_.end() && !it->second.inKeeper;
    if (keeperReady() && keeper_->store(path_, account, secret)) {
        secrets_[account] = Entry{secret, true};
        // The entry is now marked as the keeper's, so saving drops it from the file. Without an
        // older copy there, the file needs no write.
        return wasInFile ? saveLocked() : true;
    }
    // Reached without a ready keeper, or when it refused the secret: the file takes it instead.
    secrets_[account] = Entry{secret, false};
    return saveLocked();
}

std::optional<std::string> CredentialStore::get(const std::string& account) const {
    MutexLock lock(mutex_);
    loadLocked();
    auto it = secrets_.find(account);
    // The map answers first, so the keeper is asked only for accounts not seen yet. A found secret
    // is then remembered, but an absence is not, and the next call asks again.
    if (it != secrets_.end()) return it->second.secret;
    if (!keeperReady()) return std::nullopt;
    auto secret = keeper_->lookup(path_, account);
    if (!secret) return std::nullopt;
    registerSecret(*secret);
    secrets_[account] = Entry{*secret, true};
    return secret;
}

bool CredentialStore::remove(const std::string& account) {
    MutexLock lock(mutex_);
    loadLocked();
    // Cleared even when the map lacks the account: the map knows a keeper's entry only after a
    // get() or set() in this process.
    const bool keeperClear = !keeperReady() || keeper_->clear(path_, account);
    auto it = secrets_.find(account);
    if (it == secrets_.end()) return keeperClear;
    // Read before erase(), which invalidates the iterator.
    const bool inFile = !it->second.inKeeper;
    secrets_.erase(it);
    return keeperClear && (!inFile || saveLocked());
}

}  // namespace platform
