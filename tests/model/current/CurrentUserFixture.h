// A home of the test's own (user defaults, credential store, Documents)
// with a utility, a manual clock, a main loop and a notification centre over
// it, and the current-user services made from them.
#pragma once

#include <memory>
#include <string>

#include "model/current/LRCurrentUserServices.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/ScratchDir.h"

namespace rctest {

// The members are declared in the order in which they need each other: the paths come from the
// scratch directory and the loop takes the clock. Changing the order would use members before they
// are constructed. Destruction runs the other way, so the utility goes before the objects its raw
// pointers lead to.
struct CurrentUserHome {
    CurrentUserHome()
        : folders(scratch.file("home"), RC_SOURCE_DIR "/resources"),
          defaults(defaultsPath()),
          credentials(credentialsPath()),
          loop(clock) {
        // The directories have to exist before a test writes a file into them.
        folders.create();
        LRUitily::Environment env;
        env.defaults = &defaults;
        env.credentials = &credentials;
        env.folders = &folders;
        env.settings = &settings;
        env.clock = &clock;
        utility = std::make_unique<LRUitily>(env);
    }

    std::string defaultsPath() const { return scratch.file("home/defaults.json"); }
    std::string credentialsPath() const { return scratch.file("home/credentials.json"); }
    std::string documentsFile(const std::string& name) const {
        return folders.documents() + "/" + name;
    }
    std::string fileText(const std::string& path) const {
        // A file that cannot be read gives an empty text and not an error.
        return platform::readFileText(path).value_or("");
    }

    // The result holds raw pointers and callbacks into this object, so the home must outlive the
    // users made from it and must not be moved. The callbacks read identifier, login type and
    // network flag when called; a test may change these between two calls.
    LRCurrentUserServices services() {
        LRCurrentUserServices s;
        s.utility = utility.get();
        s.deviceIdentifier = [this] { return deviceIdentifier; };
        s.mainLoop = &loop;
        s.notifications = &centre;
        s.userLoginType = [this] { return loginType; };
        s.isWWANStatu = [this] { return cellular; };
        return s;
    }

    ScratchDir scratch;
    platform::AppFolders folders;
    platform::UserDefaults defaults;
    platform::CredentialStore credentials;
    platform::Settings settings;
    platform::ManualClock clock;
    platform::RunLoop loop;
    platform::NotificationCenter centre;
    std::unique_ptr<LRUitily> utility;
    std::string deviceIdentifier = "02:00:00:00:00:01";
    int loginType = 0;
    bool cellular = true;
};

}  // namespace rctest
