/*
 * Builds a gift tile and switches its selected look. The constructor creates the subviews once,
 * back to front, and leaves them without gift data, which the owner fills in through the
 * accessors. setSelectedState keeps the stored flag, the background's visibility and the picture's
 * border colour in step, so selection should be changed through it alone.
 */
#include "app/room/screen/LRGiftViewCell.h"

#include "app/room/richtext/TQTextStyleLabel.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

gfx::Color LRGiftViewCell::textColor() {
    // Channels are fractions of 1, so 204 becomes 0.8; the ".0" matters, since integer division
    // would give 0.
    return gfx::Color::rgba(204 / 255.0, 186 / 255.0, 152 / 255.0);
}

gfx::Color LRGiftViewCell::markColor() {
    return gfx::Color::rgba(255 / 255.0, 253 / 255.0, 122 / 255.0);
}

gfx::Color LRGiftViewCell::borderColor() {
    return gfx::Color::rgba(119 / 255.0, 118 / 255.0, 97 / 255.0);
}

LRGiftViewCell::LRGiftViewCell(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(gfx::Color::clear());

    // Added first so that it lies behind the picture and both labels.
    selectedImageView_ = std::make_shared<ui::ImageView>(kSelectedFrame);
    selectedImageView_->setImage(LRImageCategory::imageWithName("BG_gift_view_cell", "png",
                                                                kSelectedLeftCap, kSelectedTopCap));
    // Hidden to match selected_, which starts as false.
    selectedImageView_->setHidden(true);
    addSubview(selectedImageView_);

    imageViewPic_ = std::make_shared<LRImageView>(kPictureFrame);
    imageViewPic_->setBorderWidth(kPictureBorder);
    imageViewPic_->setBorderColor(borderColor());
    addSubview(imageViewPic_);

    nameLabel_ = std::make_shared<ui::Label>(kNameFrame);
    nameLabel_->setFont(gfx::Font::systemFont(kFontSize));
    nameLabel_->setAdjustsFontSizeToFitWidth(true);
    nameLabel_->setTextColor(textColor());
    nameLabel_->setBackgroundColor(gfx::Color::clear());
    addSubview(nameLabel_);

    balanceLabel_ = std::make_shared<TQTextStyleLabel>(kPriceFrame);
    balanceLabel_->font = gfx::Font::systemFont(kFontSize);
    balanceLabel_->textColor = textColor();
    balanceLabel_->setBackgroundColor(gfx::Color::clear());
    addSubview(balanceLabel_);
}

void LRGiftViewCell::setSelectedState(bool selected) {
    selected_ = selected;
    selectedImageView_->setHidden(!selected);
    imageViewPic_->setBorderColor(selected ? gfx::Color::whiteColor() : borderColor());
}
