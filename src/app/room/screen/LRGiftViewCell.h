// One tile of the gift picker's grid, 150 x 75: the gift's picture with a
// frame (white while selected), its name, its price as a rich line, and a
// selected background shown only while the tile is the chosen gift's.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "platform/ui/View.h"

class LRImageView;
class TQTextStyleLabel;
namespace ui {
class ImageView;
class Label;
}  // namespace ui

class LRGiftViewCell : public ui::View {
  public:
    static inline const ui::Rect kFrame{0, 0, 150, 75};
    static inline const ui::Rect kSelectedFrame{0, 5, 150, 65};
    static inline const ui::Rect kPictureFrame{6, 11, 52, 52};
    static inline const ui::Rect kNameFrame{63, 11, 87, 20};
    static inline const ui::Rect kPriceFrame{63, 35, 87, 20};
    static constexpr double kPictureBorder = 2;
    static constexpr double kFontSize = 15;
    static constexpr int kSelectedLeftCap = 100;
    static constexpr int kSelectedTopCap = 10;

    explicit LRGiftViewCell(const ui::Rect& frame = kFrame);
    const char* className() const override { return "LRGiftViewCell"; }

    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<TQTextStyleLabel>& balanceLabel() const { return balanceLabel_; }
    const std::shared_ptr<LRImageView>& imageViewPic() const { return imageViewPic_; }
    const std::shared_ptr<ui::ImageView>& selectedImageView() const { return selectedImageView_; }

    void setSelectedState(bool selected);
    bool selectedState() const { return selected_; }

    // The text colour of the picker's lines (204, 186, 152) and of their
    // marked numbers (255, 253, 122).
    static gfx::Color textColor();
    static gfx::Color markColor();
    // The picture frame's colour when the tile is not selected.
    static gfx::Color borderColor();

  private:
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<TQTextStyleLabel> balanceLabel_;
    std::shared_ptr<LRImageView> imageViewPic_;
    std::shared_ptr<ui::ImageView> selectedImageView_;
    bool selected_ = false;
};
