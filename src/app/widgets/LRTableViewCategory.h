// Scrolling a table to its last row (the room's public chat).
#pragma once

#include "platform/ui/TableView.h"

class LRTableViewCategory {
  public:
    // Nothing when section 0 is empty or everything fits; otherwise the last
    // row of section 0 at the bottom.
    static void tableScrollPositionBottom(ui::TableView& table, bool animated);
};
