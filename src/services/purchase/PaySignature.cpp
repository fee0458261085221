/*
 * Joins the fields of each pay request into one text with the key last, and hashes such a text
 * with MD5. A caller picks the builder for its interface and passes the result to paySign.
 */
#include "services/purchase/PaySignature.h"

#include "crypto/MD5.h"

namespace services::purchase {

std::string payReadySignText(int64_t userId, const std::string& mac, const std::string& clientId,
                             const std::string& productId, const std::string& payKey) {
    // Order alone fixes the text: user 12, "ab", "3", "p" and key "k" give "12ab3pk".
    return std::to_string(userId) + mac + clientId + productId + payKey;
}

std::string payStateSignText(int64_t userId, const std::string& mac, const std::string& clientId,
                             const std::string& payKey) {
    return std::to_string(userId) + mac + clientId + payKey;
}

std::string iosPaySignText(int64_t userId, const std::string& clientId, const std::string& payType,
                           const std::string& payKey) {
    return std::to_string(userId) + clientId + payType + payKey;
}

std::string paySign(const std::string& signText) {
    return crypto::md5Hex(signText.data(), signText.size());
}

}  // namespace services::purchase
