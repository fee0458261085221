// One frame of a frame animation: its picture and how long it stays on
// screen.
#pragma once

#include <memory>

#include "platform/gfx/Image.h"

class SCGIFImageFrame {
  public:
    SCGIFImageFrame() = default;
    SCGIFImageFrame(gfx::ImagePtr picture, double seconds)
        : image(std::move(picture)), duration(seconds) {}

    gfx::ImagePtr image;  // null: a picture missing from the bundle (the slot stays)
    double duration = 0;  // seconds
};

using SCGIFImageFramePtr = std::shared_ptr<SCGIFImageFrame>;
