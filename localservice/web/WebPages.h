// The service's web pages on the web stand-in, as real pages for the app's
// web views: the activity pages (/event/N.html), the break-egg game's rules,
// the terms of service (/tk.php, which also sets a session cookie), the
// room's backpack page (/mobile.php), the pay server's result page
// (/phonepay.php) and the activities' banners (ActivityBanners.h). They carry Chinese text, forms
// that submit back to the stand-in, links with the app's own schemes, and scripts that call the app
// through window.external and show what it says.
//
// Any thread (the stand-in answers on its own threads).
#pragma once

#include <string>

#include "localservice/web/WebStandin.h"

namespace ls::web {

struct WebPagesConfig {
    // Where the "enterChatRoom://" link of the activity pages leads.
    std::string demoRoomId = "10001";
    std::string demoRoomName = "演示房间";
};

class WebPages {
  public:
    static inline constexpr const char* kRulesPath = "/1/2013/0529/665.html";
    static inline constexpr const char* kTermsPath = "/tk.php";
    static inline constexpr const char* kBackpackPath = "/mobile.php";
    static inline constexpr const char* kJoinPath = "/event/join.php";
    // The pay server's result page ("?result=succ", "fail" or "error").
    static inline constexpr const char* kPayResultPath = "/phonepay.php";
    static inline constexpr const char* kSessionCookie = "PHPSESSID";
    static inline constexpr int kActivityPages[] = {1, 2, 3, 7, 10};

    // Installs the pages' responders (scripts still take precedence).
    static void install(WebStandin& standin, const WebPagesConfig& config = {});

    static std::string activityPage(int id, const WebPagesConfig& config);
    static std::string rulesPage();
    static std::string termsPage();
    static std::string backpackPage();
    static std::string joinedPage(const std::string& nick);
    // Text made safe for an HTML page.
    static std::string escapeHTML(const std::string& text);
};

}  // namespace ls::web
