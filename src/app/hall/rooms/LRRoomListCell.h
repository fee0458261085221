// One room row of the room lists (the popovers' lists and the themes page's
// columns): the room's picture, its name, its id, its user count and a lock
// mark for a locked room. The subviews are placed once, for the 44-point row
// the cell is made as; the lists show it 55 points high. While the row is
// highlighted the three labels turn white.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/Image.h"
#include "platform/ui/TableViewCell.h"

class LRImageView;
class LRRoomItem;

namespace ui {
class TableView;
}

class LRRoomListCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "Cell";
    static constexpr double kRowHeight = 55;
    // Save type of the room pictures (the temporary folder's "RoomPic").
    static constexpr int kRoomPictureSaveType = 2;

    explicit LRRoomListCell(std::string reuseIdentifier = kReuseIdentifier);
    const char* className() const override { return "LRRoomListCell"; }

    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& numLabel() const { return numLabel_; }
    const std::shared_ptr<ui::Label>& idLabel() const { return idLabel_; }
    const std::shared_ptr<LRImageView>& roomImageView() const { return roomImageView_; }
    const std::shared_ptr<ui::ImageView>& lockImageView() const { return lockImageView_; }

    // Shows the room: name, id, user count, picture and lock mark.
    void setRoom(const LRRoomItem& room);

    // A reused "Cell" of the table, or a new one.
    static std::shared_ptr<LRRoomListCell> dequeue(ui::TableView& table);
    // The filled row of a list (null room: the cell as it was).
    static std::shared_ptr<ui::TableViewCell> cellForRoom(ui::TableView& table,
                                                          const std::shared_ptr<LRRoomItem>& room);

  private:
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> numLabel_;
    std::shared_ptr<ui::Label> idLabel_;
    std::shared_ptr<LRImageView> roomImageView_;
    std::shared_ptr<ui::ImageView> lockImageView_;
    gfx::ImagePtr defaultPicture_;  // the room picture shown until its own comes
};
