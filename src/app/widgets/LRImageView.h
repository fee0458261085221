// An image view for pictures on the service's web hosts (room pictures, head
// photos, gift and activity pictures). Given a URL and a save type it shows
// the stored copy when there is one (looked up by the URL's last path
// component, which must be a plain file name), otherwise it queues the
// download and shows the picture when the download is announced under the
// URL. It keeps listening to that URL until the next URL or its end, so a
// later download of the same URL updates it again.
//
// An announcement may come on any thread: the picture travels inside the hop
// to the main loop, and a hop made for an earlier URL (or for a view that is
// gone) shows nothing.
//
// Thread: the main thread (the notification handler excepted).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/widgets/LRPictureSource.h"
#include "platform/ui/ImageView.h"

class LRImageView : public ui::ImageView {
  public:
    LRImageView();
    explicit LRImageView(const ui::Rect& frame);
    ~LRImageView() override;
    const char* className() const override { return "LRImageView"; }

    // setImageViewWithPath:saveLocalType:. An empty URL ends the earlier
    // observation and leaves the picture as it is.
    void setImageViewWithPath(const std::string& url, int32_t saveType);
    // Observes the notification named by a non-empty URL (any sender).
    void addObserverOfImage(const std::string& url);

    // The source used (the shared one unless set).
    std::shared_ptr<LRPictureSource> pictureSource() const;
    void setPictureSource(std::shared_ptr<LRPictureSource> source) { source_ = std::move(source); }
    // The URL observed now; empty when none.
    const std::string& observedUrl() const { return observedUrl_; }

  private:
    void stopObserving();
    // updateImageWithNotiPart: shows the picture of an observation that is
    // still the current one.
    void updateImageWithNotiPart(uint64_t observation, const gfx::ImagePtr& picture);

    std::shared_ptr<LRPictureSource> source_;
    // The source whose centre the observation is registered with, kept for
    // its removal.
    std::shared_ptr<LRPictureSource> observed_;
    std::string observedUrl_;
    // Counts observations: a hop carries the number of its own.
    uint64_t observation_ = 0;
};
