// The settings of the device services (config/device.json), declared once.
#pragma once

namespace model::device_settings {

// The system version text; empty: VERSION_ID of /etc/os-release.
inline constexpr const char* kSystemVersion = "/device/systemVersion";
inline constexpr const char* kSystemVersionDefault = "";
// The interface whose hardware address is the device's; empty: the first
// interface that is not the loopback.
inline constexpr const char* kHardwareInterface = "/device/hardwareInterface";
inline constexpr const char* kHardwareInterfaceDefault = "";
// Name prefixes of the interfaces that count as cellular.
inline constexpr const char* kCellularInterfaces = "/device/cellularInterfaces";
// The server host the reachability watch stands for; on a loopback address
// the loopback alone makes the network usable.
inline constexpr const char* kReachabilityHost = "/device/reachabilityHost";
inline constexpr const char* kReachabilityHostDefault = "127.0.0.1";
// The PEM public key the passwords are encrypted with.
inline constexpr const char* kPasswordKeyFile = "/device/passwordKeyFile";
inline constexpr const char* kPasswordKeyFileDefault = "pubkeynew.cer";

}  // namespace model::device_settings
