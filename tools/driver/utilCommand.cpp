// driver util SUBCOMMAND: dispatches to the subcommands registered in
// UtilCommand.h.
#include "tools/driver/UtilCommand.h"

#include <algorithm>
#include <cstdio>

#include "tools/driver/Command.h"

namespace driver {

std::vector<UtilCommand>& utilCommands() {
    static std::vector<UtilCommand> list;
    return list;
}

namespace {

void printUtilHelp() {
    auto list = utilCommands();
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.name < b.name; });
    for (auto& c : list) {
        std::printf("driver util %s %s\n", c.name.c_str(), c.usage.c_str());
        std::printf("    %s\n\n", c.help.c_str());
    }
    if (list.empty()) std::printf("(no util subcommands are built yet)\n");
}

int runUtil(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help" || args[0] == "help") {
        printUtilHelp();
        return args.empty() ? 2 : 0;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (auto& c : utilCommands()) {
        if (c.name != args[0]) continue;
        if (flag(rest, "--help")) {
            std::printf("driver util %s %s\n    %s\n", c.name.c_str(), c.usage.c_str(),
                        c.help.c_str());
            return 0;
        }
        return c.run(rest);
    }
    std::fprintf(stderr, "driver util: unknown subcommand '%s' (driver util --help lists them)\n",
                 args[0].c_str());
    return 2;
}

DriverCommandRegistration reg({"util", "SUBCOMMAND [options]",
                               "The data model's and the utilities' tools; `driver util --help` "
                               "lists the subcommands.",
                               runUtil});

}  // namespace
}  // namespace driver
