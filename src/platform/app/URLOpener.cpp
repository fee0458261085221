#include "platform/app/URLOpener.h"

namespace platform {

bool ScriptedURLOpener::openURL(const std::string& url) {
    asked_.push_back(url);
    for (const auto& prefix : prefixes_) {
        if (url.rfind(prefix, 0) == 0) {
            opened_.push_back(url);
            return true;
        }
    }
    return false;
}

}  // namespace platform
