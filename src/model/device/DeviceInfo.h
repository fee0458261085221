// The device's data: system version, hardware address, advertising
// identifier and local IPv4 address. Settings are injected. Any thread,
// except deviceIPAdress(), which refills the process-wide interface table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Settings.h"

namespace model {

// What the choice of the hardware interface looks at, one per interface.
struct InterfaceFacts {
    std::string name;
    bool loopback = false;
    bool up = false;
    bool hasIPv4 = false;
    bool hasHardwareAddress = false;  // six bytes, not all zero
};

class DeviceInfo {
  public:
    struct Config {
        std::string systemVersion;      // empty: the os-release VERSION_ID
        std::string hardwareInterface;  // empty: chooseHardwareInterface()
    };
    explicit DeviceInfo(Config config);
    static Config configFrom(const platform::Settings& settings);

    std::string systemVersionText() const;
    float deviceVersion() const;
    bool isAdvanceVersion() const;  // version 5.0 or more
    // "AA:BB:CC:DD:EE:FF"; nullopt (with a log line) when there is no such
    // interface or it has no six-byte address.
    std::optional<std::string> macaddress() const;
    // There is no advertising identifier here: the empty text, which is
    // also the answer on systems whose version does not begin with 6 or 7.
    std::string getDeviceIDFA() const;
    // Refills the interface table and answers its second entry's address
    // (the first is normally the loopback); empty with fewer than two.
    std::string deviceIPAdress() const;
    // The interface the hardware address is read from.
    std::string hardwareInterfaceName() const;
    // The interface that stands for the device, as the primary network
    // interface does elsewhere: the first that is up with an IPv4 address,
    // else the first that is up, else the first; never the loopback nor one
    // without a hardware address. Empty for none.
    static std::string chooseHardwareInterface(const std::vector<InterfaceFacts>& interfaces);

  private:
    Config config_;
};

}  // namespace model
