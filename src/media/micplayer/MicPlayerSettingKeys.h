// Setting keys of the mic-stream player (config/micplayer.json), with the
// defaults used when a key is missing.
#pragma once

namespace micplayer::keys {

// Where the hall's stream list is fetched: scheme, host and port.
inline constexpr const char* kStreamListHost = "/micplayer/streamListHost";
inline constexpr const char* kStreamListHostDefault = "http://127.0.0.1:7180";

}  // namespace micplayer::keys
