// The pages a test opens over the hall of its fixture, as the hall and the
// router show theirs: in a form sheet, or in a navigation stack in a popover
// from the hall's right; and taps where a person would. Fixture gives the
// headless app (app), the registry (registry) and the hall in the window
// (hall), whether its managers are recording doubles or the real ones.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/base/LRBaseViewController.h"
#include "app/base/LRNavigationController.h"
#include "app/router/LRScreenRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/PopoverController.h"
#include "tests/app/router/RouterFixture.h"

namespace routertest {

// How a page shown in a popover is laid out: as made, or following the
// popover's size as the room's pages do.
enum class PopoverFit { AsMade, Flexible };

template <class Fixture>
class PagesOverTheHall : public Fixture {
  public:
    using Fixture::Fixture;

    // The screen of that id from the registry, presented over the hall in a
    // navigation stack as a form sheet; the caller lets the loop settle it.
    template <class Page>
    std::shared_ptr<Page> presentFormSheet(LRScreenId id, const LRScreenRequest& request) {
        auto page = std::dynamic_pointer_cast<Page>(this->registry.make(id, request));
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        auto sheet = LRNavigationController::initWithRootViewController(page);
        sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
        this->hall->presentViewController(sheet, false);
        return page;
    }
    // The screen of that id from the registry, in a navigation stack in a
    // popover shown from the hall (as the hall's and the router's popovers
    // are).
    template <class Page>
    std::shared_ptr<Page> openInPopover(LRScreenId id, const LRScreenRequest& request = {}) {
        auto page = std::dynamic_pointer_cast<Page>(this->registry.make(id, request));
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        if (popoverFit == PopoverFit::Flexible)
            page->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                              ui::AutoresizingFlexibleHeight);
        popoverNav = LRNavigationController::initWithRootViewController(page);
        popover = std::make_shared<ui::PopoverController>(popoverNav);
        popover->setPopoverContentSize({320, 460});
        popover->presentPopoverFromRect({900, 100, 50, 50}, *this->hall->view(),
                                        ui::PopoverArrowDirectionRight, false);
        this->app.runUntilIdle();
        return page;
    }
    // The screen of that id as the room screen shows its pages: pushed on a
    // navigation stack in a popover it is told about, shown from that place
    // on the hall with the arrow to the left and following the popover's
    // size; the popover takes that size first when one is given.
    template <class Page>
    std::shared_ptr<Page> openInRoomPopover(LRScreenId id, const ui::Rect& from,
                                            std::optional<ui::Size> size = std::nullopt) {
        popoverNav = LRNavigationController::initWithRootViewController(nullptr);
        popover = std::make_shared<ui::PopoverController>(popoverNav);
        if (size) popover->setPopoverContentSize(*size);
        LRScreenRequest q;
        q.popoverController = popover;
        auto page = std::dynamic_pointer_cast<Page>(this->registry.make(id, q));
        EXPECT_TRUE(page);
        if (!page) return nullptr;
        DisableExtendedLayoutEdges(*page);
        popoverNav->pushViewController(page, false);
        page->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                          ui::AutoresizingFlexibleHeight);
        popover->presentPopoverFromRect(from, *this->hall->view(), ui::PopoverArrowDirectionLeft,
                                        false);
        return page;
    }
    // The popover taken away at once.
    void closePopover() {
        if (popover) popover->dismissPopoverAnimated(false);
        popover.reset();
        popoverNav.reset();
    }
    // The first button below root whose picture is that, tapped in its
    // middle where a person would.
    bool tapButton(const ui::ViewPtr& root, const std::string& picture) {
        std::shared_ptr<ui::Button> found;
        std::function<void(const ui::ViewPtr&)> walk = [&](const ui::ViewPtr& v) {
            if (auto b = std::dynamic_pointer_cast<ui::Button>(v)) {
                auto image = b->backgroundImageForState(ui::ControlStateNormal);
                if (image && image->name() == picture && !found) found = b;
            }
            for (const auto& s : v->subviews()) walk(s);
        };
        walk(root);
        if (!found) return false;
        tapMiddle(*found);
        return true;
    }
    // A tap in the middle of the view's bounds.
    void tapMiddle(const ui::View& v) {
        const ui::Rect b = v.bounds();
        this->app.tap(v.convertPointToView({b.width() / 2, b.height() / 2}, nullptr));
    }
    static std::string tipOf(const std::shared_ptr<LRBaseViewController>& screen) {
        return RouterFixture::tipText(screen);
    }

    PopoverFit popoverFit = PopoverFit::AsMade;
    std::shared_ptr<LRNavigationController> popoverNav;
    ui::PopoverControllerPtr popover;
};

}  // namespace routertest
