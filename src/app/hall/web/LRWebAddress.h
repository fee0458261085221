// Reading the addresses an in-app web page loads or follows: whether one
// belongs to one of the service's own sites (the pages that get the script
// bridge and the language parameter), whether it is a result page of the
// pay server, and the app's own schemes ("enterChatRoom://" with a room id
// and name, "enter://RechargeCenter", both matched exactly as written, case
// included: "ENTERCHATROOM://" is no room link). Addresses are parsed and compared by
// scheme, host and port exactly and by path prefix, never by "contains", so
// a look-alike host ("site.example.evil") or a query that merely carries
// the text does not pass.
//
// Any thread (pure functions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct LRWebAddressParts {
    std::string scheme;  // lower case
    std::string host;    // lower case
    int port = -1;       // the scheme's default when none is written
    std::string path;    // "/" when none is written
    std::string query;   // without "?"
    bool hasUserInfo = false;
};

// Nullopt when the text is not "scheme://authority[/path][?query][#fragment]".
std::optional<LRWebAddressParts> ParseWebAddress(std::string_view url);

// Whether url lies under the site base ("http://host[:port][/path]"): the same
// scheme, host and port, and a path at or below the base's path.
bool IsUnderSite(std::string_view url, std::string_view siteBase);

// The value of one query parameter (decoded); nullopt when absent.
std::optional<std::string> QueryValue(const std::string& query, std::string_view key);

// The address with the page language added as the parameter "LANG".
std::string WithLanguageParameter(const std::string& url, const std::string& code);

enum class LRPayResult { None, Success, Failure };
// A result page of the pay server (its base followed by "/phonepay.php" and
// "result" succ, fail or error).
LRPayResult PayResultOf(std::string_view url, std::string_view payServerBase);

// "enterChatRoom://ID,NAME": the room id (its leading digits) and the name
// (percent escapes resolved). Nullopt when the scheme differs; a room id of
// nullopt when fewer than two fields follow the scheme.
struct LRRoomLink {
    std::optional<int64_t> roomId;
    std::string roomName;
};
std::optional<LRRoomLink> RoomLinkOf(std::string_view url);
// "enter://RechargeCenter".
bool IsRechargeLink(std::string_view url);
