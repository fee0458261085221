// driver util set KEY VALUE: stores one user-defaults value ("true"/"false"
// as a bool, a decimal integer as an integer, anything else as text). The
// saved passwords go to the credential store: Password under the account
// named by UDID, tolviPassword under its own name.
#include <charconv>
#include <cstdio>

#include "tools/driver/UtilCommand.h"
#include "tools/driver/UtilHome.h"

namespace driver {
namespace {

platform::Value parseValue(const std::string& text) {
    if (text == "true") return platform::Value(true);
    if (text == "false") return platform::Value(false);
    int64_t n = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (!text.empty() && ec == std::errc() && p == text.data() + text.size())
        return platform::Value(n);
    return platform::Value(text);
}

int runSet(const std::vector<std::string>& argsIn) {
    auto args = argsIn;
    auto home = openUtilHome(args);
    if (!home) return 1;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: driver util set [--home DIR] KEY VALUE\n");
        return 2;
    }
    const std::string& key = args[0];
    const std::string& value = args[1];
    if (key == LRUitily::kPassword || key == LRUitily::kTolviPassword) {
        std::optional<std::string> account = key == LRUitily::kPassword
                                                 ? home->defaults.getString(LRUitily::kUDID)
                                                 : std::optional<std::string>(key);
        if (!account) {
            std::fprintf(stderr, "driver util set: Password needs UDID (the account) first\n");
            return 1;
        }
        if (!home->credentials.set(*account, value)) {
            std::fprintf(stderr, "driver util set: cannot write the credential store\n");
            return 1;
        }
        std::printf("%s=(saved secret)\n", key.c_str());
        return 0;
    }
    home->defaults.set(key, parseValue(value));
    if (!home->defaults.synchronize()) {
        std::fprintf(stderr, "driver util set: cannot write the settings\n");
        return 1;
    }
    std::printf("%s=%s\n", key.c_str(), utilValueText(*home->defaults.get(key)).c_str());
    return 0;
}

UtilCommandRegistration reg({"set", "[--home DIR] KEY VALUE",
                             "Stores KEY in the user defaults (true/false: bool, digits: integer, "
                             "else text) and prints KEY=value. Password (under the UDID account) "
                             "and tolviPassword go to the credential store and are not printed.",
                             runSet});

}  // namespace
}  // namespace driver
