// Setting keys of the side pages (config/sidepages.json) and their defaults.
#pragma once

namespace sidepages::keys {

// The status a Twitter post with a picture is sent in reply to.
inline constexpr const char* kTwitterReplyStatusId = "/sidePages/twitterReplyStatusId";
inline constexpr const char* kTwitterReplyStatusIdDefault = "412312";

}  // namespace sidepages::keys
