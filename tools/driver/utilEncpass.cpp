// driver util encpass [--key PEM] [--form] --password-file FILE|-: the
// encrypted password. The password comes from a file or standard input, never
// from the command line.
#include <cstdio>
#include <filesystem>

#include "model/device/PasswordCipher.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Settings.h"
#include "tools/driver/UtilCommand.h"

namespace driver {
namespace {

// The key of the settings: a relative name is a file of the resource folder
// (the settings', else the project's), whatever folder the driver runs in.
std::string defaultKey() {
    const auto& settings = platform::Settings::instance();
    const std::string file = model::passwordKeyFile(settings);
    if (file.empty() || std::filesystem::path(file).is_absolute()) return file;
    return (std::filesystem::path(platform::AppFolders::fromSettings(settings).resources()) / file)
        .string();
}

int runEncpass(const Args& args) {
    const std::string key = args.has("--key") ? args.text("--key") : defaultKey();
    const std::string password = args.secret("--password-file").value_or("");
    std::string text = args.has("--form") ? model::getCurrentPassRSApass(password, key)
                                          : model::getRSApass(password, key);
    if (text.empty()) return args.failure("cannot encrypt with '" + key + "'");
    std::printf("%s\n", text.c_str());
    return 0;
}

UtilCommandRegistration utilEncpassRegistration({
    .name = "encpass",
    .summary = "a password encrypted for the web interfaces",
    .about = "Prints the password encrypted with the RSA public key in PEM as Base64 lines; "
             "--form prints the escaped form value instead. The password is the first line of "
             "the file (or of standard input), never an argument.",
    .options =
        Options()
            .secretFile("--password-file", "the password")
            .required()
            .nonEmpty()
            .text("--key", "PEM",
                  "the public key (default: the /device/passwordKeyFile setting, a relative name "
                  "in the resource folder)")
            .flag("--form", "print the escaped form value")
            .refuseArguments("a password is no longer taken as an argument: any local user can "
                             "read the command line; use --password-file FILE (its first line), "
                             "or --password-file - for standard input"),
    .run = runEncpass,
});

}  // namespace
}  // namespace driver
