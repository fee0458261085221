/*
 * Keeps the one picture source that the image views share, and answers the queue-backed source's
 * calls by passing them on. Decoded and stored pictures come from the queue's cache, paths from
 * the utility object, and downloads go to the queue, so LRQueuePictureSource holds no pictures
 * itself.
 */
#include "app/widgets/LRPictureSource.h"

#include "model/utility/LRUitily.h"
#include "services/pictures/LRDownImageQueue.h"
#include "services/pictures/PictureSettingKeys.h"

namespace {

// Made on first use and returned by reference, so setShared() can replace the pointer in place.
std::shared_ptr<LRPictureSource>& installed() {
    static std::shared_ptr<LRPictureSource> source = std::make_shared<LRPictureSource>();
    return source;
}

}  // namespace

std::shared_ptr<LRPictureSource> LRPictureSource::shared() {
    return installed();
}

void LRPictureSource::setShared(std::shared_ptr<LRPictureSource> source) {
    // Null puts a fresh base source back, so shared() never returns null.
    installed() = source ? std::move(source) : std::make_shared<LRPictureSource>();
}

gfx::ImagePtr LRPictureSource::storedPicture(const std::string& path) {
    return gfx::Image::fromFile(path, services::pictures::keys::kMaxPixelsDefault);
}

gfx::ImagePtr LRQueuePictureSource::cachedPicture(const std::string& url) {
    return queue_.cache().find(url);
}

gfx::ImagePtr LRQueuePictureSource::storedPicture(const std::string& path) {
    // The queue's own pixel limit applies here, not the default one of the base class.
    return queue_.cache().pictureAtPath(path, queue_.maxPixels());
}

std::optional<std::string> LRQueuePictureSource::localPath(const std::string& fileName,
                                                           int32_t saveType) const {
    switch (saveType) {
        case services::pictures::kSaveDocuments:
            return utility_.PathAtDocument(fileName);
        case services::pictures::kSaveTemporary:
            return utility_.PathAtTemporary(fileName);
        case services::pictures::kSaveUserPhoto:
            return utility_.PathAtDocumentUserPhoto(fileName);
        default:
            return std::nullopt;
    }
}

void LRQueuePictureSource::addDownImageWithImageUrl(const std::string& url, int32_t saveType) {
    queue_.addDownImageWithImageUrl(url, saveType);
}
