// What the rich-text label stands on: its measurer, where pictures are found
// (the bundle, the Documents folder), the chat-face list and the emotions
// host the control parser reads, the download service and the notification
// centre its notices arrive on, and the loop that "on the main thread" means.
//
// The default reads the bundle folder of LRImageCategory, the Documents
// folder of LRUitily, the process's settings and notification centre; it has
// no download service (a request is logged and dropped) until the
// application shell installs one (TQPictureQueueEnvironment over the
// composition's picture queue). Tests install their own.
//
// Decoded pictures are kept, so a row's badges are not read again on every
// draw: bundle pictures (and their absence) for good, as the bundle does not
// change while the process runs; Documents files while their size and time
// stay the same.
//
// Thread: the main thread, except addDownImageWithImageUrl (any thread).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/room/richtext/TQTextMeasurer.h"
#include "model/messages/ControlString.h"
#include "platform/gfx/Image.h"

namespace platform {
class NotificationCenter;
class RunLoop;
}  // namespace platform

class TQTextStyleEnvironment {
  public:
    // The save kind of the Documents folder (the download service's type 1).
    static constexpr int32_t kSaveDocuments = 1;

    TQTextStyleEnvironment();
    virtual ~TQTextStyleEnvironment();

    virtual TQTextMeasurer& measurer();

    // The bundle picture "<name>.<type>"; nullptr when it is missing, the name
    // is empty or not a plain file name.
    virtual gfx::ImagePtr bundleImage(const std::string& name, const std::string& type);
    // The full path of a Documents file when it exists (PathAtDocument:).
    virtual std::optional<std::string> pathAtDocument(const std::string& name);
    // The picture in a file; nullptr when it does not decode.
    virtual gfx::ImagePtr imageAtPath(const std::string& path);

    // The chat-face list (read once) and the emotion pictures' host.
    virtual const model::ChatFaceList& chatFaceList();
    virtual std::string emotionsHost();

    // Asks the download service for the URL, saved as saveType.
    virtual void addDownImageWithImageUrl(const std::string& url, int32_t saveType);
    virtual platform::NotificationCenter& notifications();
    virtual platform::RunLoop& mainLoop();

    // Never null.
    static std::shared_ptr<TQTextStyleEnvironment> shared();
    // Null restores the default.
    static void setShared(std::shared_ptr<TQTextStyleEnvironment> env);

  protected:
    // The picture of a file, named for dumps and recordings; checked
    // against the file's size and time at each call unless fixed.
    gfx::ImagePtr cachedImage(const std::string& path, const std::string& name, bool fixed);

  private:
    struct CachedImage {
        int64_t timeNs = 0;
        int64_t size = -1;
        gfx::ImagePtr image;
    };
    static constexpr size_t kImageCacheCapacity = 512;
    TQPangoMeasurer measurer_;
    std::optional<model::ChatFaceList> faces_;
    std::unordered_map<std::string, CachedImage> images_;
};
