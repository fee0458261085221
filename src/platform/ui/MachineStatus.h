// What the machine itself tells the status bar: the battery, where the
// system reports one (the power-supply folder of sysfs), and whether a
// wireless link is up (the network folder of sysfs). Both read small files
// once per call; the strip asks when its minute turns or the network
// changes.
//
// Any thread (no state).
#pragma once

#include <optional>
#include <string>

namespace ui {

struct BatteryReading {
    int percent = 0;  // 0 to 100
};

// The first battery that is present and tells its capacity; nullopt when
// the folder holds none (a desktop, a container).
std::optional<BatteryReading> readBattery(const std::string& powerSupplyDir);

// True when some interface of the folder is wireless and up.
bool wirelessLinkUp(const std::string& netDir);

inline constexpr const char* kPowerSupplyDir = "/sys/class/power_supply";
inline constexpr const char* kNetDir = "/sys/class/net";

}  // namespace ui
