/*
 * Holds the process-wide environment that model items query, and the default answers of its base
 * class. The defaults lead to the platform's main run loop, strings table, steady clock and
 * settings. The installed object sits in one slot guarded by a mutex, and a default one is made
 * when the slot is found empty.
 */
#include "model/items/ItemEnvironment.h"

#include "model/items/ItemSettingKeys.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringsTable.h"

namespace model {

ItemHosts ItemHosts::fromSettings(const platform::Settings& s) {
    ItemHosts h;
    h.pictureHost = s.getString(settings::kPictureHost, settings::kPictureHostDefault);
    h.uploadPictureHost =
        s.getString(settings::kUploadPictureHost, settings::kUploadPictureHostDefault);
    h.activityHost = s.getString(settings::kActivityHost, settings::kActivityHostDefault);
    h.oldProductSiteHost =
        s.getString(settings::kOldProductSiteHost, settings::kOldProductSiteHostDefault);
    h.emotionsHost = s.getString(settings::kEmotionsHost, settings::kEmotionsHostDefault);
    return h;
}

platform::RunLoop& LRItemEnvironment::mainLoop() {
    return platform::RunLoop::main();
}

std::string LRItemEnvironment::localizedString(const std::string& key,
                                               const std::string& defaultText) {
    return platform::localizedString(key, defaultText);
}

platform::Clock& LRItemEnvironment::clock() {
    return platform::steadyClock();
}

const ItemHosts& LRItemEnvironment::hosts() {
    // The settings are read once, at the first call; later changes to them do not reach these
    // hosts. Initialising a local static is thread-safe, so no lock is needed.
    static const ItemHosts h = ItemHosts::fromSettings(platform::Settings::instance());
    return h;
}

namespace {

platform::Mutex& envMutex() {
    static platform::Mutex m;
    return m;
}

std::shared_ptr<LRItemEnvironment>& envSlot() {
    // Local statics are built at first use, so the slot and its mutex work even during another
    // file's static initialisation.
    static std::shared_ptr<LRItemEnvironment> env;
    return env;
}

}  // namespace

std::shared_ptr<LRItemEnvironment> itemEnvironment() {
    platform::MutexLock lock(envMutex());
    auto& env = envSlot();
    // Also applies after setItemEnvironment(nullptr): the next call installs a fresh default. The
    // caller gets its own shared_ptr, so a replaced environment lives until its last user lets go.
    if (!env) env = std::make_shared<LRItemEnvironment>();
    return env;
}

void setItemEnvironment(std::shared_ptr<LRItemEnvironment> env) {
    platform::MutexLock lock(envMutex());
    envSlot() = std::move(env);
}

}  // namespace model
