// driver util SUBCOMMAND: the group of the subcommands registered in
// UtilCommand.h.
#include "tools/driver/UtilCommand.h"

namespace driver {

std::vector<Command>& utilCommands() {
    static std::vector<Command> list;
    return list;
}

namespace {

DriverCommandRegistration utilCommandRegistration({
    .name = "util",
    .summary = "the data model's and the utilities' tools (`driver util --help` lists them)",
    .about = "The data model's and the utilities' tools: settings and saved logins of an "
             "application home, text conversions, word files, web answers parsed into items, "
             "the device and the network.",
    .subcommands = utilCommands,
});

}  // namespace
}  // namespace driver
