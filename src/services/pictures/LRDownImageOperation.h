// One picture download of the hub's picture queue: fetches the URL, decodes
// the bytes as a picture, counts them as picture traffic, stores them where
// the save kind says and announces the picture on the main loop under a
// notification named by the URL. A failed download, an empty answer or bytes
// that are no picture end it silently. The picture's size is read from its
// header and refused over the pixel limit before anything is decoded; a
// decoded picture goes into the shared cache under its URL; a failure puts
// the URL on the back-off.
//
// The stored file is named by the URL's last path component; a name that is
// not one plain component ("", ".", "..", or holding "/", "\\" or NUL once
// unescaped) is refused with a log line: nothing is stored, the picture is
// still announced.
//
// Threads: made on the caller's thread (the main loop), run on a queue
// thread; the notification is posted to the main loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/OperationQueue.h"
#include "services/pictures/PictureCache.h"
#include "services/pictures/PictureRetry.h"
#include "services/pictures/PictureSettingKeys.h"

class LRBaseItem;
class LRUitily;

namespace platform {
class NotificationCenter;
class RunLoop;
class Settings;
}  // namespace platform

namespace services::pictures {

// Where a picture goes.
enum SaveType : int32_t {
    kSaveDocuments = 1,  // the Documents folder (gift pictures join the gift list)
    kSaveTemporary = 2,  // the temporary folder "RoomPic"
    kSaveUserPhoto = 3,  // the folder "userPhoto" of the Documents folder
};

// The limits of remote pictures (settings of PictureSettingKeys.h).
struct PictureSettings {
    int64_t maxPixels = keys::kMaxPixelsDefault;
    int64_t cacheBytes = keys::kCacheBytesDefault;
    int64_t retryFirstMs = keys::kRetryFirstMsDefault;
    int64_t retryLongestMs = keys::kRetryLongestMsDefault;
    static PictureSettings fromSettings(const platform::Settings& settings);
};

// What a download stands on; one set shared by every operation of a queue.
struct DownImageEnvironment {
    // The whole content of the URL, or nullopt when the exchange failed.
    std::function<std::optional<std::string>(const std::string& url)> fetch;
    // The picture-traffic counter (addFlowNumPic of the traffic counters).
    std::function<void(int64_t bytes)> addFlowNumPic;
    LRUitily* utility = nullptr;
    platform::NotificationCenter* center = nullptr;
    platform::RunLoop* mainLoop = nullptr;
    // The pixel limit, the decoded pictures and the failed addresses; the
    // queue makes the last two from its settings when they are not given.
    int64_t maxPixels = keys::kMaxPixelsDefault;
    std::shared_ptr<PictureCache> cache;
    std::shared_ptr<PictureRetry> retry;
};

// The file name a picture URL is stored under: its last path component
// (query and fragment left out) with its escapes resolved; nullopt when that
// is not one plain component.
std::optional<std::string> pictureFileName(const std::string& url);

class LRDownImageOperation : public platform::Operation {
  public:
    LRDownImageOperation(std::shared_ptr<const DownImageEnvironment> env, std::string imageUrl,
                         int32_t saveType);
    static std::shared_ptr<LRDownImageOperation> initWithImageUrl(
        std::shared_ptr<const DownImageEnvironment> env, const std::string& imageUrl,
        int32_t saveType);

    const std::string imageUrl;
    const int32_t saveType;
    // The model object the picture belongs to; set before the operation is
    // queued, read on the queue thread afterwards.
    std::shared_ptr<LRBaseItem> objectItem;

  protected:
    void main() override;

  private:
    bool store(const std::string& bytes);
    std::shared_ptr<const DownImageEnvironment> env_;
};

}  // namespace services::pictures
