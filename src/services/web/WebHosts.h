// The bases of the service's HTTP interfaces, one per role, read from the
// settings. A base is "scheme://host[:port]" without a trailing slash; request
// URLs are a base followed by a fixed path, and the receivers of answers
// recognise a service by the same base and path, so moving a role (tests on
// port 0) moves both. Immutable once built; any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {
class Settings;
}

namespace services::web {

enum class WebRole {
    List,            // room lists
    Content,         // recommended halls, activities, recommended apps
    Mobile,          // popular anchors
    MobileHallInfo,  // hall information (fixed port 18010)
    Address,         // media-server addresses (fixed port 19807)
    Update,
    Isp,
    WordFile,
    Recharge,
    Statistics,
    Passport,
    QQ,  // the QQ login back end
    Client,
    Login,  // password change
    Pay,    // phone-card pay and records
    PayServer,
    Gift,
    Game,
    Picture,
    Site,
    Space,
    Rose,
    OpenPlatform,  // the micro-blog service
    Count
};

// The role's name in the settings ("/web/hosts/<name>").
std::string_view roleName(WebRole role);

class WebHosts {
  public:
    // The defaults of config/web.json.
    WebHosts();
    explicit WebHosts(const platform::Settings& settings);

    const std::string& base(WebRole role) const { return bases_[size_t(role)]; }
    void setBase(WebRole role, std::string base);
    // Every role on one base (tests against one stand-in).
    static WebHosts allOn(const std::string& base);

    // base + path.
    std::string url(WebRole role, std::string_view path) const;
    // Whether the URL starts with the role's base followed by the text
    // (a path, perhaps with part of the query): how receivers dispatch.
    bool matches(std::string_view url, WebRole role, std::string_view pathAndQuery) const;

  private:
    std::array<std::string, size_t(WebRole::Count)> bases_;
};

// Drops a trailing "/" so that base + "/path" never doubles it.
std::string normaliseBase(std::string base);

}  // namespace services::web
