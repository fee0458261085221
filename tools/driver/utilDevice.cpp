// driver util device: prints the device data and the interface table.
#include <cstdio>

#include "model/device/DeviceInfo.h"
#include "model/device/DeviceSettingKeys.h"
#include "model/device/InterfaceTable.h"
#include "model/device/NetlinkReachability.h"
#include "platform/foundation/Settings.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

// Missing data does not fail the command: a gap shows up as a placeholder or a 0 in the output,
// and the exit status is 0.
int runDevice(const Args&) {
    auto& settings = platform::Settings::instance();
    model::DeviceInfo device(model::DeviceInfo::configFrom(settings));
    std::printf("system version: %s (%.1f, advance %s)\n", device.systemVersionText().c_str(),
                device.deviceVersion(), device.isAdvanceVersion() ? "yes" : "no");
    // The address is optional; without one the line still names the interface and shows (none).
    auto mac = device.macaddress();
    std::printf("hardware address (%s): %s\n", device.hardwareInterfaceName().c_str(),
                mac ? mac->c_str() : "(none)");
    std::printf("IP address: %s\n", device.deviceIPAdress().c_str());
    // The loop works on one snapshot, so the count and the two arrays belong together; entry i of
    // names goes with entry i of addressTexts.
    model::LocalAddressTable table = model::LocalAddressTableSnapshot();
    for (int i = 0; i < table.count; ++i)
        std::printf("  %d %s %s\n", i, table.names[static_cast<size_t>(i)].c_str(),
                    table.addressTexts[static_cast<size_t>(i)].c_str());
    // Which interfaces count as cellular comes from the settings, not from this code.
    model::NetlinkReachability reach(
        settings.getStrings(model::device_settings::kCellularInterfaces));
    auto flags = reach.flags();
    // With no flags to be had the type is printed as 0; the optional is dereferenced only when it
    // is set.
    std::printf("network type: %d\n", flags ? model::changedNetworkType(*flags) : 0);
    return 0;
}

UtilCommandRegistration utilDeviceRegistration({
    .name = "device",
    .summary = "the device data and the interface table",
    .about = "Prints the system version, the hardware address, the IP address with the "
             "interface table, and the network type.",
    .run = runDevice,
});

}  // namespace
}  // namespace driver
