/*
 * Builds a tile from three views and switches its look between normal and selected. The
 * constructor fixes the layout from the frame it is given, and setSelectedState later changes only
 * the name's colour and the frame picture.
 */
#include "app/widgets/LRAnthorListCell.h"

#include "app/widgets/LRImageCategory.h"

gfx::Color LRAnthorListCell::normalNameColour() {
    return gfx::Color::rgba(157 / 255.0, 117 / 255.0, 96 / 255.0, 1);
}

gfx::Color LRAnthorListCell::selectedNameColour() {
    return gfx::Color::rgba(26 / 255.0, 193 / 255.0, 255 / 255.0, 1);
}

LRAnthorListCell::LRAnthorListCell(const ui::Rect& frame) : ui::View(frame) {
    const double w = frame.width(), h = frame.height();
    // Half of the spare width: a tile 200 wide gives 18 and puts the picture at x = 21, while one
    // 100 wide gives -32.
    const double left = (w - kFrameWidth) / 2;

    bgImageView_ = std::make_shared<ui::ImageView>(ui::Rect{left, 0, kFrameWidth, kFrameHeight});
    bgImageView_->setBackgroundColor(gfx::Color::clear());
    bgImageView_->setImage(LRImageCategory::imageWithName(kNormalFrame, "png"));

    imageView_ = std::make_shared<LRImageView>(
        ui::Rect{left + kPictureInset, kPictureTop, kPictureWidth, kPictureHeight});
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    imageView_->setBackgroundColor(gfx::Color::clear());

    // The name gets the height left below y = 120, so the tile must be taller than that to show
    // it; a height of 150 leaves 30. Its top 5 points overlap the frame picture, which reaches
    // down to 125.
    nameLabel_ = std::make_shared<ui::Label>(ui::Rect{0, kNameTop, w, h - kNameTop});
    nameLabel_->setBackgroundColor(gfx::Color::clear());
    nameLabel_->setTextAlignment(gfx::TextAlignment::Center);
    nameLabel_->setFont(gfx::Font::boldSystemFont(kNameSize));
    nameLabel_->setTextColor(normalNameColour());

    // Frame, picture, name: the picture over the frame, the name over both.
    addSubview(bgImageView_);
    addSubview(imageView_);
    addSubview(nameLabel_);
}

void LRAnthorListCell::setSelectedState(bool selected) {
    selected_ = selected;
    nameLabel_->setTextColor(selected ? selectedNameColour() : normalNameColour());
    bgImageView_->setImage(
        LRImageCategory::imageWithName(selected ? kSelectedFrame : kNormalFrame, "png"));
}

void LRAnthorListCell::describe(std::string& out) const {
    out += selected_ ? " selected" : " normal";
}
