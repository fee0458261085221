// Where the image views' remote pictures come from: the decoded copy all
// views share, the stored copy of a picture by its save type, the hub's
// picture queue for the rest, and the
// notification centre that announces each finished download under its URL
// (the picture as the object). The application installs the one over the
// utility object and the picture queue; tests install their own.
//
// Threads: shared() and setShared() on the main thread; the source's methods
// are called on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/gfx/Image.h"

namespace services::pictures {
class LRDownImageQueue;
}
class LRUitily;

class LRPictureSource {
  public:
    virtual ~LRPictureSource() = default;

    // The full path of the stored copy of a plain file name for save type 1
    // (Documents), 2 (the temporary "RoomPic") or 3 ("userPhoto"), when that
    // file exists; none for any other type.
    virtual std::optional<std::string> localPath(const std::string& fileName,
                                                 int32_t saveType) const {
        return std::nullopt;
    }
    // The decoded picture of a URL that every view showing it shares; null
    // when none is kept.
    virtual gfx::ImagePtr cachedPicture(const std::string& url) { return nullptr; }
    // The picture of a stored copy (a remote picture: the pixel limit holds).
    virtual gfx::ImagePtr storedPicture(const std::string& path);
    // Queues the download (addDownImageWithImageUrl:saveLocalType:).
    virtual void addDownImageWithImageUrl(const std::string& url, int32_t saveType) {}
    virtual platform::NotificationCenter& notifications() {
        return platform::NotificationCenter::defaultCenter();
    }

    // The installed source; one that finds nothing and downloads nothing
    // until the application installs its own.
    static std::shared_ptr<LRPictureSource> shared();
    static void setShared(std::shared_ptr<LRPictureSource> source);
};

// The source over the utility object's folders and the hub's picture queue.
class LRQueuePictureSource : public LRPictureSource {
  public:
    LRQueuePictureSource(LRUitily& utility, services::pictures::LRDownImageQueue& queue,
                         platform::NotificationCenter& center)
        : utility_(utility), queue_(queue), center_(center) {}

    std::optional<std::string> localPath(const std::string& fileName,
                                         int32_t saveType) const override;
    gfx::ImagePtr cachedPicture(const std::string& url) override;
    gfx::ImagePtr storedPicture(const std::string& path) override;
    void addDownImageWithImageUrl(const std::string& url, int32_t saveType) override;
    platform::NotificationCenter& notifications() override { return center_; }

  private:
    LRUitily& utility_;
    services::pictures::LRDownImageQueue& queue_;
    platform::NotificationCenter& center_;
};
