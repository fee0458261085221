// The application home of the `driver util` subcommands: --home DIR (else
// the setting /utility/home) with the stores and the utility object over it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "tools/driver/Args.h"

namespace driver {

struct UtilHome {
    explicit UtilHome(const platform::AppFolders& f);
    platform::AppFolders folders;
    platform::UserDefaults defaults;
    platform::CredentialStore credentials;
    platform::DeviceInfo device;
    LRUitily utility;
};

// The help of the --home DIR option of the commands that open a home.
inline constexpr const char* kHomeHelp =
    "the application home (default: the /utility/home setting)";

// The home of --home DIR (else of the settings), made when missing. Null
// (message printed) when it cannot be made.
std::unique_ptr<UtilHome> openUtilHome(const Args& args);

// One value as the subcommands print it.
std::string utilValueText(const platform::Value& v);

}  // namespace driver
