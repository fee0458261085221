// Setting keys of the room bridge and their defaults (config/default.json).
#pragma once

namespace services::room::keys {

// The push server's host name; the port is the service's fixed 5000.
inline constexpr const char* kPushHost = "/push/host";
inline constexpr const char* kPushHostDefault = "127.0.0.1";

}  // namespace services::room::keys
