/*
 * Downloads one picture on a queue thread and passes it on. The main method fetches and decodes,
 * then updates the back-off, the cache and the traffic counter, stores the original bytes and
 * posts the decoded picture to the main loop. The environment is shared between operations, and
 * apart from fetch its members are optional: a missing one skips its step. The gift list is read,
 * extended and written back under one process-wide lock, since operations may finish at the same
 * time.
 */
#include "services/pictures/LRDownImageOperation.h"

#include <vector>

#include "model/items/LRGiftItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/gfx/Image.h"
#include "services/web/UrlText.h"

namespace services::pictures {

namespace {

// Two gift pictures finishing together must both end up in the gift list.
platform::Mutex& giftListLock() {
    static platform::Mutex lock;
    return lock;
}

void appendToGiftList(LRUitily& utility, const std::shared_ptr<LRGiftItem>& gift) {
    platform::MutexLock lock(giftListLock());
    // Reading, appending and writing back all happen under the lock; otherwise two threads could
    // start from the same list and the later write would lose the other's gift. A list not stored
    // yet starts as an empty array.
    platform::Value list =
        utility.localGiftList().value_or(platform::Value(platform::Value::Array{}));
    if (!list.array()) {
        RC_LOGW("LRDownImageOperation: the stored gift list is no list; started anew");
        list = platform::Value(platform::Value::Array{});
    }
    list.array()->push_back(platform::Value(gift));
    utility.recodeGiftListAtDocuments(list);
}

}  // namespace

PictureSettings PictureSettings::fromSettings(const platform::Settings& settings) {
    PictureSettings s;
    s.maxPixels = settings.getInt(keys::kMaxPixels, keys::kMaxPixelsDefault);
    s.cacheBytes = settings.getInt(keys::kCacheBytes, keys::kCacheBytesDefault);
    s.retryFirstMs = settings.getInt(keys::kRetryFirstMs, keys::kRetryFirstMsDefault);
    s.retryLongestMs = settings.getInt(keys::kRetryLongestMs, keys::kRetryLongestMsDefault);
    return s;
}

// The path "/pics/a.png?s=2" gives "a.png", and "/pics/" gives "pics" because trailing slashes are
// dropped. A URL with a host but no path leaves an empty name, which is refused.
std::optional<std::string> pictureFileName(const std::string& url) {
    std::string path = url;
    if (const size_t cut = path.find_first_of("?#"); cut != std::string::npos) path.resize(cut);
    // The path after the authority: "scheme://host/...".
    if (const size_t scheme = path.find("://"); scheme != std::string::npos) {
        const size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t last = path.rfind('/');
    // Escapes are undone after the split and before the check, so "a%2Fb.png" becomes "a/b.png"
    // and is refused instead of reaching into another folder.
    const std::string name =
        services::web::unescapeUrl(last == std::string::npos ? path : path.substr(last + 1));
    if (!platform::isPlainName(name, "LRDownImageOperation: picture file name"))
        return std::nullopt;
    return name;
}

LRDownImageOperation::LRDownImageOperation(std::shared_ptr<const DownImageEnvironment> env,
                                           std::string url, int32_t type)
    : platform::Operation(nullptr, "LRDownImageOperation"),
      imageUrl(std::move(url)),
      saveType(type),
      env_(std::move(env)) {}

std::shared_ptr<LRDownImageOperation> LRDownImageOperation::initWithImageUrl(
    std::shared_ptr<const DownImageEnvironment> env, const std::string& url, int32_t type) {
    return std::make_shared<LRDownImageOperation>(std::move(env), url, type);
}

void LRDownImageOperation::main() {
    // Without a fetch function the operation ends at once, with no back-off entry and no
    // notification.
    if (!env_ || !env_->fetch) return;
    const std::optional<std::string> bytes = env_->fetch(imageUrl);
    gfx::ImagePtr picture;
    if (bytes && !bytes->empty())
        picture = gfx::Image::fromData(std::vector<uint8_t>(bytes->begin(), bytes->end()),
                                       env_->maxPixels);
    // A failed fetch, an empty answer, undecodable bytes and a picture over the pixel limit all
    // end here and count as one failure for the back-off. The wait is used only for the log line
    // and is 0 when there is no back-off or no main loop.
    if (!picture) {
        const int64_t wait = env_->retry && env_->mainLoop
                                 ? env_->retry->failed(imageUrl, env_->mainLoop->clock().nowMs())
                                 : 0;
        RC_LOGD("LRDownImageOperation: no picture at %s; not asked again for %lld ms",
                services::web::redactUrl(imageUrl).c_str(), static_cast<long long>(wait));
        return;
    }
    if (env_->retry) env_->retry->succeeded(imageUrl);
    if (env_->cache) env_->cache->insert(imageUrl, picture);
    // Only bytes that decoded as a picture are counted, by their downloaded size and not by the
    // decoded one.
    if (env_->addFlowNumPic) env_->addFlowNumPic(int64_t(bytes->size()));
    // The result is not looked at: a picture that could not be stored is still announced. Storing
    // comes before posting, so a listener finds the file already written when the store succeeded.
    store(*bytes);
    if (env_->center) {
        platform::Notification n;
        n.name = imageUrl;
        n.object = picture;
        env_->center->postOnMain(std::move(n), env_->mainLoop);
    }
}

bool LRDownImageOperation::store(const std::string& bytes) {
    LRUitily* utility = env_->utility;
    if (!utility) return false;
    // Other save kinds leave before the name is worked out, so they cause no log line about a
    // refused name.
    if (saveType != kSaveDocuments && saveType != kSaveTemporary && saveType != kSaveUserPhoto)
        return false;
    const std::optional<std::string> name = pictureFileName(imageUrl);
    if (!name) return false;
    switch (saveType) {
        case kSaveDocuments: {
            const bool written = utility->saveFileAtDocmuent(bytes, *name);
            // The gift joins the list only once its file is written, so a failed write leaves the
            // list as it was. The cast gives null for a missing object or one that is no gift.
            if (written)
                if (auto gift = std::dynamic_pointer_cast<LRGiftItem>(objectItem))
                    appendToGiftList(*utility, gift);
            return written;
        }
        case kSaveTemporary:
            return utility->saveFileAtTemporary(bytes, *name);
        case kSaveUserPhoto: {
            // The user photo folder is dealt with before the path is built, and a failure there
            // ends the store without writing.
            if (!utility->createFileAtDocmentWithName(LRUitily::kUserPhotoFolder)) return false;
            const platform::AppFolders* folders = utility->environment().folders;
            if (!folders) return false;
            auto path =
                platform::joinPlainName(folders->documents() + "/" + LRUitily::kUserPhotoFolder,
                                        *name, "LRDownImageOperation: picture file name");
            return path && platform::writeFileAtomically(*path, bytes);
        }
        default:
            return false;
    }
}

}  // namespace services::pictures
