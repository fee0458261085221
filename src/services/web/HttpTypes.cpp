#include "services/web/HttpTypes.h"

#include <algorithm>
#include <cctype>

namespace services::web {

const char* errorName(HttpErrorCode code) {
    switch (code) {
        case HttpErrorCode::None:
            return "none";
        case HttpErrorCode::BadUrl:
            return "bad url";
        case HttpErrorCode::Connect:
            return "connection failed";
        case HttpErrorCode::TimedOut:
            return "timed out";
        case HttpErrorCode::Aborted:
            return "answer aborted";
        case HttpErrorCode::Cancelled:
            return "cancelled";
        case HttpErrorCode::TooLarge:
            return "answer too large";
        case HttpErrorCode::Other:
            return "failed";
    }
    return "failed";
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (k.size() == name.size() &&
            std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return v;
    }
    return std::nullopt;
}

}  // namespace services::web
