// A view that shows one picture (or its highlighted one) by its content mode.
// User interaction is off by default.
//
// Thread: the main thread.
#pragma once

#include "platform/ui/View.h"

namespace ui {

class ImageView : public View {
  public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(ImagePtr image);
    const char* className() const override { return "ImageView"; }

    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr image);
    const ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);

    Size sizeThatFits(Size size) const override;
    void describe(std::string& out) const override;

  protected:
    void drawContent(gfx::Context& ctx) override;

  private:
    ImagePtr image_;
    ImagePtr highlightedImage_;
    bool highlighted_ = false;
};

}  // namespace ui
