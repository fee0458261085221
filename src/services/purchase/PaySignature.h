// The "sign" values of the pay server's three interfaces: the MD5 digest, as
// 32 lower-case hexadecimal digits, of the UTF-8 text of the fields joined
// without separators and followed by the pay signing key. The texts
// themselves are exposed for tests; they hold the key, so never log them.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace services::purchase {

// "/getPayReady.php": user id, device identifier, client id, product, key.
std::string payReadySignText(int64_t userId, const std::string& mac, const std::string& clientId,
                             const std::string& productId, const std::string& payKey);
// "/getPayState.php": user id, device identifier, client id, key.
std::string payStateSignText(int64_t userId, const std::string& mac, const std::string& clientId,
                             const std::string& payKey);
// "/iospayNew.php": user id, client id, pay type, key.
std::string iosPaySignText(int64_t userId, const std::string& clientId, const std::string& payType,
                           const std::string& payKey);

std::string paySign(const std::string& signText);

}  // namespace services::purchase
