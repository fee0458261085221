// Setting keys of the micro-blog client (config/microblog.json) and their
// defaults. The open platform's base is the web area's role
// "/web/hosts/openPlatform" (services/web/WebHosts.h).
#pragma once

namespace services::microblog::keys {

inline constexpr const char* kAppKey = "/microblog/appKey";
inline constexpr const char* kAppKeyDefault = "3172850046";
// A secret: registered with the logger before use.
inline constexpr const char* kAppSecret = "/microblog/appSecret";
inline constexpr const char* kAppSecretDefault = "5b7e2c91d04a6f38e1c9a0b4d7f26e53";
inline constexpr const char* kAppRedirectURI = "/microblog/appRedirectURI";
inline constexpr const char* kAppRedirectURIDefault = "http://127.0.0.1:8080/microblog/callback";

}  // namespace services::microblog::keys
