#include "app/widgets/LRPictureSource.h"

#include "model/utility/LRUitily.h"
#include "services/pictures/LRDownImageQueue.h"

namespace {

std::shared_ptr<LRPictureSource>& installed() {
    static std::shared_ptr<LRPictureSource> source = std::make_shared<LRPictureSource>();
    return source;
}

}  // namespace

std::shared_ptr<LRPictureSource> LRPictureSource::shared() {
    return installed();
}

void LRPictureSource::setShared(std::shared_ptr<LRPictureSource> source) {
    installed() = source ? std::move(source) : std::make_shared<LRPictureSource>();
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
