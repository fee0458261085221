#include "app/room/richtext/TQPictureQueueEnvironment.h"

#include "model/utility/LRUitily.h"
#include "services/pictures/LRDownImageQueue.h"

TQPictureQueueEnvironment::TQPictureQueueEnvironment(services::pictures::LRDownImageQueue& queue,
                                                     platform::NotificationCenter& center,
                                                     LRUitily& utility)
    : queue_(queue), center_(center), utility_(utility) {}

void TQPictureQueueEnvironment::addDownImageWithImageUrl(const std::string& url, int32_t saveType) {
    queue_.addDownImageWithImageUrl(url, saveType);
}

std::optional<std::string> TQPictureQueueEnvironment::pathAtDocument(const std::string& name) {
    return utility_.PathAtDocument(name);
}
