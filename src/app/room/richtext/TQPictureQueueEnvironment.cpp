/*
 * Connects the rich text to the download queue, the notification centre and the utility it was
 * built with. It mostly forwards calls; imageAtPath also gives the shared picture the name of its
 * file.
 */
#include "app/room/richtext/TQPictureQueueEnvironment.h"

#include "model/utility/LRUitily.h"
#include "services/pictures/LRDownImageQueue.h"

TQPictureQueueEnvironment::TQPictureQueueEnvironment(services::pictures::LRDownImageQueue& queue,
                                                     platform::NotificationCenter& center,
                                                     LRUitily& utility)
    : queue_(queue), center_(center), utility_(utility) {}

gfx::ImagePtr TQPictureQueueEnvironment::imageAtPath(const std::string& path) {
    // A null result is passed on, and TQImageStyle::pictureToDraw then tries its default picture.
    gfx::ImagePtr picture = queue_.cache().pictureAtPath(path, queue_.maxPixels());
    if (!picture) return nullptr;
    // Named for dumps and recordings, over the same pixels.
    const size_t slash = path.find_last_of('/');
    // "/a/b.png" gives "b.png"; a path without a slash is used whole. A picture that already has
    // this name is returned as it is.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return picture->name() == name ? picture : picture->named(name);
}

void TQPictureQueueEnvironment::addDownImageWithImageUrl(const std::string& url, int32_t saveType) {
    queue_.addDownImageWithImageUrl(url, saveType);
}

std::optional<std::string> TQPictureQueueEnvironment::pathAtDocument(const std::string& name) {
    return utility_.PathAtDocument(name);
}
