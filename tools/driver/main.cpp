// driver: a headless client for trying the protocol clients and the engine
// against the local stand-in service (or any service the settings name).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/foundation/Settings.h"
#include "tools/driver/Command.h"
#include "tools/driver/HelpText.h"

namespace {
constexpr const char* kTopUsage = "[--config FILE] COMMAND [options]";
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    // Takes --config FILE out of the arguments, wherever it stands.
    if (!platform::Settings::instance().loadFromArgs(argc, argv, &error)) {
        std::fprintf(stderr, "driver: %s\n%s\n", error.c_str(),
                     driver::usageText("driver", kTopUsage).c_str());
        return 2;
    }
    const driver::CommandLevel top{
        "driver",
        kTopUsage,
        "A headless client of the service: each command tries one part of it against the "
        "local stand-in service (localservice) or the hosts the settings name. Settings come "
        "from config/, with a file of --config FILE (or of the RC_CONFIG environment "
        "variable) laid over them.\n\nExit status: 0 done, 1 failed, 2 a wrong command line.",
        "command",
        "COMMAND",
        {{"--config FILE", "settings laid over config/ (also from RC_CONFIG)"},
         {"--help", "lists the commands"}}};
    return driver::dispatch(top, driver::commands(),
                            std::vector<std::string>(argv + 1, argv + argc));
}
