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

namespace driver {

struct UtilHome {
    explicit UtilHome(const platform::AppFolders& f);
    platform::AppFolders folders;
    platform::UserDefaults defaults;
    platform::CredentialStore credentials;
    platform::DeviceInfo device;
    LRUitily utility;
};

// Takes --home DIR out of args. Null (message printed) when the home cannot
// be made.
std::unique_ptr<UtilHome> openUtilHome(std::vector<std::string>& args);

// One value as the subcommands print it.
std::string utilValueText(const platform::Value& v);

}  // namespace driver
