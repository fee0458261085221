/*
 * Holds a normal and a highlighted picture and picks between them at draw time, so the setters
 * only store their value and mark the view dirty.
 */
#include "platform/ui/ImageView.h"

namespace ui {

ImageView::ImageView() : ImageView(Rect{}) {}

ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

// The frame takes the picture's size, or is empty for null; the delegated constructor reads the
// pointer before the body moves it.
ImageView::ImageView(ImagePtr image) : ImageView(image ? Rect{{0, 0}, image->size()} : Rect{}) {
    image_ = std::move(image);
}

void ImageView::setImage(ImagePtr image) {
    image_ = std::move(image);
    markDirty();
}

void ImageView::setHighlightedImage(ImagePtr image) {
    highlightedImage_ = std::move(image);
    markDirty();
}

void ImageView::setHighlighted(bool on) {
    highlighted_ = on;
    markDirty();
}

Size ImageView::sizeThatFits(Size) const {
    return image_ ? image_->size() : Size{};
}

void ImageView::drawContent(gfx::Context& ctx) {
    // Without a highlighted picture, a highlighted view keeps showing the normal one.
    const ImagePtr& shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    if (!shown) return;
    ctx.drawImage(*shown, contentRect(contentMode(), bounds(), shown->size()));
}

void ImageView::describe(std::string& out) const {
    if (image_) out += " image=" + (image_->name().empty() ? std::string("?") : image_->name());
    if (highlighted_) out += " highlighted";
}

}  // namespace ui
