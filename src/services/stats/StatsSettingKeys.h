// Setting keys of the statistics reporter (config/stats.json) and their
// defaults. The signing key and the client's identifier at the statistics
// host are the web area's (services/web/WebSettingKeys.h).
#pragma once

#include <cstdint>

namespace services::stats::keys {

// Time-out of the blocking online-time report made while the application
// ends, and how many times it is sent again after an error.
inline constexpr const char* kSyncTimeoutMs = "/stats/syncTimeoutMs";
inline constexpr int64_t kSyncTimeoutMsDefault = 3000;
inline constexpr const char* kSyncRetries = "/stats/syncRetries";
inline constexpr int64_t kSyncRetriesDefault = 1;

}  // namespace services::stats::keys
