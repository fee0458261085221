#include <gtest/gtest.h>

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
    DeviceInfo lo({"", "lo"});
    EXPECT_EQ(lo.macaddress(), std::optional<std::string>("00:00:00:00:00:00"));
}

TEST(DeviceInfo, DefaultInterfaceIsNotTheLoopback) {
    DeviceInfo d({});
    std::string name = d.hardwareInterfaceName();
    EXPECT_NE(name, "lo");
    if (name.empty()) return;  // a machine with only the loopback
    auto mac = d.macaddress();
    if (mac) {
        EXPECT_TRUE(std::regex_match(*mac, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}")));
    }
}

TEST(DeviceInfo, MissingInterfaceGivesNothingAndALine) {
    platform::LogCapture log;
    DeviceInfo d({"", "nosuchif0"});
    EXPECT_EQ(d.macaddress(), std::nullopt);
    EXPECT_TRUE(log.contains("Error: if_nametoindex error"));
}

}  // namespace
