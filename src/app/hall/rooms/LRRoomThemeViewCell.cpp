/*
 * Lays out a tile from fixed frames: a background, a picture at the left and two text lines to its
 * right. The constructor leaves picture and texts empty for the owner to fill through the
 * accessors, with onlineText making the second line.
 */
#include "app/hall/rooms/LRRoomThemeViewCell.h"

#include "app/hall/rooms/LRHallRoomsStyle.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr int kTileBackgroundCap = 10;
// The picture ends at 35 + 67.5 = 102.5 and the labels start 35 points further on, ending at 280
// within the 290-point default width.
const ui::Rect kTilePicture{35, 14, 67.5, 67.5};
const ui::Rect kTileName{137.5, 25, 142.5, 20};
const ui::Rect kTileOnline{137.5, 55, 142.5, 15};
constexpr double kTileNameSize = 18;
constexpr double kTileOnlineSize = 15;

}  // namespace

LRRoomThemeViewCell::LRRoomThemeViewCell(const ui::Rect& frame) : ui::View(frame) {
    auto background = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName(
        "BG_hall_room_theme", "png", kTileBackgroundCap, kTileBackgroundCap));
    // Only the background follows the frame given; the other parts keep their places. It is added
    // first to lie beneath them.
    background->setFrame({0, 0, frame.width(), frame.height()});
    addSubview(background);

    imageView_ = std::make_shared<LRImageView>(kTilePicture);
    addSubview(imageView_);

    nameLabel_ = std::make_shared<ui::Label>(kTileName);
    nameLabel_->setBackgroundColor(gfx::Color::clear());
    nameLabel_->setFont(gfx::Font::boldSystemFont(kTileNameSize));
    nameLabel_->setTextColor(hallrooms::rgb(101, 101, 101));
    nameLabel_->setAdjustsFontSizeToFitWidth(true);
    addSubview(nameLabel_);

    onlineLabel_ = std::make_shared<ui::Label>(kTileOnline);
    onlineLabel_->setBackgroundColor(gfx::Color::clear());
    onlineLabel_->setFont(gfx::Font::systemFont(kTileOnlineSize));
    onlineLabel_->setTextColor(hallrooms::rgb(207, 112, 44));
    onlineLabel_->setAdjustsFontSizeToFitWidth(true);
    addSubview(onlineLabel_);
}

// 12 gives "12人"; 0 and -3 give an empty text.
std::string LRRoomThemeViewCell::onlineText(int64_t people) {
    return people > 0 ? std::to_string(people) + "人" : std::string();
}
