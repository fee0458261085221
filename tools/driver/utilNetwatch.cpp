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

// Each line is flushed at once, because stdout into a pipe or file is block-buffered and notices
// would otherwise appear only when the buffer fills or the program ends.
struct NetworkPrinter : model::NetworkStatusListener {
    void postNotification(const char* name, int n) override {
        std::printf("%s %d\n", name, n);
        std::fflush(stdout);
    }
    void OnNetWorkStatus(int n) override {
        std::printf("network type %d\n", n);
        std::fflush(stdout);
    }
};

int runNetwatch(const Args& args) {
    const int64_t seconds = args.number("--seconds");
    auto& settings = platform::Settings::instance();
    // The cellular interface prefixes come from the settings and are handed to the netlink probe.
    auto prefixes = settings.getStrings(model::device_settings::kCellularInterfaces);
    platform::RunLoop& loop = platform::RunLoop::main();
    model::NetworkStatus status(std::make_unique<model::NetlinkReachability>(prefixes), loop,
                                std::make_shared<NetworkPrinter>());
    // Printed before the watch starts, so the current type is shown even when startNotifier fails.
    std::printf("network type %d (probe %d)\n", status.networkType(),
                status.examineNetWorkStatus());
    if (!status.startNotifier()) return args.failure("the netlink watch cannot start");
    // The timer takes milliseconds: the default 30 becomes 30000. It must be added before run(),
    // which returns only once quit() is called.
    loop.addTimer(seconds * 1000, [&loop] { loop.quit(); });
    loop.run();
    // The watch is stopped while status still exists; the main loop is shared and outlives this
    // function.
    status.stopNotifier();
    return 0;
}

UtilCommandRegistration utilNetwatchRegistration({
    .name = "netwatch",
    .summary = "the network type and its change notices",
    .about = "Watches the network and prints the network type and each change notice (0 none, "
             "1 reachable, 2 cellular).",
    .options =
        Options().number("--seconds", "N", 1, kMaxSeconds, "how long to watch").byDefault("30"),
    .run = runNetwatch,
});

}  // namespace
}  // namespace driver
