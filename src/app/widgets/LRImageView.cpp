#include "app/widgets/LRImageView.h"

#include <any>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/ui/MainLoop.h"
#include "services/pictures/LRDownImageOperation.h"

LRImageView::LRImageView() : LRImageView(ui::Rect{}) {}

LRImageView::LRImageView(const ui::Rect& frame) : ui::ImageView(frame) {}

LRImageView::~LRImageView() {
    stopObserving();
}

std::shared_ptr<LRPictureSource> LRImageView::pictureSource() const {
    return source_ ? source_ : LRPictureSource::shared();
}

void LRImageView::stopObserving() {
    // A hop already on its way carries an older number and shows nothing.
    ++observation_;
    if (observed_) observed_->notifications().removeObserver(this);
    observed_ = nullptr;
    observedUrl_.clear();
}

void LRImageView::setImageViewWithPath(const std::string& url, int32_t saveType) {
    stopObserving();
    if (url.empty()) return;
    std::shared_ptr<LRPictureSource> source = pictureSource();
    // The copy other views show already.
    if (gfx::ImagePtr picture = source->cachedPicture(url)) {
        setImage(picture);
        return;
    }
    if (saveType == services::pictures::kSaveDocuments ||
        saveType == services::pictures::kSaveTemporary ||
        saveType == services::pictures::kSaveUserPhoto) {
        // The name the download stores the picture under; a name that is no
        // plain file name has no stored copy.
        if (auto name = services::pictures::pictureFileName(url)) {
            if (auto path = source->localPath(*name, saveType)) {
                if (gfx::ImagePtr picture = source->storedPicture(*path)) {
                    setImage(picture);
                    return;
                }
                // An unreadable copy is fetched again (the download replaces it).
                RC_LOGW("LRImageView: the stored picture %s cannot be read", name->c_str());
            }
        }
    }
    source->addDownImageWithImageUrl(url, saveType);
    addObserverOfImage(url);
}

void LRImageView::addObserverOfImage(const std::string& url) {
    if (url.empty()) return;
    if (observed_) observed_->notifications().removeObserver(this);
    ++observation_;
    observed_ = pictureSource();
    platform::NotificationCenter& center = observed_->notifications();
    observedUrl_ = url;
    // Everything the handler needs is copied in: it may run on the
    // download's thread, where it touches nothing of the view.
    std::weak_ptr<ui::View> weak = weak_from_this();
    const uint64_t observation = observation_;
    platform::RunLoop* loop = &ui::mainLoop();
    center.addObserver(this, url, [weak, observation, loop](const platform::Notification& n) {
        const gfx::ImagePtr* picture = std::any_cast<gfx::ImagePtr>(&n.object);
        if (!picture || !*picture) return;
        loop->post([weak, observation, image = *picture] {
            if (auto view = weak.lock())
                static_cast<LRImageView*>(view.get())->updateImageWithNotiPart(observation, image);
        });
    });
}

void LRImageView::updateImageWithNotiPart(uint64_t observation, const gfx::ImagePtr& picture) {
    if (observation != observation_) return;
    setImage(picture);
}
