// Setting keys of the room kernel (config/roommessages.json), with the
// defaults used when a key is missing.
#pragma once

namespace roomkernel::keys {

// The address a chat verification message starts with.
inline constexpr const char* kChatVerifyPrefix = "/room/chatVerifyPrefix";
inline constexpr const char* kChatVerifyPrefixDefault = "http://127.0.0.1/identify/";

}  // namespace roomkernel::keys
