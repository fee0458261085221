// driver util encpass --key PEM PASSWORD: the encrypted password.
#include <cstdio>

#include "model/device/PasswordCipher.h"
#include "platform/foundation/Settings.h"
#include "tools/driver/Command.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

int runEncpass(const std::vector<std::string>& args) {
    std::string key = option(args, "--key", model::passwordKeyFile(platform::Settings::instance()));
    std::string password;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--key" || args[i] == "--form") {
            if (args[i] == "--key") ++i;
            continue;
        }
        password = args[i];
    }
    if (password.empty()) {
        std::fprintf(stderr, "usage: driver util encpass [--key PEM] [--form] PASSWORD\n");
        return 2;
    }
    std::string text = flag(args, "--form") ? model::getCurrentPassRSApass(password, key)
                                            : model::getRSApass(password, key);
    if (text.empty()) {
        std::fprintf(stderr, "driver util encpass: cannot encrypt with '%s'\n", key.c_str());
        return 1;
    }
    std::printf("%s\n", text.c_str());
    return 0;
}

UtilCommandRegistration reg({"encpass", "[--key PEM] [--form] PASSWORD",
                             "Prints PASSWORD encrypted with the RSA public key in PEM (default: "
                             "the /device/passwordKeyFile setting) as Base64 lines; --form prints "
                             "the escaped form value instead.",
                             runEncpass});

}  // namespace
}  // namespace driver
