// The row of the public chat table: one LRShowPublicMessageView over a clear
// background, without a selection look. The room screen dequeues it under
// kReuseIdentifier, makes itself the view's delegate and shows the row's item;
// a reused row is rebuilt as a whole by that update.
//
// Row heights: a line is measured once, by one off-screen row, and the height
// kept in the item (rowHeightForMessageItem).
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "app/room/messages/LRShowPublicMessageView.h"
#include "platform/ui/TableViewCell.h"

class LRPublicMessageCell : public ui::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "CellPublic";
    // The view's place in a new row.
    static constexpr double kViewX = 5, kViewY = 3, kViewWidth = 715, kViewHeight = 20;
    // A row is the view's content height and this much.
    static constexpr double kRowExtraHeight = 16;

    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<LRPublicMessageCell> initWithStyle(ui::TableViewCellStyle style,
                                                              std::string reuseIdentifier);
    LRPublicMessageCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    const char* className() const override { return "LRPublicMessageCell"; }

    const std::shared_ptr<LRShowPublicMessageView>& publicMessageView() const {
        return publicMessageView_;
    }

    // The row height of an item: its kept contentHeight, or, while that is
    // not above 0, this row shows the item and the view's content height
    // + 16 is kept in the item. 0 for no item.
    double rowHeightForMessageItem(const std::shared_ptr<LRBaseMessageItem>& item);

  private:
    void build();

    std::shared_ptr<LRShowPublicMessageView> publicMessageView_;
};
