// An error of the micro-blog client: its domain, code, description and the
// information that came with it (for a service error, "error" holds the
// whole answer). Plain value; any thread.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace services::microblog {

inline constexpr const char* kKarvoTolviErrorDomain = "KarvoTolviSDKErrorDomain";
// Domain of the failures of the HTTP exchange itself (code: the client's
// services::web::HttpErrorCode).
inline constexpr const char* kHttpErrorDomain = "HttpClientErrorDomain";

// Codes the client makes itself.
inline constexpr int64_t kErrorDataParse = 200;         // "Data parse error"
inline constexpr int64_t kErrorInvalidSsoParams = 202;  // "Invalid sso params"
inline constexpr int64_t kErrorInvalidAuthInfo = 203;   // "Invalid auth info"
inline constexpr int64_t kErrorTokenExpired = 21315;    // "Token expired"

struct KarvoTolviError {
    std::string domain = kKarvoTolviErrorDomain;
    int64_t code = 0;
    std::string localizedDescription;
    nlohmann::json userInfo = nlohmann::json::object();
};

}  // namespace services::microblog
