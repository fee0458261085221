// driver util render-message --png: the room's chat lines drawn by the
// rich-text label as the public chat would show them (badges and touchable
// names of sender and receiver, the joining words in white, the content with
// its chat faces), one row under the other, written to a PNG; taps at given
// points print the tag of the name under them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace driver {

struct MessageParty {
    int64_t id = 0;
    uint32_t nameAt = 0;  // UTF-16 index of the name; its three badges stand before it
    uint32_t nameLength = 0;
    // Seller, level and power picture names (file names with ".png"), or none.
    std::array<std::optional<std::string>, 3> badges;
};

struct MessagePicture {
    std::string file;  // a bundle picture ("flower2.png")
    uint32_t at = 0;
    gfx::Size size;
};

struct MessageRow {
    std::string text;
    std::optional<std::string> control;  // picture positions count from the text's start
    std::vector<MessageParty> parties;
    std::vector<uint32_t> joints;  // white three-character runs, one after each party's name
    std::vector<MessagePicture> pictures;  // the line's own (flower)
};

// The level badge of a user ("Icon_peer%d", "Icon_vip%d", "Purple_show_star%d").
std::optional<std::string> levelBadge(int peerLevel, int vipLevel);

// Draws the rows, taps each point (window coordinates) and prints what each
// tap selected. 0 on success.
int writeMessageRows(const std::vector<MessageRow>& rows, const std::string& path,
                     const std::vector<gfx::Point>& taps);

}  // namespace driver
