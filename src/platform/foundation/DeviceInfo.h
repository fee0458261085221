// The installation identifier: six bytes drawn once from the system's random
// source, kept in a file under the application home and shown in hardware
// address form ("%02X:%02X:%02X:%02X:%02X:%02X", 17 characters). It names
// neither the device nor any network interface; every later call, also after
// a restart, gives the same text.
//
// Threads: every method may be called from any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Mutex.h"

namespace platform {

class AppFolders;
class Settings;

class DeviceInfo {
  public:
    DeviceInfo(std::string idFile, std::string bundleIdentifier);
    // /utility/installationIdFile under the home, /utility/bundleIdentifier.
    static DeviceInfo forFolders(const AppFolders& folders, const Settings& settings);
    static DeviceInfo& shared();

    // The identifier text; made and stored at the first call. When it cannot
    // be stored it is still kept for this process (logged).
    std::string macaddress();
    std::string uniqueGlobalDeviceIdentifier() { return macaddress(); }
    // MD5 of the identifier text followed by the bundle identifier, as 32
    // lower-case hexadecimal digits.
    std::string uniqueDeviceIdentifier();

  private:
    std::string idFile_;
    std::string bundleIdentifier_;
    Mutex mutex_;
    std::optional<std::string> id_ GUARDED_BY(mutex_);
};

}  // namespace platform
