// What the status bar reads of the machine, from folders laid out as sysfs
// lays them: a battery only where one is present and tells its capacity, a
// wireless link only where a wireless interface is up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "platform/ui/MachineStatus.h"
#include "tests/support/ScratchDir.h"

namespace {

// Entry -> file -> first line.
using Tree = std::map<std::string, std::map<std::string, std::string>>;

// Lays small folder trees in a scratch directory and checks what readBattery and wirelessLinkUp
// make of them, so the state of the real machine plays no part. Laying adds to what is already
// there: each battery case starts from a fresh directory, while the wireless test changes one
// directory step by step.
void lay(const std::string& root, const Tree& tree) {
    for (const auto& [entry, files] : tree) {
        std::filesystem::create_directories(root + "/" + entry);
        for (const auto& [file, line] : files) {
            // Stands for a folder in place of a file's line, as the wireless entry of an interface
            // needs.
            if (line == "<dir>") {
                std::filesystem::create_directories(root + "/" + entry + "/" + file);
                continue;
            }
            // The temporary stream closes at the end of the statement, so the line is on disk
            // before anything reads it. Opening it replaces an earlier line.
            std::ofstream(root + "/" + entry + "/" + file) << line << "\n";
        }
    }
}

struct BatteryCase {
    const char* name;
    Tree tree;
    std::optional<int> percent;
};

// Lets gtest name the case in a failure message.
std::ostream& operator<<(std::ostream& os, const BatteryCase& c) {
    return os << c.name;
}

class Battery : public ::testing::TestWithParam<BatteryCase> {};

TEST_P(Battery, IsReadOnlyWhereOneIsPresent) {
    rctest::ScratchDir dir;
    lay(dir.path(), GetParam().tree);
    const auto b = ui::readBattery(dir.path());
    // Stops on a mismatch, so the expected percentage below is read only where there is one.
    ASSERT_EQ(b.has_value(), GetParam().percent.has_value());
    if (b) {
        EXPECT_EQ(b->percent, *GetParam().percent);
    }
}

// A capacity of 140 is refused, not cut to 100.
INSTANTIATE_TEST_SUITE_P(
    Folders, Battery,
    ::testing::Values(
        BatteryCase{"nothing", {}, std::nullopt},
        BatteryCase{"mainsOnly", {{"AC", {{"type", "Mains"}, {"online", "1"}}}}, std::nullopt},
        BatteryCase{"notPresent",
                    {{"BAT0", {{"type", "Battery"}, {"present", "0"}, {"capacity", "80"}}}},
                    std::nullopt},
        BatteryCase{"noCapacity", {{"BAT0", {{"type", "Battery"}}}}, std::nullopt},
        BatteryCase{
            "badCapacity", {{"BAT0", {{"type", "Battery"}, {"capacity", "lots"}}}}, std::nullopt},
        BatteryCase{
            "pastFull", {{"BAT0", {{"type", "Battery"}, {"capacity", "140"}}}}, std::nullopt},
        BatteryCase{"laptop",
                    {{"AC", {{"type", "Mains"}}},
                     {"BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "57"}}}},
                    57}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MachineStatus, AWirelessLinkIsOneThatIsUp) {
    rctest::ScratchDir dir;
    EXPECT_FALSE(ui::wirelessLinkUp(dir.file("none")));
    lay(dir.path(), {{"lo", {{"operstate", "unknown"}}}, {"eth0", {{"operstate", "up"}}}});
    EXPECT_FALSE(ui::wirelessLinkUp(dir.path()));
    lay(dir.path(), {{"wlan0", {{"wireless", "<dir>"}, {"operstate", "down"}}}});
    EXPECT_FALSE(ui::wirelessLinkUp(dir.path()));
    // Only operstate is rewritten; the wireless folder from the step before remains.
    lay(dir.path(), {{"wlan0", {{"operstate", "up"}}}});
    EXPECT_TRUE(ui::wirelessLinkUp(dir.path()));
}

}  // namespace
