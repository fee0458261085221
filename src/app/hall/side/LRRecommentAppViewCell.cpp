#include "app/hall/side/LRRecommentAppViewCell.h"

#include "app/hall/side/LRSidePageSupport.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRImageView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainLoop.h"

namespace {
const ui::Rect kIcon{10, 5, 40, 40};
const ui::Rect kName{60, 10, 250, 15};
const ui::Rect kIntro{60, 30, 250, 15};
gfx::Color nameColor() {
    return sidepages::rgb(101, 101, 101);
}
gfx::Color introColor() {
    return sidepages::rgb(146, 146, 146);
}
}  // namespace

LRRecommentAppViewCell::LRRecommentAppViewCell(ui::TableViewCellStyle style,
                                               const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);

    picImageView_ = std::make_shared<LRImageView>(kIcon);
    picImageView_->setImage(sidepages::picture(kPlaceholderIcon));
    picImageView_->setBackgroundColor(gfx::Color::clear());
    contentView()->addSubview(picImageView_);

    nameLabel_ = sidepages::label(kName, gfx::Font::systemFont(14), nameColor());
    nameLabel_->setAdjustsFontSizeToFitWidth(true);
    contentView()->addSubview(nameLabel_);

    introLabel_ = sidepages::label(kIntro, gfx::Font::systemFont(12), introColor());
    introLabel_->setAdjustsFontSizeToFitWidth(true);
    contentView()->addSubview(introLabel_);
}

void LRRecommentAppViewCell::setHighlighted(bool on, bool animated) {
    ui::TableViewCell::setHighlighted(on, animated);
    nameLabel_->setTextColor(on ? gfx::Color::whiteColor() : nameColor());
    introLabel_->setTextColor(on ? gfx::Color::whiteColor() : introColor());
}

void LRRecommentAppViewCell::upadteRoomImageView(const platform::Notification& notification) {
    const auto* image = std::any_cast<gfx::ImagePtr>(&notification.object);
    if (!image || !*image) return;
    std::weak_ptr<ui::View> self = weak_from_this();
    ui::mainLoop().post([self, picture = *image] {
        if (auto s = std::static_pointer_cast<LRRecommentAppViewCell>(self.lock()))
            s->updateRoomImageViewPart(picture);
    });
}

void LRRecommentAppViewCell::updateRoomImageViewPart(const gfx::ImagePtr& image) {
    picImageView_->setImage(image);
}
