// driver util device-id: the installation identifier (made at the first
// call on a home, the same on every later one).
#include <cstdio>

#include "tools/driver/UtilCommand.h"
#include "tools/driver/UtilHome.h"

namespace driver {
namespace {

int runDeviceId(const Args& args) {
    auto home = openUtilHome(args);
    if (!home) return 1;
    std::string id = home->device.uniqueGlobalDeviceIdentifier();
    if (id.empty()) return args.failure("no installation identifier could be made");
    std::printf("uniqueGlobalDeviceIdentifier=%s\n", id.c_str());
    std::printf("uniqueDeviceIdentifier=%s\n", home->device.uniqueDeviceIdentifier().c_str());
    return 0;
}

UtilCommandRegistration utilDeviceIdRegistration({
    .name = "device-id",
    .summary = "the installation identifier",
    .about = "Prints the installation identifier (17 characters, hardware-address form, made "
             "on the first call on a home and the same on every later one) and its MD5 form "
             "with the bundle identifier.",
    .options = Options().text("--home", "DIR", kHomeHelp),
    .run = runDeviceId,
});

}  // namespace
}  // namespace driver
