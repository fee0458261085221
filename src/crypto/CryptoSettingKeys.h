// Setting keys of the ciphers (config/default.json).
#pragma once

namespace crypto::keys {

// The shared Blowfish key of the service's packets. A secret: its value is
// kept in config only (no copy in the code), and whoever reads it registers
// it for redaction.
inline constexpr const char* kSharedKey = "/crypto/sharedKey";

}  // namespace crypto::keys
