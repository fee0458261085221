// driver util set KEY VALUE: stores one user-defaults value ("true"/"false"
// as a bool, a decimal integer as an integer, anything else as text). The
// saved passwords go to the credential store: Password under the account
// named by UDID, tolviPassword under its own name; they come from a file or
// standard input (--value-file), never from the command line.
#include <charconv>
#include <cstdio>

#include "tools/driver/UtilCommand.h"
#include "tools/driver/UtilHome.h"

namespace driver {
namespace {

// Tries the narrowest reading first and falls back to text, so no input is refused. "42" and "-7"
// become integers and "007" becomes 7, while "True" stays text because the two words are matched
// exactly.
platform::Value parseValue(const std::string& text) {
    if (text == "true") return platform::Value(true);
    if (text == "false") return platform::Value(false);
    int64_t n = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Both tests are needed. The error code rules out input without leading digits and numbers
    // beyond 64 bits, such as 99999999999999999999; the end pointer rules out leftovers, as in
    // "42x", where parsing stops after the 2. "+5" stays text too, since from_chars takes no plus
    // sign.
    if (!text.empty() && ec == std::errc() && p == text.data() + text.size())
        return platform::Value(n);
    return platform::Value(text);
}

// Asked twice by runSet, once to check the arguments and once to choose the store. A new secret
// key has to be added here, or its value would be accepted on the command line, written to the
// user defaults and printed.
bool isSecretKey(const std::string& key) {
    return key == LRUitily::kPassword || key == LRUitily::kTolviPassword;
}

// Works in two stages: the first settles whether the arguments suit the key, the second opens the
// home and writes. A secret returns from its own branch, so it never gets as far as the user
// defaults.
int runSet(const Args& args) {
    const std::string key = args.argument(0);
    const bool valueGiven = args.arguments().size() > 1;
    // After this chain a secret key has its file option and no VALUE, and any other key has a
    // VALUE and no file option. The read of argument(1) further down relies on that.
    if (isSecretKey(key)) {
        // Never echoed, not even in the refusal.
        if (valueGiven)
            return args.usageError(key +
                                   " is a secret and is no longer taken as an argument: any local "
                                   "user can read the command line; use --value-file FILE (its "
                                   "first line), or --value-file - for standard input");
        if (!args.has("--value-file"))
            return args.usageError(key + " needs --value-file FILE (or - for standard input)");
    } else if (args.has("--value-file")) {
        return args.usageError("--value-file is for the secrets (Password, tolviPassword); give " +
                               key + " its VALUE");
    } else if (!valueGiven) {
        return args.usageError("VALUE is missing");
    }
    auto home = openUtilHome(args);
    if (!home) return 1;
    if (isSecretKey(key)) {
        // Picks the name the secret is stored under. With UDID set to "user7", Password is stored
        // under "user7"; tolviPassword is stored under the key's own text and needs no account.
        std::optional<std::string> account = key == LRUitily::kPassword
                                                 ? home->defaults.getString(LRUitily::kUDID)
                                                 : std::optional<std::string>(key);
        // Without a UDID there is no name to store the password under, so UDID has to be set by an
        // earlier run.
        if (!account) return args.failure("Password needs UDID (the account) first");
        if (!home->credentials.set(*account, args.secret("--value-file").value_or("")))
            return args.failure("cannot write the credential store");
        std::printf("%s=(saved secret)\n", key.c_str());
        return 0;
    }
    // The setting is confirmed only once synchronize has succeeded. The printed value is read back
    // from the defaults, not copied from the argument, so it shows what the parsing made of it;
    // the dereference relies on the key having been set just before.
    home->defaults.set(key, parseValue(args.argument(1)));
    if (!home->defaults.synchronize()) return args.failure("cannot write the settings");
    std::printf("%s=%s\n", key.c_str(), utilValueText(*home->defaults.get(key)).c_str());
    return 0;
}

// VALUE is declared optional because whether it is needed depends on KEY, a rule this table leaves
// to runSet.
UtilCommandRegistration utilSetRegistration({
    .name = "set",
    .summary = "stores one user-defaults value, or a saved password",
    .about = "Stores KEY in the user defaults (true/false: bool, digits: integer, else text) and "
             "prints KEY=value. Password (under the UDID account) and tolviPassword are secrets: "
             "they go to the credential store, come from --value-file (a file or standard "
             "input, never an argument) and are not printed.",
    .options = Options()
                   .argument("KEY", "the key")
                   .optionalArgument("VALUE", "its value (not for the secrets)")
                   .text("--home", "DIR", kHomeHelp)
                   .secretFile("--value-file", "the secret of Password or tolviPassword", false)
                   .nonEmpty()
                   .synopsis("[--home DIR] KEY VALUE | [--home DIR] Password|tolviPassword "
                             "--value-file FILE|-"),
    .run = runSet,
});

}  // namespace
}  // namespace driver
