/*
 * Works out the application's folders from a home path and a resource root, creates them, and
 * looks up resource files. The shared instance is built from the settings on first use, unless
 * useShared has already put one there; one mutex guards both ways of filling it.
 */
#include "platform/foundation/AppFolders.h"

#include <cstdlib>
#include <memory>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UtilitySettingKeys.h"

#ifndef RC_RESOURCE_DIR
#define RC_RESOURCE_DIR "resources"
#endif

namespace platform {
namespace {

// Only a lone "~" or a leading "~/" is expanded: with HOME=/home/a, "~/x/" becomes "/home/a/x",
// while "~b/x" stays as it is. An unset or empty HOME gives /tmp. Trailing slashes go, since
// callers add their own, but "/" itself is kept.
std::string expandHome(std::string path) {
    if (path == "~" || path.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        path = std::string(home && *home ? home : "/tmp") + path.substr(1);
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

Mutex& sharedMutex() {
    static Mutex m;
    return m;
}

std::unique_ptr<AppFolders>& sharedSlot() {
    static std::unique_ptr<AppFolders> slot;
    return slot;
}

}  // namespace

AppFolders::AppFolders(std::string home, std::string resources)
    : home_(expandHome(home.empty() ? std::string(utilitykeys::kHomeDefault) : std::move(home))),
      resources_(resources.empty() ? builtInResources() : expandHome(std::move(resources))) {}

AppFolders AppFolders::fromSettings(const Settings& settings) {
    return AppFolders(settings.getString(utilitykeys::kHome, utilitykeys::kHomeDefault),
                      settings.getString(utilitykeys::kResources));
}

AppFolders& AppFolders::shared() {
    MutexLock lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_unique<AppFolders>(fromSettings(Settings::instance()));
    return *slot;
}

void AppFolders::useShared(const AppFolders& folders) {
    MutexLock lock(sharedMutex());
    auto& slot = sharedSlot();
    // Assigned in place, so references already returned by shared() still point to a live object.
    if (slot)
        *slot = folders;
    else
        slot = std::make_unique<AppFolders>(folders);
}

std::string AppFolders::inHome(std::string_view relative) const {
    return home_ + "/" + std::string(relative);
}

bool AppFolders::create() const {
    // Stops at the first folder that fails; those made before it stay.
    return ensureDirectory(home_) && ensureDirectory(documents()) && ensureDirectory(tmp()) &&
           ensureDirectory(library());
}

std::optional<std::string> AppFolders::pathForResource(std::string_view name,
                                                       std::string_view type) const {
    // Each part is checked before it joins the path. "logo" with type "png" and "logo.png" with an
    // empty type both lead to "logo.png" under resources_.
    if (!isPlainName(name, "resource name")) return std::nullopt;
    std::string file(name);
    if (!type.empty()) {
        if (!isPlainName(type, "resource type")) return std::nullopt;
        file += "." + std::string(type);
    }
    std::string path = resources_ + "/" + file;
    if (!fileExists(path)) return std::nullopt;
    return path;
}

std::string AppFolders::builtInResources() {
    return RC_RESOURCE_DIR;
}

}  // namespace platform
