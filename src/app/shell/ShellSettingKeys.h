// Setting keys of the application shell (config/app.json) and their
// defaults.
#pragma once

namespace shell::keys {

// The exact signal list of the original entry point (true), or SIGPIPE only
// with SIGINT, SIGTERM and SIGHUP ending the application in order (false).
inline constexpr const char* kIgnoreProcessSignals = "/app/ignoreProcessSignals";
inline constexpr bool kIgnoreProcessSignalsDefault = false;
// The WeChat application id ("wx" and 16 hexadecimal digits) and the
// product's download page, registered with the sharing component.
inline constexpr const char* kWeChatAppId = "/app/weChatAppId";
inline constexpr const char* kWeChatAppIdDefault = "wx0123456789abcdef";
inline constexpr const char* kDownloadPage = "/app/downloadPage";
inline constexpr const char* kDownloadPageDefault = "http://127.0.0.1:8080/download";
// The analytics vendor's install-tracking host ("scheme://host[:port]").
inline constexpr const char* kTrackingHost = "/app/trackingHost";
inline constexpr const char* kTrackingHostDefault = "http://127.0.0.1:8080";

// The service's home page, opened from the hall's info sheet.
inline constexpr const char* kHomePage = "/app/homePage";
inline constexpr const char* kHomePageDefault = "http://127.0.0.1:8080/";

}  // namespace shell::keys
