// driver util saved-logins: the accounts the login page offers, without
// their passwords. With --add, first saves one login as a successful login
// does (the password is read from the first line of standard input, never
// from the command line, so it shows in no process list).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tools/driver/UtilCommand.h"
#include "tools/driver/UtilHome.h"

namespace driver {
namespace {

// The option table holds --photo to this limit, so the later cast to int for setPhoneNum can't
// change the number.
constexpr int64_t kMaxPhoto = INT32_MAX;

// Option combinations are checked before the home is opened, so a usage error there is reported
// without touching the saved data. A home that cannot be opened ends the command with exit code 1.
int runSavedLogins(const Args& args) {
    const std::string account = args.text("--add");
    if (account.empty() &&
        (args.has("--id") || args.has("--name") || args.has("--photo") || args.has("--tolvi")))
        return args.usageError("--id, --name, --photo and --tolvi go with --add");
    if (!account.empty() && !args.has("--id")) return args.usageError("--add needs --id USERID");
    auto home = openUtilHome(args);
    if (!home) return 1;
    const bool tolvi = args.has("--tolvi");
    platform::RunLoop loop;
    platform::NotificationCenter centre;
    // The services hold plain pointers to the loop, the notification centre and the home's
    // utility, and one callback refers to home itself. All of these are declared earlier than the
    // user item, so they are destroyed after it; keep that order when adding a service.
    LRCurrentUserServices services;
    services.utility = &home->utility;
    services.deviceIdentifier = [&home] { return home->device.uniqueGlobalDeviceIdentifier(); };
    services.mainLoop = &loop;
    services.notifications = &centre;
    // The flag reaches the user item through this callback alone: 1 with --tolvi, 0 without.
    services.userLoginType = [tolvi] { return tolvi ? 1 : 0; };

    // Made before anything is read: it moves clear-text passwords of an
    // earlier version into the credential store.
    auto user = std::make_shared<LRCurrentUserItem>(services);
    if (!account.empty()) {
        // A missing or empty first line ends the command before any field is set, so no
        // half-filled login is saved. Only the newline is dropped; spaces around the password stay
        // part of it.
        std::string secret;
        if (!std::getline(std::cin, secret) || secret.empty())
            return args.usageError(
                "--add reads the password from the first line of standard input");
        // Registered before the password is handed to the user item, so the setters and the save
        // below already run with it registered.
        platform::registerSecret(secret);
        const std::string name = args.text("--name");
        // The save takes no arguments and works from the item's fields, so each of them has to be
        // set before it is called.
        user->ID.set(args.number("--id"));
        user->userName.set(account);
        user->password.set(secret);
        user->setPhoneNum(static_cast<int>(args.number("--photo")));
        // Without --name the item gets an absent name, not an empty one.
        user->setName(name.empty() ? model::OptionalText() : model::OptionalText(name));
        user->saveCurrentUserLogIn();
        std::printf("saved account=%s userID=%" PRId64 "\n", account.c_str(), user->ID.get());
    }

    // Fetched after the save, so a login just added can show up in the listing. Having no list at
    // all is a normal result with exit code 0, not a failure.
    auto accounts = home->utility.getAccountUserList();
    if (!accounts) {
        std::printf("no saved accounts\n");
        return 0;
    }
    for (const auto& record : *accounts) {
        // A record may lack a key: find then gives null, and the column shows (nil) instead of the
        // pointer being followed.
        auto text = [&record](const char* key) {
            const platform::Value* v = record.find(key);
            return v ? utilValueText(*v) : std::string("(nil)");
        };
        // The lookup result is reduced to yes or no within this expression, so the password has no
        // variable that the printf below could pick up by mistake.
        const bool hasPassword =
            LRCurrentUserItem::passwordOfSavedAccount(services, record).has_value();
        // Each text() call returns a temporary string that lives until the end of this statement,
        // so the c_str() pointers stay valid while printf runs.
        std::printf("account=%s name=%s userID=%s photoNum=%s tolvi=%s password=%s\n",
                    text(LRCurrentUserItem::kRecordUDID).c_str(),
                    text(LRCurrentUserItem::kRecordName).c_str(),
                    text(LRCurrentUserItem::kRecordUserID).c_str(),
                    text(LRCurrentUserItem::kRecordPhotoNum).c_str(),
                    text(LRCurrentUserItem::kRecordTolvi).c_str(),
                    hasPassword ? "(in the credential store)" : "(none)");
    }
    return 0;
}

// The object sits at namespace scope, so its constructor registers the command during static
// initialization and nothing here has to call it. The limits on --id and --photo are set in this
// table and are not checked again in runSavedLogins.
UtilCommandRegistration utilSavedLoginsRegistration({
    .name = "saved-logins",
    .summary = "the saved accounts of the login page",
    .about = "Lists the saved accounts (account name, display name, user id, photo number, "
             "outside-platform flag, whether a password is stored), never a password. --add "
             "first saves a login as a successful login does, with the password read from the "
             "first line of standard input.",
    .options = Options()
                   .text("--home", "DIR", kHomeHelp)
                   .text("--add", "ACCOUNT", "saves a login of this account first")
                   .nonEmpty()
                   .number("--id", "USERID", 1, kMaxId, "its user id (with --add)")
                   .text("--name", "NICK", "its display name (with --add)")
                   .number("--photo", "N", 0, kMaxPhoto, "its photo number (with --add)")
                   .flag("--tolvi", "an outside-platform login (with --add)"),
    .run = runSavedLogins,
});

}  // namespace
}  // namespace driver
