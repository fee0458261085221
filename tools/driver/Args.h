// One command line read against its command's option table (Options.h): the
// options given, in order, with their values already checked; the arguments;
// the secrets read from their files. Values of options not given come from
// the table's defaults.
//
// Threads: made by the parser on the main thread, read by the command there.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/driver/Options.h"

namespace driver {

class Args {
  public:
    Args() = default;
    Args(std::string command, const Options* options);

    // Given on the command line (a flag, or an option with its value).
    bool has(const std::string& name) const;
    // The last value given, else the table's default, else "".
    std::string text(const std::string& name) const;
    // The checked number given, else the table's default, else 0.
    int64_t number(const std::string& name) const;
    Endpoint endpoint(const std::string& name) const;
    // Every value of a repeatable option, in order.
    std::vector<std::string> values(const std::string& name) const;
    // Every option given, in order, with its value ("" for a flag).
    const std::vector<std::pair<std::string, std::string>>& given() const { return given_; }
    // A secret read from NAME-file (name as declared, e.g. "--password-file").
    std::optional<std::string> secret(const std::string& name) const;

    const std::vector<std::string>& arguments() const { return arguments_; }
    std::string argument(size_t i) const { return i < arguments_.size() ? arguments_[i] : ""; }
    // An argument the table declares a number, checked.
    int64_t numberArgument(size_t i) const;

    // "driver util encpass": how messages name the command.
    const std::string& command() const { return command_; }
    // A command line the table could not refuse on its own: the reason and the
    // usage line on standard error; returns 2, the exit status.
    int usageError(const std::string& message) const;
    // A failure of the run: the reason on standard error; returns 1.
    int failure(const std::string& message) const;

  private:
    friend class Options;
    std::string command_;
    const Options* options_ = nullptr;
    std::vector<std::pair<std::string, std::string>> given_;
    std::vector<std::string> arguments_;
    std::map<std::string, std::string> secrets_;
};

}  // namespace driver
