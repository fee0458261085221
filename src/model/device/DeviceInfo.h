// The device's data: system version, hardware address, advertising
// identifier and local IPv4 address. Settings are injected. Any thread,
// except deviceIPAdress(), which refills the process-wide interface table.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Settings.h"

namespace model {

class DeviceInfo {
  public:
    struct Config {
        std::string systemVersion;      // empty: the os-release VERSION_ID
        std::string hardwareInterface;  // empty: the first interface not the loopback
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

  private:
    Config config_;
};

}  // namespace model
