// The page indicator under the box grid: a centred row of equal pictures, the
// current page's selected. A tap on the left or right half steps the page and
// announces a value change.
//
// Thread: the main thread.
#pragma once

#include <cstdint>

#include "platform/ui/Control.h"

class DDPageControl : public ui::Control {
  public:
    DDPageControl();
    // The frame is ignored: the control starts empty until setFrame.
    explicit DDPageControl(const ui::Rect& frame);
    const char* className() const override { return "DDPageControl"; }

    // Bounds change only with the frame.
    void setBounds(const ui::Rect& bounds) override {}

    int32_t numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int32_t n);
    int32_t currentPage() const { return currentPage_; }
    void setCurrentPage(int32_t page);
    const gfx::ImagePtr& selectedImage() const { return selectedImage_; }
    void setSelectedImage(gfx::ImagePtr image);
    const gfx::ImagePtr& unselectedImage() const { return unselectedImage_; }
    void setUnselectedImage(gfx::ImagePtr image);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool on);
    bool defersCurrentPageDisplay() const { return defersCurrentPageDisplay_; }
    void setDefersCurrentPageDisplay(bool on) { defersCurrentPageDisplay_ = on; }
    double indicatorDiameter() const { return indicatorDiameter_; }
    void setIndicatorDiameter(double d);
    double indicatorSpace() const { return indicatorSpace_; }
    void setIndicatorSpace(double s);

    void updateCurrentPageDisplay();
    ui::Size sizeForNumberOfPages(int32_t n) const;

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& ctx, const ui::Rect& rect) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void describe(std::string& out) const override;

  private:
    double diameter() const { return indicatorDiameter_ > 0 ? indicatorDiameter_ : 4; }
    double space() const { return indicatorSpace_ > 0 ? indicatorSpace_ : 12; }

    int32_t numberOfPages_ = 0;
    int32_t currentPage_ = 0;
    gfx::ImagePtr unselectedImage_;
    gfx::ImagePtr selectedImage_;
    bool hidesForSinglePage_ = false;
    bool defersCurrentPageDisplay_ = false;
    double indicatorDiameter_ = 0;
    double indicatorSpace_ = 0;
};
