// Runs the built driver as a process for the driver's tests.
#pragma once

#include <string>
#include <vector>

#include "tests/support/Peers.h"

namespace drivertest {

inline rctest::RunResult RunDriver(const std::vector<std::string>& args,
                                   const std::string& input = {}, const std::string& cwd = {}) {
    std::vector<std::string> argv{RC_DRIVER};
    argv.insert(argv.end(), args.begin(), args.end());
    return rctest::RunProgram(argv, input, cwd);
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace drivertest
