// Settings of the account bridge's web services (config/account.json). The
// signing keys shared with the passport, login and pay hosts are the web
// area's (WebSettingKeys.h).
#pragma once

namespace services::account::keys {

inline constexpr const char* kPhotoSalt = "/account/photoSalt";
inline constexpr const char* kPhotoSaltDefault = "ph-salt-local";
inline constexpr const char* kQQAppId = "/account/qqAppId";
inline constexpr const char* kQQAppIdDefault = "100000019";
// Exact host names a QR-code login URL may name.
inline constexpr const char* kQRHosts = "/account/qrHosts";
inline constexpr const char* kQRHostsDefault[] = {"127.0.0.1", "localhost"};

}  // namespace services::account::keys
