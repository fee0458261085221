/*
 * Builds badge file names from a user's seller flag, levels and power, and gives none when no
 * badge applies.
 */
#include "app/room/messages/LRMessageBadgeNames.h"

std::optional<std::string> LRMessageBadgeNames::userSellerFullImageName(bool seller) {
    if (!seller) return std::nullopt;
    return std::string("Icon_user_seller.png");
}

std::optional<std::string> LRMessageBadgeNames::userLevelFullImageName(int peerLevel,
                                                                       int vipLevel) {
    // A peer level outranks the VIP level: peer 2 with VIP 130 gives "Icon_peer2.png".
    if (peerLevel >= 1) return "Icon_peer" + std::to_string(peerLevel) + ".png";
    if (vipLevel >= 1 && vipLevel <= kLastVipLevel)
        return "Icon_vip" + std::to_string(vipLevel) + ".png";
    // The stars count from 1 again: level 130 gives 130 - 127, "Purple_show_star3.png".
    if (vipLevel > kLastVipLevel && vipLevel <= kLastStarLevel)
        return "Purple_show_star" + std::to_string(vipLevel - kLastVipLevel) + ".png";
    // Reached by VIP levels below 1 or above 136.
    return std::nullopt;
}

std::optional<std::string> LRMessageBadgeNames::userPowerFullImageName(int power) {
    if (power < 1) return std::nullopt;
    return "Icon_user_power" + std::to_string(power) + ".png";
}
