/*
 * Checks how a system version is read as a number, which network interface is chosen and how its
 * hardware address is given. The version and choice tables use made-up input, so they do not
 * depend on the machine. The other tests ask the running system, and two of them return early
 * where only the loopback is there. A DeviceInfo is built from a version text and an interface
 * name; when these are left empty it finds its own.
 */
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

#include "model/device/DeviceInfo.h"
#include "platform/foundation/Log.h"

using namespace model;

namespace {

struct VersionCase {
    std::string text;
    float version;
    bool advance;
};

class Versions : public ::testing::TestWithParam<VersionCase> {};

// Reading stops where the text no longer forms a number: "4.3.2" gives 4.3 and "beta" gives 0. The
// rows put 5.0 on the advanced side and 4.3 below it.
TEST_P(Versions, ReadAsANumber) {
    DeviceInfo d({GetParam().text, ""});
    EXPECT_FLOAT_EQ(d.deviceVersion(), GetParam().version);
    EXPECT_EQ(d.isAdvanceVersion(), GetParam().advance);
    EXPECT_EQ(d.getDeviceIDFA(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Versions,
                         ::testing::Values(VersionCase{"7.1", 7.1f, true},
                                           VersionCase{"5.0", 5.0f, true},
                                           VersionCase{"4.3.2", 4.3f, false},
                                           VersionCase{"12", 12.0f, true},
                                           VersionCase{"beta", 0.0f, false}));

TEST(DeviceInfo, SystemVersionFromOsRelease) {
    DeviceInfo d({});
    EXPECT_FALSE(d.systemVersionText().empty());
}

TEST(DeviceInfo, HardwareAddressOfAConfiguredInterface) {
    // The loopback has no real hardware, and Linux reports six zero bytes for it, so the exact
    // text is known on every machine.
    DeviceInfo lo({"", "lo"});
    EXPECT_EQ(lo.macaddress(), std::optional<std::string>("00:00:00:00:00:00"));
}

TEST(DeviceInfo, DefaultInterfaceIsNotTheLoopback) {
    DeviceInfo d({});
    std::string name = d.hardwareInterfaceName();
    EXPECT_NE(name, "lo");
    if (name.empty()) return;  // a machine with only the loopback
    auto mac = d.macaddress();
    // An interface may have no address to give. If there is one, it must be six pairs of
    // upper-case hex digits with colons between them.
    if (mac) {
        EXPECT_TRUE(std::regex_match(*mac, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}")));
    }
}

struct ChoiceRow {
    const char* name;
    std::vector<InterfaceFacts> interfaces;
    std::string chosen;
};

class HardwareInterfaceChoice : public ::testing::TestWithParam<ChoiceRow> {};

// The rows fix a ranking: up with an IPv4 address, then up without one, then down, and the first
// listed among equals. The loopback and interfaces without a hardware address are never taken,
// even when up, so tun0 loses to an eth0 that is down.
TEST_P(HardwareInterfaceChoice, PrefersAnInterfaceInUse) {
    EXPECT_EQ(DeviceInfo::chooseHardwareInterface(GetParam().interfaces), GetParam().chosen);
}

// {name, loopback, up, IPv4, hardware address}
INSTANTIATE_TEST_SUITE_P(
    Table, HardwareInterfaceChoice,
    ::testing::Values(
        ChoiceRow{"DownBeforeTheOneInUse",
                  {{"lo", true, true, true, false},
                   {"ifb0", false, false, false, true},
                   {"eth0", false, true, true, true}},
                  "eth0"},
        ChoiceRow{"UpWithAddressBeatsUpWithout",
                  {{"docker0", false, true, false, true}, {"wlan0", false, true, true, true}},
                  "wlan0"},
        ChoiceRow{"UpWithoutAddressBeatsDown",
                  {{"ifb0", false, false, false, true}, {"eth1", false, true, false, true}},
                  "eth1"},
        ChoiceRow{"AllDownTakesTheFirst",
                  {{"ifb0", false, false, false, true}, {"ifb1", false, false, false, true}},
                  "ifb0"},
        ChoiceRow{"NoHardwareAddressIsPassedOver",
                  {{"tun0", false, true, true, false}, {"eth0", false, false, false, true}},
                  "eth0"},
        ChoiceRow{"OnlyTheLoopback", {{"lo", true, true, true, false}}, ""},
        ChoiceRow{"Nothing", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// On this machine: when some interface other than the loopback is up, the
// one chosen is up.
TEST(DeviceInfo, DefaultInterfaceIsOneThatIsUp) {
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    bool someUp = false;
    // An entry may come without an address, so the pointer is tested before its family is read.
    for (ifaddrs* a = list; a; a = a->ifa_next)
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET && !(a->ifa_flags & IFF_LOOPBACK) &&
            (a->ifa_flags & IFF_UP))
            someUp = true;
    freeifaddrs(list);
    if (!someUp) return;  // a machine with only the loopback in use
    const std::string name = DeviceInfo({}).hardwareInterfaceName();
    ASSERT_FALSE(name.empty());
    ifreq req{};
    std::snprintf(req.ifr_name, sizeof req.ifr_name, "%s", name.c_str());
    // The flags are asked for by interface name. The socket only gives ioctl something to work on,
    // and nothing is sent through it.
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    ASSERT_EQ(::ioctl(s, SIOCGIFFLAGS, &req), 0);
    ::close(s);
    EXPECT_TRUE(req.ifr_flags & IFF_UP) << name << " is down";
}

TEST(DeviceInfo, MissingInterfaceGivesNothingAndALine) {
    // The capture has to exist before macaddress() is called, or the line would be logged unseen.
    platform::LogCapture log;
    DeviceInfo d({"", "nosuchif0"});
    EXPECT_EQ(d.macaddress(), std::nullopt);
    EXPECT_TRUE(log.contains("Error: if_nametoindex error"));
}

}  // namespace
