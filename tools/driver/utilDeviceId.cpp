// driver util device-id: the installation identifier (made at the first
// call on a home, the same on every later one).
#include <cstdio>

#include "tools/driver/UtilCommand.h"
#include "tools/driver/UtilHome.h"

namespace driver {
namespace {

int runDeviceId(const std::vector<std::string>& argsIn) {
    auto args = argsIn;
    auto home = openUtilHome(args);
    if (!home) return 1;
    std::string id = home->device.uniqueGlobalDeviceIdentifier();
    if (id.empty()) return 1;
    std::printf("uniqueGlobalDeviceIdentifier=%s\n", id.c_str());
    std::printf("uniqueDeviceIdentifier=%s\n", home->device.uniqueDeviceIdentifier().c_str());
    return 0;
}

UtilCommandRegistration reg({"device-id", "[--home DIR]",
                             "Prints the installation identifier (17 characters, hardware-address "
                             "form) and its MD5 form with the bundle identifier.",
                             runDeviceId});

}  // namespace
}  // namespace driver
