// The rich text's environment in the application: downloads go to the HTTP
// hub's picture queue, which saves them in the Documents folder of the
// utility given and posts the URL's notice on the centre given; the
// Documents pictures are the queue's shared decoded copies, under its pixel
// limit.
//
// Thread: as TQTextStyleEnvironment; the queue takes requests from any thread.
#pragma once

#include "app/room/richtext/TQTextStyleEnvironment.h"

class LRUitily;

namespace services::pictures {
class LRDownImageQueue;
}

class TQPictureQueueEnvironment : public TQTextStyleEnvironment {
  public:
    // All three must outlive the environment (the process's queue, centre
    // and utility).
    TQPictureQueueEnvironment(services::pictures::LRDownImageQueue& queue,
                              platform::NotificationCenter& center, LRUitily& utility);

    gfx::ImagePtr imageAtPath(const std::string& path) override;
    void addDownImageWithImageUrl(const std::string& url, int32_t saveType) override;
    platform::NotificationCenter& notifications() override { return center_; }
    std::optional<std::string> pathAtDocument(const std::string& name) override;

  private:
    services::pictures::LRDownImageQueue& queue_;
    platform::NotificationCenter& center_;
    LRUitily& utility_;
};
