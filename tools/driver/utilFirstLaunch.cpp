// driver util first-launch: the launch sequence of the utility settings, then
// every user-defaults value, one key=value line each, sorted by key.
#include <cstdio>

#include "tools/driver/UtilCommand.h"
#include "tools/driver/UtilHome.h"

namespace driver {
namespace {

int runFirstLaunch(const Args& args) {
    auto home = openUtilHome(args);
    if (!home) return 1;
    bool first = !home->utility.getAppIsFirstLanuch();
    home->utility.runLaunchSequence();
    if (!home->defaults.synchronize()) return args.failure("cannot write the settings");
    std::fprintf(stderr, "%s launch\n", first ? "first" : "later");
    for (auto& key : home->defaults.keys())
        std::printf("%s=%s\n", key.c_str(), utilValueText(*home->defaults.get(key)).c_str());
    return 0;
}

UtilCommandRegistration utilFirstLaunchRegistration({
    .name = "first-launch",
    .summary = "the launch sequence of the utility settings",
    .about = "Runs the launch sequence of the utility settings (the first-launch values only the "
             "first time) and prints every stored setting as key=value, sorted.",
    .options = Options().text("--home", "DIR", kHomeHelp),
    .run = runFirstLaunch,
});

}  // namespace
}  // namespace driver
