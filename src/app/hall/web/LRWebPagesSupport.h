// Small helpers the pages of this folder share: filling a text of the
// strings table with values, and finding the popover a page is shown in
// (the router's recharge popover or one of the hall's), to set its content
// size as the page comes on screen.
//
// Thread: the main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/PopoverController.h"

class LRViewUitily;

namespace ui {
class ViewController;
}

namespace webpages {

// Each "%@" (in turn) and each "%lld" (in turn) of format replaced by the
// next value; a value is never read as a format.
std::string fill(const std::string& format, const std::vector<std::string>& values);

// The popover whose content is the page or the navigation stack that holds
// it; null when none is known.
ui::PopoverControllerPtr popoverHolding(const ui::ViewController& page, LRViewUitily& router);

// Sets the content size of that popover, if any.
void setContentSizeInPopover(const ui::ViewController& page, LRViewUitily& router, ui::Size size);

}  // namespace webpages
