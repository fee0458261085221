// driver util get KEY: one user-defaults value. The saved passwords live in
// the credential store and are never printed: only whether one is saved.
#include <cstdio>

#include "tools/driver/UtilCommand.h"
#include "tools/driver/UtilHome.h"

namespace driver {
namespace {

// The two secret keys are dealt with before the defaults are read, so nothing under them can reach
// the output. The exit status is 0 only when a value or a saved secret is found.
int runGet(const Args& args) {
    auto home = openUtilHome(args);
    if (!home) return 1;
    const std::string key = args.argument(0);
    if (key == LRUitily::kPassword || key == LRUitily::kTolviPassword) {
        // kPassword is looked up under the text stored at kUDID, kTolviPassword under its own key
        // name. With no kUDID stored there is no account to ask for and the answer is (nil).
        std::optional<std::string> account = key == LRUitily::kPassword
                                                 ? home->defaults.getString(LRUitily::kUDID)
                                                 : std::optional<std::string>(key);
        // The && keeps *account from being read when it is empty.
        bool saved = account && home->credentials.get(*account).has_value();
        std::printf("%s=%s\n", key.c_str(), saved ? "(saved secret)" : "(nil)");
        return saved ? 0 : 1;
    }
    auto v = home->defaults.get(key);
    if (!v) {
        std::printf("%s=(nil)\n", key.c_str());
        return 1;
    }
    std::printf("%s=%s\n", key.c_str(), utilValueText(*v).c_str());
    return 0;
}

UtilCommandRegistration utilGetRegistration({
    .name = "get",
    .summary = "one user-defaults value",
    .about = "Prints KEY=value from the user defaults, KEY=(nil) when absent (exit 1). Password "
             "and tolviPassword answer only whether a secret is saved.",
    .options = Options().argument("KEY", "the key").text("--home", "DIR", kHomeHelp),
    .run = runGet,
});

}  // namespace
}  // namespace driver
