// The badge pictures of a user in a room line: seller, level and power, as
// bundle file names with ".png" behind (the rich-text label's form), or none
// when the user has no such badge.
//
// The screen router names the same pictures for every screen; the rows ask
// here, so they follow one set of rules once the router answers for them.
//
// No state: any thread.
#pragma once

#include <optional>
#include <string>

class LRMessageBadgeNames {
  public:
    // VIP levels 1 to 127 have a VIP badge; 128 to 136 are the purple stars.
    static constexpr int kLastVipLevel = 127;
    static constexpr int kLastStarLevel = 136;

    // "Icon_user_seller.png" for a seller.
    static std::optional<std::string> userSellerFullImageName(bool seller);
    // "Icon_peer%d.png" from peer level 1; else "Icon_vip%d.png" for VIP
    // levels 1 to 127; else "Purple_show_star%d.png" (1 to 9) for 128 to 136.
    static std::optional<std::string> userLevelFullImageName(int peerLevel, int vipLevel);
    // "Icon_user_power%d.png" from power 1.
    static std::optional<std::string> userPowerFullImageName(int power);
};
