// What the hall asks of the room list it shows in its search popover (made
// through the screen registry as LRScreenId::RoomList with the search text):
// a new search in the same list, and its table to size. The room list screen
// answers it; a screen that does not is shown as it is.
//
// Thread: the main thread.
#pragma once

#include <string>

#include "platform/ui/View.h"

class LRHallSearchResults {
  public:
    virtual ~LRHallSearchResults() = default;
    virtual void setSearchString(const std::string& text) = 0;
    // Runs the search again with the text set.
    virtual void refresh() = 0;
    // The list's table (the hall sets its height); null when none.
    virtual ui::ViewPtr tableView() = 0;
};
