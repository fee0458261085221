// The hall's stream list: a short SDP text whose media attributes carry the
// RTMP URL of each mic ("rtmp://host/app/name_<mic>").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace micplayer {

struct MediaDescription {
    std::string media, port, protocol, format;                    // the "m=" line
    std::vector<std::pair<std::string, std::string>> attributes;  // "a=name:value"
};

// The most bytes of a stream list that are read; the rest is dropped.
constexpr size_t kStreamListCap = 1024;

// Parses the text; nothing when it does not start with "v=0".
std::optional<std::vector<MediaDescription>> ParseStreamList(std::string_view text);

// The first attribute value, in any description, that starts with "rtmp:" and
// whose text after its last "_" reads as the number mic; empty when none.
std::string MicUrl(const std::vector<MediaDescription>& list, int mic);

}  // namespace micplayer
