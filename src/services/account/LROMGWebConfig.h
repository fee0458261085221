// The signing values and host rules of the account bridge's web services.
// Immutable once built; any thread. fromSettings() registers every secret
// with the logger.
#pragma once

#include <string>
#include <vector>

namespace platform {
class Settings;
}

struct LROMGWebConfig {
    std::string passportKey;           // micro-blog, Facebook and Twitter passport requests
    std::string qqKey;                 // the QQ back end
    std::string qqAppId;               // "keyid" of the QQ back end
    std::string tolviSalt;             // the micro-blog password login
    std::string passwordKey;           // the password change (32 hexadecimal digits)
    std::string purchaseKey;           // the purchase records (35 characters)
    std::string photoSalt;             // the head-photo upload
    std::vector<std::string> qrHosts;  // hosts a QR-code login URL may name

    // The defaults of config/web.json and config/account.json.
    LROMGWebConfig();
    static LROMGWebConfig fromSettings(const platform::Settings& settings);
    void registerSecrets() const;
};
