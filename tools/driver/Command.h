// The driver's subcommands. Each subcommand lives in its own file and
// registers itself with a static DriverCommandRegistration, so that adding one
// touches no other file. Its build rules go in a <name>.cmake fragment beside it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace driver {

struct Command {
    std::string name;
    std::string usage;  // one line: arguments
    std::string help;   // a few lines: what it does and what it prints
    std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<Command>& commands();

struct DriverCommandRegistration {
    explicit DriverCommandRegistration(Command c) { commands().push_back(std::move(c)); }
};

// Small helpers for argument lists of the form --name value.
std::string option(const std::vector<std::string>& args, const std::string& name,
                   const std::string& fallback = {});
bool flag(const std::vector<std::string>& args, const std::string& name);

// A secret (password, token): from `<name>-file PATH` (the first line of the
// file; PATH "-" reads standard input), so that it never shows on the
// process's command line. The old `<name> VALUE` form still works, with a
// warning on standard error. False when the file cannot be read. The value
// is registered with the log's redaction.
bool secret(const std::vector<std::string>& args, const std::string& name, std::string* value,
            const std::string& fallback = {});

}  // namespace driver
