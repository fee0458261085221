// Setting keys of the purchase area (config/purchase.json) and their
// defaults. The pay server's base is the web area's "payServer" role and the
// pay signing key is the web area's "/web/keys/pay" (WebSettingKeys.h).
#pragma once

#include <cstdint>

namespace services::purchase::keys {

// Time-out of a pay-server request, in milliseconds of the main loop's clock.
inline constexpr const char* kPayTimeoutMs = "/purchase/payTimeoutMs";
inline constexpr int64_t kPayTimeoutMsDefault = 10000;

// The name that fills the packages' identifier formats ("com.%@.InAppPurchase.oneExt").
inline constexpr const char* kProductName = "/purchase/productName";
inline constexpr const char* kProductNameDefault = "LumoraIpad";

}  // namespace services::purchase::keys
