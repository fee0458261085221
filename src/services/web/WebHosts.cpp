/*
 * Maps a role to the base URL of its service and builds or recognises request URLs from that base.
 * Construction fills the slots with defaults, then replaces those for which the settings hold a
 * usable value. Configured bases lose their trailing slashes on the way in, so url() and matches()
 * can join base and path by plain concatenation.
 */
#include "services/web/WebHosts.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "services/web/WebSettingKeys.h"

namespace services::web {

namespace {
// Indexed by the enum value, so the order must follow WebRole: Address is 4 and finds "address". A
// name too few would still compile and leave an empty one at the end.
constexpr std::array<std::string_view, size_t(WebRole::Count)> kNames = {
    "list",    "content",  "mobile",   "mobileHallInfo", "address",     "update",
    "isp",     "wordFile", "recharge", "statistics",     "passport",    "qq",
    "client",  "login",    "pay",      "payServer",      "gift",        "game",
    "picture", "site",     "space",    "rose",           "openPlatform"};

std::string defaultBase(WebRole role) {
    switch (role) {
        case WebRole::MobileHallInfo:
            return keys::kMobileHallInfoDefault;
        case WebRole::Address:
            return keys::kAddressDefault;
        default:
            return keys::kDefaultBase;
    }
}
}  // namespace

std::string_view roleName(WebRole role) {
    return role < WebRole::Count ? kNames[size_t(role)] : std::string_view("?");
}

// Strips repeated slashes too: "host//" becomes "host", and a lone "/" becomes empty.
std::string normaliseBase(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

WebHosts::WebHosts() {
    for (size_t i = 0; i < bases_.size(); ++i) bases_[i] = defaultBase(WebRole(i));
}

WebHosts::WebHosts(const platform::Settings& settings) : WebHosts() {
    for (size_t i = 0; i < bases_.size(); ++i) {
        const std::string key = std::string(keys::kHostsPrefix) + std::string(kNames[i]);
        std::string value = normaliseBase(settings.getString(key, bases_[i]));
        // rfind from position 0 is a prefix test; an empty value fails it and keeps the default.
        if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
            RC_LOGE("WebHosts: %s is not an http(s) base: \"%s\"; keeping %s", key.c_str(),
                    value.c_str(), bases_[i].c_str());
            continue;
        }
        bases_[i] = std::move(value);
    }
}

void WebHosts::setBase(WebRole role, std::string base) {
    if (role < WebRole::Count) bases_[size_t(role)] = normaliseBase(std::move(base));
}

WebHosts WebHosts::allOn(const std::string& base) {
    WebHosts hosts;
    for (size_t i = 0; i < hosts.bases_.size(); ++i) hosts.setBase(WebRole(i), base);
    return hosts;
}

std::string WebHosts::url(WebRole role, std::string_view path) const {
    return base(role) + std::string(path);
}

bool WebHosts::matches(std::string_view url, WebRole role, std::string_view pathAndQuery) const {
    // The size test comes first because substr throws when its start lies past the end.
    const std::string& b = base(role);
    return url.size() >= b.size() + pathAndQuery.size() && url.substr(0, b.size()) == b &&
           url.substr(b.size(), pathAndQuery.size()) == pathAndQuery;
}

}  // namespace services::web
