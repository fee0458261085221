/*
 * Gives the rich-text label its decoded pictures, chat-face list, measurer and process-wide
 * services, each behind a virtual method so that a subclass can replace it. Both picture lookups
 * end in cachedImage and differ in whether a cached entry is reused outright or first compared
 * with the file. The picture map and the face list belong to one environment object and have no
 * lock; sharedMutex covers only the pointer to the shared environment, which is made on first use.
 */
#include "app/room/richtext/TQTextStyleEnvironment.h"

#include <sys/stat.h>

#include <atomic>

#include "app/widgets/LRImageCategory.h"
#include "model/items/ItemEnvironment.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MainLoop.h"

namespace {

platform::Mutex sharedMutex;
std::shared_ptr<TQTextStyleEnvironment> sharedEnv GUARDED_BY(sharedMutex);

}  // namespace

TQTextStyleEnvironment::TQTextStyleEnvironment() = default;
TQTextStyleEnvironment::~TQTextStyleEnvironment() = default;

TQTextMeasurer& TQTextStyleEnvironment::measurer() {
    return measurer_;
}

gfx::ImagePtr TQTextStyleEnvironment::cachedImage(const std::string& path, const std::string& name,
                                                  bool fixed) {
    auto it = images_.find(path);
    // A fixed entry is returned before any file access, even when its picture is null, so a bundle
    // picture once found missing costs no further stat.
    if (fixed && it != images_.end()) return it->second.image;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // A missing file gets size -1 and time 0, a stamp that matches on the next call and changes
    // once the file appears.
    const int64_t size = exists ? int64_t(st.st_size) : -1;
    // Seconds and nanoseconds are joined, so 5 s and 20 ns give 5000000020, and two writes within
    // one second can still differ.
    const int64_t timeNs =
        exists ? int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : 0;
    if (it != images_.end() && it->second.size == size && it->second.timeNs == timeNs)
        return it->second.image;
    // The stamp was taken before decoding, so a file rewritten in the meantime shows a different
    // stamp on the next call and is read again.
    gfx::ImagePtr image = exists ? gfx::Image::fromFile(path) : nullptr;
    if (image) image = image->named(name);
    // Reaching 512 entries empties the whole map, which also invalidates the iterator found above;
    // it must not be used from here on.
    if (images_.size() >= kImageCacheCapacity) images_.clear();
    images_[path] = {timeNs, size, image};
    return image;
}

gfx::ImagePtr TQTextStyleEnvironment::bundleImage(const std::string& name,
                                                  const std::string& type) {
    if (name.empty() || type.empty()) return nullptr;
    if (!LRImageCategory::isSafeName(name) || !LRImageCategory::isSafeName(type)) return nullptr;
    return cachedImage(LRImageCategory::bundlePath() + "/" + name + "." + type, name, true);
}

std::optional<std::string> TQTextStyleEnvironment::pathAtDocument(const std::string& name) {
    return LRUitily::defaultUitily().PathAtDocument(name);
}

gfx::ImagePtr TQTextStyleEnvironment::imageAtPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return cachedImage(path, slash == std::string::npos ? path : path.substr(slash + 1), false);
}

const model::ChatFaceList& TQTextStyleEnvironment::chatFaceList() {
    // The list is a resource of the application: it does not change while
    // the process runs.
    if (!faces_) faces_ = model::loadChatFaceList();
    return *faces_;
}

std::string TQTextStyleEnvironment::emotionsHost() {
    return model::itemEnvironment()->hosts().emotionsHost;
}

void TQTextStyleEnvironment::addDownImageWithImageUrl(const std::string& url, int32_t saveType) {
    static std::atomic<bool> told{false};
    // exchange lets exactly one caller see false, so the warning appears once per process even
    // when several threads ask together.
    if (!told.exchange(true))
        RC_LOGW(
            "TQTextStyleEnvironment: no download service installed; pictures to download "
            "keep their default picture");
}

platform::NotificationCenter& TQTextStyleEnvironment::notifications() {
    return platform::NotificationCenter::defaultCenter();
}

platform::RunLoop& TQTextStyleEnvironment::mainLoop() {
    return ui::mainLoop();
}

std::shared_ptr<TQTextStyleEnvironment> TQTextStyleEnvironment::shared() {
    platform::MutexLock lock(sharedMutex);
    if (!sharedEnv) sharedEnv = std::make_shared<TQTextStyleEnvironment>();
    return sharedEnv;
}

// Labels keep the environment they took at construction, so a change here reaches only later calls
// of shared().
void TQTextStyleEnvironment::setShared(std::shared_ptr<TQTextStyleEnvironment> env) {
    platform::MutexLock lock(sharedMutex);
    sharedEnv = std::move(env);
}
