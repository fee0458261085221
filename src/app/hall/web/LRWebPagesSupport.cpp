/*
 * Fills placeholders in strings-table texts, and finds the popover around a page by comparing each
 * known popover's content with the page and its navigation stack.
 */
#include "app/hall/web/LRWebPagesSupport.h"

#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRViewUitily.h"
#include "platform/ui/NavigationController.h"

namespace webpages {

std::string fill(const std::string& format, const std::vector<std::string>& values) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size();) {
        // compare clamps at the end of the text, so a trailing "%" simply does not match.
        const bool object = format.compare(i, 2, "%@") == 0;
        const bool number = format.compare(i, 4, "%lld") == 0;
        // Placeholders left over once the values run out are copied as they stand: "%@ of %lld"
        // with just "3" gives "3 of %lld".
        if ((object || number) && next < values.size()) {
            out += values[next++];
            i += object ? 2 : 4;
            continue;
        }
        out.push_back(format[i++]);
    }
    return out;
}

ui::PopoverControllerPtr popoverHolding(const ui::ViewController& page, LRViewUitily& router) {
    std::vector<ui::PopoverControllerPtr> candidates{router.recharegPopoverController()};
    // The hall's popovers join the search only when the router's main hall is an
    // LRHallViewController.
    if (auto hall =
            std::dynamic_pointer_cast<LRHallViewController>(router.mainHallViewController())) {
        candidates.push_back(hall->activityCenterPopoverController());
        candidates.push_back(hall->recharegPopoverController());
        candidates.push_back(hall->recommentAppPopoverController());
        candidates.push_back(hall->roomListPopoverController());
    }
    const auto nav = page.navigationController();
    for (const auto& popover : candidates) {
        if (!popover) continue;
        const auto* content = popover->contentViewController().get();
        // Without the nav test, a popover with no content would match a page that has no
        // navigation stack, null being equal to null.
        if (content == &page || (nav && content == nav.get())) return popover;
    }
    return nullptr;
}

void setContentSizeInPopover(const ui::ViewController& page, LRViewUitily& router, ui::Size size) {
    if (auto popover = popoverHolding(page, router)) popover->setPopoverContentSize(size);
}

}  // namespace webpages
