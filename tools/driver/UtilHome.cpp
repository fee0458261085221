/*
 * Opens the application home for the utility subcommands and formats values for them. openUtilHome
 * picks and creates the folders, makes them the shared ones, and then builds a UtilHome, whose
 * stores and utility object work on its own copy of the folders.
 */
#include "tools/driver/UtilHome.h"

#include <cstdio>
#include <ctime>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Settings.h"

namespace driver {

namespace {

// The environment holds pointers into h, so h must stay at its address while they are in use.
LRUitily::Environment environmentOf(UtilHome& h) {
    LRUitily::Environment env;
    env.defaults = &h.defaults;
    env.credentials = &h.credentials;
    env.folders = &h.folders;
    env.settings = &platform::Settings::instance();
    env.clock = &platform::steadyClock();
    return env;
}

}  // namespace

// Members are initialized in declaration order: folders first, since the stores are built from it,
// and utility last, since it takes pointers to them.
UtilHome::UtilHome(const platform::AppFolders& f)
    : folders(f),
      defaults(platform::UserDefaults::forFolders(folders, platform::Settings::instance())),
      credentials(platform::CredentialStore::forFolders(folders, platform::Settings::instance())),
      device(platform::DeviceInfo::forFolders(folders, platform::Settings::instance())),
      utility(environmentOf(*this)) {}

std::unique_ptr<UtilHome> openUtilHome(const Args& args) {
    const std::string home = args.text("--home");
    platform::AppFolders folders =
        home.empty() ? platform::AppFolders::fromSettings(platform::Settings::instance())
                     : platform::AppFolders(
                           home, platform::Settings::instance().getString("/utility/resources"));
    if (!folders.create()) {
        args.failure("cannot make the home " + folders.home());
        return nullptr;
    }
    // Shared only after create() succeeded, and before the stores are built.
    platform::AppFolders::useShared(folders);
    return std::make_unique<UtilHome>(folders);
}

std::string utilValueText(const platform::Value& v) {
    using T = platform::Value::Type;
    switch (v.type()) {
        case T::Null:
            return "(nil)";
        case T::Bool:
            return v.toBool() ? "true" : "false";
        case T::Int:
            return std::to_string(v.toInt());
        case T::String:
            return *v.string();
        // Printed in UTC, so 0 seconds gives 1970-01-01T00:00:00Z.
        case T::Date: {
            time_t t = static_cast<time_t>(v.date()->seconds);
            struct tm tm;
            gmtime_r(&t, &tm);
            char buf[32];
            std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
            return buf;
        }
        // Compact JSON on one line; invalid UTF-8 is replaced, where the default handler would
        // throw.
        default:
            return v.toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

}  // namespace driver
