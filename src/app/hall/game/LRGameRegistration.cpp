/*
 * Gives the screen registry one factory for the game page and one for the rules page; each call of
 * a factory builds a new page from the request it is given. The factories capture both environment
 * pointers by value, so the environments live at least as long as the registered factories do.
 */
#include "app/hall/game/LRGameRegistration.h"

#include "app/hall/game/LRAppInfoWebViewController.h"
#include "app/hall/game/LRBreakEggViewController.h"
#include "app/router/LRScreenRegistry.h"

void registerGameScreens(LRScreenRegistry& registry, std::shared_ptr<LRGameEnvironment> env,
                         std::shared_ptr<LRBaseEnvironment> baseEnv) {
    registry.registerFactory(LRScreenId::BreakEgg, [env, baseEnv](const LRScreenRequest& q) {
        auto page = std::make_shared<LRBreakEggViewController>(env, baseEnv);
        page->init();
        // The request's popover is locked here because it may have gone; the page is then still
        // returned, with no popover set.
        if (auto popover = q.popoverController.lock()) {
            page->setPopoverController(popover);
            // Sized before the popover is first shown.
            popover->setPopoverContentSize(LRBreakEggViewController::kPopoverSize);
        }
        return page;
    });
    registry.registerFactory(LRScreenId::AppInfo, [env, baseEnv](const LRScreenRequest& q) {
        auto page = std::make_shared<LRAppInfoWebViewController>(env, baseEnv);
        page->setUrl(q.urlString);
        DisableExtendedLayoutEdges(*page);
        return page;
    });
}
