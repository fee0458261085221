/*
 * Draws one room as a table row: picture, name, id, user count and lock. cellForRoom is the entry
 * point: it takes a reusable cell from the table or makes one, then setRoom overwrites the parts
 * that depend on the room. The views are created once in the constructor, so scrolling changes
 * only their content.
 */
#include "app/hall/rooms/LRRoomListCell.h"

#include "app/hall/rooms/LRHallRoomsStyle.h"
#include "app/widgets/LRImageCategory.h"
#include "app/widgets/LRImageView.h"
#include "model/items/LRRoomItem.h"
#include "platform/ui/TableView.h"

namespace {

// The picture fills the left 73 points at the full 55-point height, and the texts start 5 points
// after it at 78. The count's frame ends at 190 + 100 = 290 and is right-aligned to that edge.
const ui::Rect kCellImage{0, 0, 73, 55};
const ui::Rect kCellLock{245, 14, 20, 20};
const ui::Rect kCellName{78, 7, 197, 20};
const ui::Rect kCellId{78, 33, 100, 15};
const ui::Rect kCellNum{190, 33, 100, 15};
constexpr double kCellNameSize = 18;
constexpr double kCellDetailSize = 15;
const char* const kDefaultRoomPicture = "Default_room_pic";

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, const gfx::Font& font,
                                     const gfx::Color& colour) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(font);
    label->setTextColor(colour);
    // White keeps the text readable on the blue selection.
    label->setHighlightedTextColor(gfx::Color::whiteColor());
    label->setBackgroundColor(gfx::Color::clear());
    return label;
}

}  // namespace

LRRoomListCell::LRRoomListCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Subtitle, std::move(reuseIdentifier)) {
    setClipsToBounds(true);
    setBackgroundColor(gfx::Color::clear());
    setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
    const ui::ViewPtr& content = contentView();

    roomImageView_ = std::make_shared<LRImageView>(kCellImage);
    roomImageView_->setBackgroundColor(gfx::Color::clear());
    roomImageView_->setClipsToBounds(true);
    // Kept for the cell's lifetime so that setRoom can put it back without another lookup.
    defaultPicture_ = LRImageCategory::imageWithName(kDefaultRoomPicture);
    roomImageView_->setImage(defaultPicture_);
    content->addSubview(roomImageView_);

    lockImageView_ = std::make_shared<ui::ImageView>(LRImageCategory::imageWithName("Icon_lock"));
    lockImageView_->setFrame(kCellLock);
    // Stays hidden until setRoom finds a locked room.
    lockImageView_->setHidden(true);
    content->addSubview(lockImageView_);

    nameLabel_ =
        makeLabel(kCellName, gfx::Font::systemFont(kCellNameSize), hallrooms::rgb(101, 101, 101));
    content->addSubview(nameLabel_);
    idLabel_ =
        makeLabel(kCellId, gfx::Font::systemFont(kCellDetailSize), hallrooms::rgb(146, 146, 146));
    content->addSubview(idLabel_);
    numLabel_ =
        makeLabel(kCellNum, gfx::Font::systemFont(kCellDetailSize), hallrooms::rgb(207, 112, 34));
    numLabel_->setTextAlignment(gfx::TextAlignment::Right);
    content->addSubview(numLabel_);
}

// Sets each part on every call, because a reused cell still carries the previous room's values.
// The default picture goes in before the address, so it is what shows until the room's own picture
// arrives or when there is none.
void LRRoomListCell::setRoom(const LRRoomItem& room) {
    nameLabel_->setText(room.name.get().value_or(""));
    idLabel_->setText(room.idString());
    numLabel_->setText(room.roomcurUserNumAndMaxNumUser());
    // The picture read when the cell was made: reading and decoding the file
    // again for each row scrolled in would cost more than drawing the row,
    // and a picture of its own keeps its drawing at the cell's size.
    roomImageView_->setImage(defaultPicture_);
    // An empty address also ends the observation of the row's earlier room,
    // whose picture must not land on this one.
    roomImageView_->setImageViewWithPath(room.picURL.get().value_or(""), kRoomPictureSaveType);
    // Written in both directions, so an open room clears the lock left by a locked one.
    lockImageView_->setHidden(!room.isLock.get());
}

// The cast also covers a cell of another class registered under the same identifier: it gives null
// and a new cell is made.
std::shared_ptr<LRRoomListCell> LRRoomListCell::dequeue(ui::TableView& table) {
    if (auto reused = std::dynamic_pointer_cast<LRRoomListCell>(
            table.dequeueReusableCellWithIdentifier(kReuseIdentifier)))
        return reused;
    return std::make_shared<LRRoomListCell>();
}

// The table needs a cell for each row it asks about, so one is returned even when the room is
// null; only the filling is skipped.
std::shared_ptr<ui::TableViewCell> LRRoomListCell::cellForRoom(
    ui::TableView& table, const std::shared_ptr<LRRoomItem>& room) {
    auto cell = dequeue(table);
    if (room) cell->setRoom(*room);
    return cell;
}
