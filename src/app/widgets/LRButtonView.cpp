/*
 * Shows a picture, named by its URL, as the button's background. It tries the source's cached
 * picture, then a stored file, and at last asks for a download and waits for the notification
 * named by the URL. A counter, observation_, numbers the requests, so that a late picture for an
 * earlier URL cannot replace a newer one.
 */
#include "app/widgets/LRButtonView.h"

#include <any>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/ui/MainLoop.h"
#include "services/pictures/LRDownImageOperation.h"

LRButtonView::LRButtonView(const ui::Rect& frame) : ui::Button(frame) {}

LRButtonView::~LRButtonView() {
    // The source knows this button by its plain address, so the entry must go before the button
    // does.
    stopObserving();
}

std::shared_ptr<LRPictureSource> LRButtonView::pictureSource() const {
    return source_ ? source_ : LRPictureSource::shared();
}

void LRButtonView::stopObserving() {
    // A hop already on its way carries an older number and sets nothing.
    ++observation_;
    // observed_ is the source the button registered with, which need not be the one
    // pictureSource() returns now.
    if (observed_) observed_->notifications().removeObserver(this);
    observed_ = nullptr;
    observedUrl_.clear();
}

void LRButtonView::setImageViewWithPath(const std::string& url, int32_t saveType) {
    // An empty URL changes nothing: the present picture and a running request both stay.
    if (url.empty()) return;
    stopObserving();
    std::shared_ptr<LRPictureSource> source = pictureSource();
    // The copy other views show already.
    if (gfx::ImagePtr picture = source->cachedPicture(url)) {
        setBackgroundImage(picture, ui::ControlStateNormal);
        return;
    }
    // For other save types no stored copy is looked for and the download is requested at once.
    if (saveType == services::pictures::kSaveDocuments ||
        saveType == services::pictures::kSaveTemporary ||
        saveType == services::pictures::kSaveUserPhoto) {
        // A name that is no plain file name has no stored copy.
        if (auto name = services::pictures::pictureFileName(url)) {
            if (auto path = source->localPath(*name, saveType)) {
                if (gfx::ImagePtr picture = source->storedPicture(*path)) {
                    setBackgroundImage(picture, ui::ControlStateNormal);
                    return;
                }
                RC_LOGW("LRButtonView: the stored picture %s cannot be read", name->c_str());
            }
        }
    }
    source->addDownImageWithImageUrl(url, saveType);
    addObserverOfImage(url);
}

void LRButtonView::addObserverOfImage(const std::string& url) {
    if (url.empty()) return;
    if (observed_) observed_->notifications().removeObserver(this);
    ++observation_;
    observed_ = pictureSource();
    observedUrl_ = url;
    // The handler may run on the download's thread: it only hands the
    // picture to the main loop.
    std::weak_ptr<ui::View> weak = weak_from_this();
    const uint64_t observation = observation_;
    platform::RunLoop* loop = &ui::mainLoop();
    observed_->notifications().addObserver(
        this, url, [weak, observation, loop](const platform::Notification& n) {
            const gfx::ImagePtr* picture = std::any_cast<gfx::ImagePtr>(&n.object);
            if (!picture || !*picture) return;
            loop->post([weak, observation, image = *picture] {
                auto view = weak.lock();
                if (!view) return;
                auto* button = static_cast<LRButtonView*>(view.get());
                // Checked on the main loop, where the counter changes. A first download runs as
                // number 2, since stopObserving and addObserverOfImage each add one; a second runs
                // as 4, so a late picture carrying 2 is dropped here.
                if (observation != button->observation_) return;
                button->willImage_ = image;
                button->updateImageWithNotiPart(observation);
            });
        });
}

void LRButtonView::updateImageWithNotiPart(uint64_t observation) {
    if (observation != observation_ || !willImage_) return;
    setBackgroundImage(willImage_, ui::ControlStateNormal);
}
