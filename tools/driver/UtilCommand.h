// The subcommands of `driver util`: the data model's and the utilities' tools.
// Each lives in its own util<Name>.cpp and registers itself with a static
// UtilCommandRegistration, so adding one touches no other file; its build
// rules go in a util_<name>.cmake fragment beside it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace driver {

struct UtilCommand {
    std::string name;
    std::string usage;  // one line: arguments
    std::string help;   // a few lines: what it does and what it prints
    std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<UtilCommand>& utilCommands();

struct UtilCommandRegistration {
    explicit UtilCommandRegistration(UtilCommand c) { utilCommands().push_back(std::move(c)); }
};

}  // namespace driver
