// Setting keys of the utility area (config/utility.json), with their
// defaults. The application home holds Documents, tmp and Library; the
// stores below keep their files inside it.
#pragma once

namespace platform::utilitykeys {

// The application home; "~" at the start stands for $HOME. Tools take
// --home DIR, tests a temporary folder.
inline constexpr const char* kHome = "/utility/home";
inline constexpr const char* kHomeDefault = "~/.roomclient";
// The resource folder (settings list, chat faces, province lists, word
// file); empty means the project's resources/ folder.
inline constexpr const char* kResources = "/utility/resources";
// Files below the home.
inline constexpr const char* kDefaultsFile = "/utility/defaultsFile";
inline constexpr const char* kDefaultsFileDefault = "Library/Preferences/userDefaults.json";
inline constexpr const char* kCredentialsFile = "/utility/credentialsFile";
inline constexpr const char* kCredentialsFileDefault = "Library/Credentials/credentials.json";
// The key of the credentials file, in a folder of its own (an absolute path
// puts it outside the home).
inline constexpr const char* kCredentialsKeyFile = "/utility/credentialsKeyFile";
inline constexpr const char* kCredentialsKeyFileDefault = "Library/Keys/credentials.key";
inline constexpr const char* kInstallationIdFile = "/utility/installationIdFile";
inline constexpr const char* kInstallationIdFileDefault = "Library/installationId";
// Optional strings table file (JSON object key -> text); empty: none.
inline constexpr const char* kStringsTable = "/utility/stringsTable";
// The application's bundle identifier (enters uniqueDeviceIdentifier).
inline constexpr const char* kBundleIdentifier = "/utility/bundleIdentifier";
inline constexpr const char* kBundleIdentifierDefault = "com.example.roomclient";
// The preferred languages ("AppleLanguages"); empty: taken from LANGUAGE,
// LC_ALL, LC_MESSAGES or LANG.
inline constexpr const char* kPreferredLanguages = "/utility/preferredLanguages";

// Links and keys the utility hands out (configuration of the build).
inline constexpr const char* kProductId = "/utility/productId";
inline constexpr int kProductIdDefault = 19;
inline constexpr const char* kAppStoreHost = "/utility/appStoreHost";
inline constexpr const char* kAppStoreHostDefault = "itunes.apple.com";
inline constexpr const char* kAppStoreId = "/utility/appStoreId";
inline constexpr const char* kAppStoreIdDefault = "000000000";
inline constexpr const char* kRechargeHost = "/utility/rechargeHost";
inline constexpr const char* kRechargeHostDefault = "127.0.0.1:7080";
// Secrets: registered for redaction when read.
inline constexpr const char* kAnalyticsKey = "/utility/analyticsKey";
inline constexpr const char* kSharingKey = "/utility/sharingKey";

}  // namespace platform::utilitykeys
