// The driver's subcommands. Each subcommand lives in its own file and
// registers itself with a static DriverCommandRegistration (the `driver util`
// ones with a UtilCommandRegistration, UtilCommand.h), so that adding one
// touches no other file. Its build rules go in a <name>.cmake fragment beside
// it.
//
// A command declares its options and arguments in a table (Options.h); the
// dispatcher reads the command line against it before the command runs, so
// every command refuses unknown options and bad values alike (exit 2, with the
// usage line), and `--help` at any level prints that level's commands or
// options. Exit status: 0 done, 1 failed, 2 a wrong command line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/driver/Args.h"
#include "tools/driver/Options.h"

namespace driver {

struct Command {
    std::string name;
    std::string summary;  // one line, for the list of commands
    std::string about;    // the help: what it does and prints (wrapped when printed)
    Options options;
    std::function<int(const Args& args)> run;
    // A group of commands (`driver util`): its commands, in place of run.
    std::function<std::vector<Command>&()> subcommands;
};

std::vector<Command>& commands();

struct DriverCommandRegistration {
    explicit DriverCommandRegistration(Command c) { commands().push_back(std::move(c)); }
};

// One level of commands: the driver itself, or a group such as `driver util`.
struct CommandLevel {
    std::string prefix;  // "driver util"
    std::string usage;   // "SUBCOMMAND [options]"
    std::string about;
    std::string word;         // "command", "subcommand"
    std::string placeholder;  // how the usage names it: "COMMAND", "SUBCOMMAND"
    std::vector<std::pair<std::string, std::string>> options;  // the level's own, for its help
};

// Runs the command that args[0] names among list: the level's help, or the
// command's help, or the command line read against the command's table and
// then the command. Returns the exit status.
int dispatch(const CommandLevel& level, std::vector<Command>& list,
             const std::vector<std::string>& args);

}  // namespace driver
