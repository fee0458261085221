// A button whose background picture (normal state) is a picture on the
// service's web hosts: the twin of LRImageView. Given a URL and a save type it
// shows the stored copy at once when there is one (by the URL's last path
// component, which must be a plain file name), otherwise it queues the
// download and shows the picture when the download is announced under the
// URL. Only the latest URL is followed: a download of an earlier one that
// arrives later changes nothing. A failed download announces nothing and
// the button keeps what it showed.
//
// An announcement may come on any thread: the picture travels inside the hop
// to the main loop (willImage), and a hop made for an earlier URL (or for a
// button that is gone) sets nothing.
//
// Thread: the main thread (the notification handler excepted).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/widgets/LRPictureSource.h"
#include "platform/ui/Button.h"

class LRButtonView : public ui::Button {
  public:
    explicit LRButtonView(const ui::Rect& frame = {});
    ~LRButtonView() override;
    const char* className() const override { return "LRButtonView"; }

    // setImageViewWithPath:saveLocalType:. An empty URL leaves the button as
    // it was (and keeps following the earlier URL).
    void setImageViewWithPath(const std::string& url, int32_t saveType);
    // Observes the notification named by a non-empty URL.
    void addObserverOfImage(const std::string& url);

    // The picture the last announcement of the current URL brought.
    const gfx::ImagePtr& willImage() const { return willImage_; }
    std::shared_ptr<LRPictureSource> pictureSource() const;
    void setPictureSource(std::shared_ptr<LRPictureSource> source) { source_ = std::move(source); }
    // The URL observed now; empty when none.
    const std::string& observedUrl() const { return observedUrl_; }

  private:
    void stopObserving();
    // updateImageWithNotiPart: the background picture for the normal state,
    // when the hop belongs to the current observation.
    void updateImageWithNotiPart(uint64_t observation);

    std::shared_ptr<LRPictureSource> source_;
    std::shared_ptr<LRPictureSource> observed_;
    std::string observedUrl_;
    uint64_t observation_ = 0;
    gfx::ImagePtr willImage_;
};
