/*
 * Loads pictures from files in the bundle folder. The overload with caps builds on the one with a
 * type, which checks both parts of the file name, joins them to bundlePath() and reads the file; a
 * failure at any of these steps comes back as null. The folder is asked for on each load, so a new
 * override counts from the next picture on.
 */
#include "app/widgets/LRImageCategory.h"

#include <filesystem>

#include "app/widgets/WidgetSettings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Settings.h"

namespace {

platform::Mutex bundleMutex;
std::string bundleOverride GUARDED_BY(bundleMutex);

}  // namespace

std::string LRImageCategory::bundlePath() {
    {
        // Held only for the override; the inner block ends the lock before the settings are asked.
        platform::MutexLock lock(bundleMutex);
        if (!bundleOverride.empty()) return bundleOverride;
    }
    std::string configured = platform::Settings::instance().getString(widgets::kResourceDirKey);
    return configured.empty() ? std::string(RC_RESOURCE_DIR) : configured;
}

void LRImageCategory::setBundlePath(const std::string& path) {
    platform::MutexLock lock(bundleMutex);
    bundleOverride = path;
}

bool LRImageCategory::isSafeName(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    // The length 3 is needed: without it the string would end at the NUL, and a NUL in a name
    // would go unnoticed.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

gfx::ImagePtr LRImageCategory::imageWithName(const std::string& name) {
    return imageWithName(name, "png");
}

gfx::ImagePtr LRImageCategory::imageWithName(const std::string& name, const std::string& type) {
    if (name.empty() || type.empty()) return nullptr;
    if (!isSafeName(name) || !isSafeName(type)) {
        RC_LOGW("LRImageCategory::imageWithName refused picture name of %zu bytes", name.size());
        return nullptr;
    }
    std::string path = bundlePath() + "/" + name + "." + type;
    // With an error code passed in, a failed file check gives false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    auto image = gfx::Image::fromFile(path);
    if (!image) return nullptr;
    // Named for dumps and recordings.
    return image->named(name);
}

gfx::ImagePtr LRImageCategory::imageWithName(const std::string& name, const std::string& type,
                                             int leftCapWidth, int topCapHeight) {
    gfx::ImagePtr image = imageWithName(name, type);
    if (!image) return nullptr;
    return image->stretchable(leftCapWidth, topCapHeight);
}
