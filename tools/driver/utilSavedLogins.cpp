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

struct AddRequest {
    std::string account;
    int64_t id = 0;
    std::string name;
    int photo = 0;
    bool tolvi = false;
};

bool takeOption(std::vector<std::string>& args, const char* option, std::string& value) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != option) continue;
        if (i + 1 >= args.size()) return false;
        value = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        return true;
    }
    return true;
}

bool takeFlag(std::vector<std::string>& args, const char* flag) {
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == flag) {
            args.erase(args.begin() + static_cast<long>(i));
            return true;
        }
    return false;
}

int runSavedLogins(const std::vector<std::string>& argsIn) {
    auto args = argsIn;
    auto home = openUtilHome(args);
    if (!home) return 1;
    AddRequest add;
    std::string id, photo;
    const bool tolvi = takeFlag(args, "--tolvi");
    if (!takeOption(args, "--add", add.account) || !takeOption(args, "--id", id) ||
        !takeOption(args, "--name", add.name) || !takeOption(args, "--photo", photo) ||
        !args.empty()) {
        std::fprintf(stderr, "driver util saved-logins: unexpected arguments\n");
        return 2;
    }
    platform::RunLoop loop;
    platform::NotificationCenter centre;
    LRCurrentUserServices services;
    services.utility = &home->utility;
    services.deviceIdentifier = [&home] { return home->device.uniqueGlobalDeviceIdentifier(); };
    services.mainLoop = &loop;
    services.notifications = &centre;
    services.userLoginType = [tolvi] { return tolvi ? 1 : 0; };

    // Made before anything is read: it moves clear-text passwords of an
    // earlier version into the credential store.
    auto user = std::make_shared<LRCurrentUserItem>(services);
    if (!add.account.empty()) {
        std::string secret;
        if (!std::getline(std::cin, secret) || secret.empty()) {
            std::fprintf(stderr,
                         "driver util saved-logins: --add reads the password from the "
                         "first line of standard input\n");
            return 2;
        }
        platform::registerSecret(secret);
        user->ID.set(std::strtoll(id.c_str(), nullptr, 10));
        user->userName.set(add.account);
        user->password.set(secret);
        user->setPhoneNum(static_cast<int>(std::strtol(photo.c_str(), nullptr, 10)));
        user->setName(add.name.empty() ? model::OptionalText() : model::OptionalText(add.name));
        user->saveCurrentUserLogIn();
        std::printf("saved account=%s userID=%" PRId64 "\n", add.account.c_str(), user->ID.get());
    }

    auto accounts = home->utility.getAccountUserList();
    if (!accounts) {
        std::printf("no saved accounts\n");
        return 0;
    }
    for (const auto& record : *accounts) {
        auto text = [&record](const char* key) {
            const platform::Value* v = record.find(key);
            return v ? utilValueText(*v) : std::string("(nil)");
        };
        const bool hasPassword =
            LRCurrentUserItem::passwordOfSavedAccount(services, record).has_value();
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

UtilCommandRegistration reg(
    {"saved-logins", "[--home DIR] [--add ACCOUNT --id USERID [--name NICK] [--photo N] [--tolvi]]",
     "Lists the saved accounts (account name, display name, user id, photo number, "
     "outside-platform flag, whether a password is stored), never a password. --add first saves "
     "a login with the password read from standard input.",
     runSavedLogins});

}  // namespace
}  // namespace driver
