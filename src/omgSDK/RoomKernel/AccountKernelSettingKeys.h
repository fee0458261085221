// Setting keys of the account kernel (config/default.json), with the
// defaults used when a key is missing.
#pragma once

namespace omg::keys {

// The account server and its first and second alternates; an entry missing
// or empty is the first one, else the default.
inline constexpr const char* kHosts = "/account/hosts";
inline constexpr const char* kHostDefault = "127.0.0.1";
inline constexpr const char* kPort = "/account/port";
inline constexpr int kPortDefault = 4001;

}  // namespace omg::keys
