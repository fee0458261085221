// The subcommands of `driver util`: the data model's and the utilities' tools.
// Each lives in its own util<Name>.cpp and registers itself with a static
// UtilCommandRegistration, so adding one touches no other file; its build
// rules go in a util_<name>.cmake fragment beside it. They are commands like
// the driver's own (Command.h), one level down.
#pragma once

#include <vector>

#include "tools/driver/Command.h"

namespace driver {

std::vector<Command>& utilCommands();

struct UtilCommandRegistration {
    explicit UtilCommandRegistration(Command c) { utilCommands().push_back(std::move(c)); }
};

}  // namespace driver
