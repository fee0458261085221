/*
 * Makes a random identifier on first request, keeps it in a file and derives a hash from it. A
 * request looks at the cached id_, then at the file, and only then draws random bytes, so a
 * well-formed stored text wins over a new one. id_ is the state that calls share, under mutex_; no
 * method changes the two constructor strings.
 */
#include "platform/foundation/DeviceInfo.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UtilitySettingKeys.h"

namespace platform {
namespace {

// Accepts exactly the form macaddress() writes: colons at indexes 2, 5, 8, 11 and 14, upper-case
// digits elsewhere. "0A:1B:2C:3D:4E:5F" passes; the same text in lower case does not.
bool isIdText(const std::string& s) {
    if (s.size() != 17) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (i % 3 == 2) {
            if (c != ':') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c)) ||
                   std::islower(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

bool randomBytes(unsigned char* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // resumes at got until n bytes are there.
        ssize_t r = ::getrandom(out + got, n - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<size_t>(r);
    }
    return true;
}

}  // namespace

DeviceInfo::DeviceInfo(std::string idFile, std::string bundleIdentifier)
    : idFile_(std::move(idFile)), bundleIdentifier_(std::move(bundleIdentifier)) {}

DeviceInfo DeviceInfo::forFolders(const AppFolders& folders, const Settings& settings) {
    return DeviceInfo(
        folders.inHome(settings.getString(utilitykeys::kInstallationIdFile,
                                          utilitykeys::kInstallationIdFileDefault)),
        settings.getString(utilitykeys::kBundleIdentifier, utilitykeys::kBundleIdentifierDefault));
}

DeviceInfo& DeviceInfo::shared() {
    // Never deleted, so code that runs during process exit can still use it.
    static DeviceInfo* info =
        new DeviceInfo(forFolders(AppFolders::shared(), Settings::instance()));
    return *info;
}

std::string DeviceInfo::macaddress() {
    // Held across the file work too; otherwise two threads making the first call together could
    // draw and store different identifiers.
    MutexLock lock(mutex_);
    if (id_) return *id_;
    if (auto text = readFileText(idFile_)) {
        std::string s = *text;
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        if (isIdText(s)) {
            id_ = s;
            return *id_;
        }
        RC_LOGW("DeviceInfo: %s does not hold an identifier; making a new one", idFile_.c_str());
    }
    unsigned char b[6] = {};
    // id_ stays unset on failure, so the next call tries again.
    if (!randomBytes(b, sizeof b)) {
        RC_LOGE("DeviceInfo: the system's random source failed; no identifier");
        return std::string();
    }
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4],
                  b[5]);
    id_ = text;
    std::string dir = std::filesystem::path(idFile_).parent_path().string();
    // A bare file name has no parent folder to create, hence the test for an empty dir.
    if ((!dir.empty() && !ensureDirectory(dir)) || !writeFileAtomically(idFile_, *id_ + "\n", 0600))
        RC_LOGW("DeviceInfo: cannot store the identifier in %s; it holds for this run only",
                idFile_.c_str());
    return *id_;
}

std::string DeviceInfo::uniqueDeviceIdentifier() {
    std::string input = macaddress() + bundleIdentifier_;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(input.data(), input.size(), digest, &len, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        // High half first: byte 0xAF becomes "af".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace platform
