/*
 * Answers queries about the machine from the injected settings, asking the system where a setting
 * is empty. The version queries form a chain: the yes/no answer compares a number that is parsed
 * from the text. The hardware address takes two steps: one walk of getifaddrs gathers facts per
 * interface and picks a name, a second finds that name's link-layer record. System answers are not
 * cached, so two calls can differ when interfaces change in between. The IPv4 address comes from
 * the shared interface table instead.
 */
#include "model/device/DeviceInfo.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "model/device/DeviceSettingKeys.h"
#include "model/device/InterfaceTable.h"
#include "platform/foundation/Log.h"

namespace model {
namespace {

// Takes the first line that begins with VERSION_ID=, so VERSION_ID="22.04" gives 22.04. A file
// that cannot be opened yields no lines and ends in the empty text.
std::string osReleaseVersion() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VERSION_ID=", 0) != 0) continue;
        std::string v = line.substr(11);
        // The length check keeps a lone quote, which is both front and back, from being cut as a
        // pair.
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        return v;
    }
    return std::string();
}

}  // namespace

DeviceInfo::DeviceInfo(Config config) : config_(std::move(config)) {}

DeviceInfo::Config DeviceInfo::configFrom(const platform::Settings& settings) {
    Config c;
    c.systemVersion =
        settings.getString(device_settings::kSystemVersion, device_settings::kSystemVersionDefault);
    c.hardwareInterface = settings.getString(device_settings::kHardwareInterface,
                                             device_settings::kHardwareInterfaceDefault);
    return c;
}

std::string DeviceInfo::systemVersionText() const {
    return config_.systemVersion.empty() ? osReleaseVersion() : config_.systemVersion;
}

float DeviceInfo::deviceVersion() const {
    // strtof reads the leading number and ignores the rest: "22.04.1" gives 22.04. Empty or
    // non-numeric text gives 0, which isAdvanceVersion() answers with false.
    return std::strtof(systemVersionText().c_str(), nullptr);
}

bool DeviceInfo::isAdvanceVersion() const {
    return deviceVersion() >= 5.0f;
}

std::string DeviceInfo::chooseHardwareInterface(const std::vector<InterfaceFacts>& interfaces) {
    const InterfaceFacts* up = nullptr;
    const InterfaceFacts* any = nullptr;
    for (const InterfaceFacts& f : interfaces) {
        if (f.loopback || !f.hasHardwareAddress) continue;
        // The best match ends the search at once; the two pointers only remember the first weaker
        // candidates. With eth0 down and wlan0 up without IPv4, both having hardware addresses,
        // the result is wlan0.
        if (f.up && f.hasIPv4) return f.name;
        if (f.up && !up) up = &f;
        if (!any) any = &f;
    }
    if (up) return up->name;
    return any ? any->name : std::string();
}

std::string DeviceInfo::hardwareInterfaceName() const {
    if (!config_.hardwareInterface.empty()) return config_.hardwareInterface;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::string();
    // One record per interface, in the order the system lists them.
    std::vector<InterfaceFacts> facts;
    // The returned reference points into the vector and a later push_back may move the records, so
    // it must not be kept past the next call.
    auto factsOf = [&facts](const char* name) -> InterfaceFacts& {
        for (auto& f : facts)
            if (f.name == name) return f;
        facts.push_back(InterfaceFacts{name});
        return facts.back();
    };
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_name == nullptr) continue;
        const int family = a->ifa_addr->sa_family;
        if (family != AF_PACKET && family != AF_INET) continue;
        InterfaceFacts& f = factsOf(a->ifa_name);
        // An interface can have a packet record and several IPv4 records, so each fact is or-ed in
        // and a later record cannot clear it.
        f.loopback = f.loopback || (a->ifa_flags & IFF_LOOPBACK) != 0;
        f.up = f.up || (a->ifa_flags & IFF_UP) != 0;
        if (family == AF_INET) {
            f.hasIPv4 = true;
            continue;
        }
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        bool nonZero = false;
        // Only six-byte addresses are examined; with another length the loop does not run and the
        // record adds no hardware address.
        for (int i = 0; i < 6 && ll->sll_halen == 6; ++i) nonZero = nonZero || ll->sll_addr[i];
        f.hasHardwareAddress = f.hasHardwareAddress || nonZero;
    }
    freeifaddrs(list);
    return chooseHardwareInterface(facts);
}

std::optional<std::string> DeviceInfo::macaddress() const {
    std::string name = hardwareInterfaceName();
    // A configured name is returned unchecked by hardwareInterfaceName(), so its existence is
    // tested here.
    if (name.empty() || if_nametoindex(name.c_str()) == 0) {
        RC_LOGW("Error: if_nametoindex error");
        return std::nullopt;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        RC_LOGW("Error: sysctl, take 1");
        return std::nullopt;
    }
    std::optional<std::string> out;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET) continue;
        if (name != a->ifa_name) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        // Leaves the loop rather than the method, so that the list is still freed and the missing
        // result logged.
        if (ll->sll_halen != 6) break;
        // Six pairs of digits, five colons and the terminating zero: 12 + 5 + 1 = 18.
        char buf[18];
        std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", ll->sll_addr[0],
                      ll->sll_addr[1], ll->sll_addr[2], ll->sll_addr[3], ll->sll_addr[4],
                      ll->sll_addr[5]);
        out = std::string(buf);
        break;
    }
    freeifaddrs(list);
    if (!out) RC_LOGW("Error: sysctl, take 2");
    return out;
}

std::string DeviceInfo::getDeviceIDFA() const {
    return std::string();
}

std::string DeviceInfo::deviceIPAdress() const {
    LocalAddressTableReset();
    LocalAddressTableFill();
    // The snapshot is a copy, so another thread's refill cannot change it between the count check
    // and the read.
    LocalAddressTable t = LocalAddressTableSnapshot();
    return t.count >= 2 ? t.addressTexts[1] : std::string();
}

}  // namespace model
