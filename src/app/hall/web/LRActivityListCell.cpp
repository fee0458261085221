/*
 * Builds the fixed view tree of one activity row: a picture frame in the content view, with the
 * banner and the name label inside it. The constructor leaves both empty, and the table's owner
 * fills them through the accessors for each row.
 */
#include "app/hall/web/LRActivityListCell.h"

#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {
// The frame ends at 10 + 115 = 125, the row height, so the 10 points above it are the gap between
// rows.
const ui::Rect kFrameRect{7.5, 10, 300, 115};
const ui::Rect kBannerRect{1, 1, 297, 85.5};
// Starts where the banner ends, 1 + 85.5 = 86.5, in the frame's own coordinates.
const ui::Rect kNameRect{1, 86.5, 296, 25};
constexpr double kBannerCorner = 3;
constexpr double kNameFontSize = 15;
}  // namespace

LRActivityListCell::LRActivityListCell(ui::TableViewCellStyle style,
                                       const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(gfx::Color::clear());
    auto frame =
        std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("BG_hall_activity"));
    frame->setFrame(kFrameRect);
    frame->setBackgroundColor(gfx::Color::clear());
    frame->setTag(kFrameTag);
    contentView()->setBackgroundColor(gfx::Color::clear());
    contentView()->addSubview(frame);

    bannerImageView_ = std::make_shared<LRImageView>(kBannerRect);
    bannerImageView_->setCornerRadius(kBannerCorner);
    // The corner radius needs clipping to cut the picture itself to the rounded shape.
    bannerImageView_->setClipsToBounds(true);
    bannerImageView_->setBackgroundColor(gfx::Color::clear());
    frame->addSubview(bannerImageView_);

    nameLabel_ = std::make_shared<ui::Label>(kNameRect);
    nameLabel_->setFont(gfx::Font::systemFont(kNameFontSize));
    nameLabel_->setTextAlignment(gfx::TextAlignment::Center);
    nameLabel_->setTextColor(gfx::Color::rgba(139 / 255.0, 94 / 255.0, 75 / 255.0, 1));
    nameLabel_->setBackgroundColor(gfx::Color::clear());
    frame->addSubview(nameLabel_);
}
