// One picture download of the hub's picture queue: fetches the URL, decodes
// the bytes as a picture, counts them as picture traffic, stores them where
// the save kind says and announces the picture on the main loop under a
// notification named by the URL. A failed download, an empty answer or bytes
// that are no picture end it silently.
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

class LRBaseItem;
class LRUitily;

namespace platform {
class NotificationCenter;
class RunLoop;
}  // namespace platform

namespace services::pictures {

// Where a picture goes.
enum SaveType : int32_t {
    kSaveDocuments = 1,  // the Documents folder (gift pictures join the gift list)
    kSaveTemporary = 2,  // the temporary folder "RoomPic"
    kSaveUserPhoto = 3,  // the folder "userPhoto" of the Documents folder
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
