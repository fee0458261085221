// One media server of a room: name, IPv4 address, UDP port and the last
// measured round-trip time. The current room finds a server by its dotted
// address text and port.
//
// Threads: made by the room manager (room network thread) and the media
// manager; fields are Properties.
#pragma once

#include <cstdint>
#include <string>

#include "model/items/ItemConventions.h"

class LRAVSInfoItem {
  public:
    LRAVSInfoItem() = default;
    LRAVSInfoItem(model::OptionalText name, uint32_t ip, uint16_t port) {
        initWithName(std::move(name), ip, port);
    }

    model::Property<model::OptionalText> avsName;
    // The address as a number whose most significant byte is the first octet.
    model::Property<uint32_t> avsIp{0};
    model::Property<uint16_t> voicePort{0};
    model::Property<int> roundTripTime{0};

    void initWithName(model::OptionalText name, uint32_t ip, uint16_t port);
    void initWithNameIpString(model::OptionalText name, const std::string& ip, uint16_t port);

    // The text's address in the number form; all bits set for a text that is
    // no dotted IPv4 address.
    static uint32_t avsAton_Inet(const std::string& text);
    // The dotted text of avsIp.
    std::string avsInet_aton() const;
};
