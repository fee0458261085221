// Picture resizing into a fresh drawing context, and the grey picture.
#pragma once

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

class UIImage_Additions {
  public:
    // Fit, centred.
    static gfx::ImagePtr scaleImagetoSize(const gfx::Image& image, gfx::Size size);
    // Fill, centred, the overflow cut off.
    static gfx::ImagePtr cutImagetoSize(const gfx::Image& image, gfx::Size size);
    // Fill, from the top left.
    static gfx::ImagePtr topLeftImagetoSize(const gfx::Image& image, gfx::Size size);
    // The whole target, aspect ignored.
    static gfx::ImagePtr stretchImagetoSize(const gfx::Image& image, gfx::Size size);
    // Each pixel's green component as its grey level.
    static gfx::ImagePtr grayImage(const gfx::Image& image);

    enum class Resize { Scale, Cut, TopLeft, Stretch };
    // Where a picture of that size is drawn for a target size.
    static gfx::Rect resizeRect(Resize mode, gfx::Size picture, gfx::Size target);
    // The target size after the screen rule (doubled on a 640x960 mode).
    static gfx::Size targetSize(gfx::Size size);

  private:
    static gfx::ImagePtr resize(Resize mode, const gfx::Image& image, gfx::Size size);
};
