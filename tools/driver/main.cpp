// driver: a headless client for trying the protocol clients and the engine
// against the local stand-in service (or any service the settings name).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "tools/driver/Command.h"

namespace driver {

std::vector<Command>& commands() {
    static std::vector<Command> list;
    return list;
}

std::string option(const std::vector<std::string>& args, const std::string& name,
                   const std::string& fallback) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) return args[i + 1];
    return fallback;
}

bool flag(const std::vector<std::string>& args, const std::string& name) {
    return std::find(args.begin(), args.end(), name) != args.end();
}

bool secret(const std::vector<std::string>& args, const std::string& name, std::string* value,
            const std::string& fallback) {
    const std::string fileOption = name + "-file";
    *value = fallback;
    bool given = true;
    if (flag(args, fileOption)) {
        const std::string path = option(args, fileOption);
        std::string line;
        bool read = false;
        if (path == "-") {
            read = static_cast<bool>(std::getline(std::cin, line));
        } else if (!path.empty()) {
            std::ifstream in(path);
            read = in && static_cast<bool>(std::getline(in, line));
        }
        if (!read) {
            std::fprintf(stderr, "driver: cannot read %s '%s'\n", fileOption.c_str(), path.c_str());
            return false;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        *value = line;
    } else if (flag(args, name)) {
        std::fprintf(stderr,
                     "driver: warning: %s on the command line can be read by any local user; "
                     "use %s FILE (or - for standard input)\n",
                     name.c_str(), fileOption.c_str());
        *value = option(args, name, fallback);
    } else {
        given = false;
    }
    if (given && !value->empty()) platform::registerSecret(*value);
    return true;
}

}  // namespace driver

static void printHelp() {
    std::printf("usage: driver [--config FILE] COMMAND [options]\n\n");
    std::printf("Settings come from config/ unless --config names a file laid over them.\n\n");
    auto list = driver::commands();
    std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.name < b.name; });
    for (auto& c : list) {
        std::printf("driver %s %s\n", c.name.c_str(), c.usage.c_str());
        std::printf("    %s\n\n", c.help.c_str());
    }
    if (list.empty()) std::printf("(no commands are built yet)\n");
}

int main(int argc, char** argv) {
    std::string error;
    if (!platform::Settings::instance().loadFromArgs(argc, argv, &error)) {
        std::fprintf(stderr, "driver: %s\n", error.c_str());
        return 2;
    }
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
        printHelp();
        return argc < 2 ? 2 : 0;
    }
    std::string name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    for (auto& c : driver::commands()) {
        if (c.name != name) continue;
        if (driver::flag(args, "--help")) {
            std::printf("driver %s %s\n    %s\n", c.name.c_str(), c.usage.c_str(), c.help.c_str());
            return 0;
        }
        return c.run(args);
    }
    std::fprintf(stderr, "driver: unknown command '%s' (driver --help lists them)\n", name.c_str());
    return 2;
}
