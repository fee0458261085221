#include "app/room/richtext/TQPictureQueueEnvironment.h"

#include "services/pictures/LRDownImageQueue.h"

TQPictureQueueEnvironment::TQPictureQueueEnvironment(services::pictures::LRDownImageQueue& queue,
                                                     platform::NotificationCenter& center)
    : queue_(queue), center_(center) {}

void TQPictureQueueEnvironment::addDownImageWithImageUrl(const std::string& url, int32_t saveType) {
    queue_.addDownImageWithImageUrl(url, saveType);
}
