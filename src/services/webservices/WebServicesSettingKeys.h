// Setting keys of the other web services (config/webservices.json) and their
// defaults. The game's signing key is the web area's
// (services/web/WebSettingKeys.h); the RSA public key file is the device
// area's (/device/passwordKeyFile, shared with the password form).
#pragma once

#include <cstdint>

namespace services::webservices::keys {

// Time-out of the site picture's download, in milliseconds.
inline constexpr const char* kSitePictureTimeoutMs = "/webservices/sitePictureTimeoutMs";
inline constexpr int64_t kSitePictureTimeoutMsDefault = 3000;

}  // namespace services::webservices::keys
