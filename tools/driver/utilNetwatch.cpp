// driver util netwatch [--seconds N]: prints the network type and every
// change notice the netlink watch delivers, for N seconds (default 30).
#include <cstdio>
#include <cstdlib>

#include "model/device/DeviceSettingKeys.h"
#include "model/device/NetlinkReachability.h"
#include "model/device/NetworkStatus.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

struct Printer : model::NetworkStatusListener {
    void postNotification(const char* name, int n) override {
        std::printf("%s %d\n", name, n);
        std::fflush(stdout);
    }
    void OnNetWorkStatus(int n) override {
        std::printf("network type %d\n", n);
        std::fflush(stdout);
    }
};

int runNetwatch(const std::vector<std::string>& args) {
    long seconds = std::strtol(option(args, "--seconds", "30").c_str(), nullptr, 10);
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: driver util netwatch [--seconds N]\n");
        return 2;
    }
    auto& settings = platform::Settings::instance();
    auto prefixes = settings.getStrings(model::device_settings::kCellularInterfaces);
    platform::RunLoop& loop = platform::RunLoop::main();
    model::NetworkStatus status(std::make_unique<model::NetlinkReachability>(prefixes), loop,
                                std::make_shared<Printer>());
    std::printf("network type %d (probe %d)\n", status.networkType(),
                status.examineNetWorkStatus());
    if (!status.startNotifier()) {
        std::fprintf(stderr, "driver util netwatch: the netlink watch cannot start\n");
        return 1;
    }
    loop.addTimer(seconds * 1000, [&loop] { loop.quit(); });
    loop.run();
    status.stopNotifier();
    return 0;
}

UtilCommandRegistration reg({"netwatch", "[--seconds N]",
                             "Watches the network for N seconds (default 30) and prints the "
                             "network type and each change notice (0 none, 1 reachable, 2 "
                             "cellular).",
                             runNetwatch});

}  // namespace
}  // namespace driver
