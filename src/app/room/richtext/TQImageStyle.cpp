/*
 * Places one picture after the preceding piece, on the same line if it fits and otherwise at the
 * start of the next, and draws it there. Layout settles the size, the line number and the shared
 * line height; drawing then reads those results, so setFrameValue has to run before drawInRect.
 * The picture itself is looked up again at each draw, so a file that arrives after layout shows up
 * without a new layout.
 */
#include "app/room/richtext/TQImageStyle.h"

#include "app/room/richtext/TQStringCategory.h"
#include "app/room/richtext/TQTextStyleEnvironment.h"

namespace {

// The bundle picture of a file name ("a.png": name "a", type "png").
gfx::ImagePtr bundlePicture(TQTextStyleEnvironment& env, const std::string& fileName) {
    return env.bundleImage(richtext::getImageName(fileName), richtext::getImageType(fileName));
}

}  // namespace

TQImageStyle::TQImageStyle(const TQAttributionImage& a)
    : imagePath(a.imagePath),
      imageDownPath(a.imageDownPath),
      imageType(a.imageType),
      size(a.imageSize),
      defaultImagePath(a.defaultImagePath) {}

void TQImageStyle::setFrameValue(const gfx::Rect& frame, TQTextStyleEnvironment& env) {
    beginLayout();
    double x = startPoint.x, y = startPoint.y;
    const double W = frame.width();
    lineTag = parentLineTag();
    lastLineWidht = parentLastLineWidht();
    // A width of 0 means no size was given. The size found is stored in the member, so later
    // layouts reuse it; without a picture it becomes (0, 0) and the next layout looks again.
    if (size.width == 0) {
        // The picture's own size, from the bundle picture of that base name.
        gfx::ImagePtr own;
        if (imagePath)
            own = env.bundleImage(richtext::getImageName(*imagePath), imageType.value_or(""));
        size = own ? own->size() : gfx::Size{0, 0};
    }
    // With W = 100 and x = 90, a picture 20 wide needs 110 and moves down. At x = 0 it stays even
    // when wider than W, since a new line would give it no more room.
    if (W < x + size.width && x != 0) {
        // No room left on a line that already has content.
        lastLineWidht = W;
        x = 0;
        lineTag = parentLineTag() + 1;
        y += parentLastLineHeight();
        lastLineHeight = size.height;
    } else if (size.height > parentLastLineHeight()) {
        lastLineHeight = size.height;
        // Earlier pieces on this line must learn the new height, or they would centre themselves
        // in the old one. The walk compares line numbers, so lineTag has to be set before this
        // call.
        resetLastLineHeight(*this);
    } else {
        lastLineHeight = parentLastLineHeight();
    }
    frame_ = {x, y, size.width, size.height};
    // Once the running width has reached W it stays W, which tells later pieces that a line has
    // wrapped.
    lastLineWidht = W > lastLineWidht ? x + size.width : W;
    endPoint = {x + size.width, y};
}

bool TQImageStyle::hasOwnFile(TQTextStyleEnvironment& env) const {
    if (!imagePath) return false;
    // Existence is enough here: the file is not decoded, so this can be true while pictureToDraw
    // still falls back to the default picture.
    if (imageDownPath) return env.pathAtDocument(*imagePath).has_value();
    return bundlePicture(env, *imagePath) != nullptr;
}

gfx::ImagePtr TQImageStyle::pictureToDraw(TQTextStyleEnvironment& env) const {
    gfx::ImagePtr picture;
    if (imagePath) {
        if (imageDownPath) {
            if (auto path = env.pathAtDocument(*imagePath)) picture = env.imageAtPath(*path);
        } else {
            picture = bundlePicture(env, *imagePath);
        }
    }
    if (!picture && defaultImagePath) picture = bundlePicture(env, *defaultImagePath);
    return picture;
}

void TQImageStyle::drawInRect(gfx::Context& ctx, const gfx::Rect&, TQTextStyleEnvironment& env) {
    gfx::ImagePtr picture = pictureToDraw(env);
    if (!picture) return;
    double y = frame_.y();
    // The line height is read at draw time because a later piece may have raised it. A picture 14
    // high in a line of 18 moves down by 2.
    if (frame_.height() < lastLineHeight) y += (lastLineHeight - frame_.height()) * 0.5;
    ctx.drawImage(*picture, {frame_.x(), y, frame_.width(), frame_.height()});
}

std::string TQImageStyle::describe() const {
    return "image \"" + imagePath.value_or("") + "\"" + (imageDownPath ? " download" : "") +
           " frame=" + gfx::toString(frame_) + " line=" + std::to_string(lineTag) +
           " h=" + gfx::formatNumber(lastLineHeight) + " w=" + gfx::formatNumber(lastLineWidht) +
           " end=" + gfx::toString(endPoint);
}
