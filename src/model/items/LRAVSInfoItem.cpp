#include "model/items/LRAVSInfoItem.h"

#include <arpa/inet.h>

void LRAVSInfoItem::initWithName(model::OptionalText name, uint32_t ip, uint16_t port) {
    avsName.set(std::move(name));
    avsIp.set(ip);
    voicePort.set(port);
    roundTripTime.set(0);
}

void LRAVSInfoItem::initWithNameIpString(model::OptionalText name, const std::string& ip,
                                         uint16_t port) {
    initWithName(std::move(name), avsAton_Inet(ip), port);
}

uint32_t LRAVSInfoItem::avsAton_Inet(const std::string& text) {
    in_addr a{};
    // inet_pton takes only the four-part dotted decimal form.
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return 0xFFFFFFFFu;
    return ntohl(a.s_addr);
}

std::string LRAVSInfoItem::avsInet_aton() const {
    in_addr a{};
    a.s_addr = htonl(avsIp.get());
    // INET_ADDRSTRLEN has room for the longest dotted address and its final zero.
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}
