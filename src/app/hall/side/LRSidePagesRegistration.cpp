/*
 * Gives the screen registry one factory for each side page. The factories hold the environments by
 * shared pointer, so these live as long as the registry keeps the factories. Pages that need data
 * from the request get it through setters before they are returned, ahead of their view being
 * loaded.
 */
#include "app/hall/side/LRSidePagesRegistration.h"

#include "app/hall/side/LRFeedBackViewController.h"
#include "app/hall/side/LRHallSettingsViewController.h"
#include "app/hall/side/LRLumoraAboutViewController.h"
#include "app/hall/side/LRRecommentAppListViewController.h"
#include "app/hall/side/LRRoomSalaryViewController.h"
#include "app/hall/side/LRShareViewController.h"
#include "app/router/LRScreenRegistry.h"

void registerSidePageScreens(LRScreenRegistry& registry,
                             std::shared_ptr<LRSidePagesEnvironment> env,
                             std::shared_ptr<LRBaseEnvironment> baseEnv) {
    registry.registerFactory(LRScreenId::Feedback, [env, baseEnv](const LRScreenRequest&) {
        return std::make_shared<LRFeedBackViewController>(env, baseEnv);
    });
    registry.registerFactory(LRScreenId::About, [env, baseEnv](const LRScreenRequest&) {
        return std::make_shared<LRLumoraAboutViewController>(env, baseEnv);
    });
    // Captures baseEnv alone, as this page takes no side environment.
    registry.registerFactory(LRScreenId::HallSettings, [baseEnv](const LRScreenRequest&) {
        return std::make_shared<LRHallSettingsViewController>(baseEnv);
    });
    registry.registerFactory(LRScreenId::RoomSalary, [env, baseEnv](const LRScreenRequest& q) {
        auto page = std::make_shared<LRRoomSalaryViewController>(env, baseEnv);
        page->setRoomId(q.roomId);
        page->setUserId(q.userId);
        // The request holds the popover weakly, so this is null when it has gone. The page keeps a
        // weak pointer too, so it never keeps its popover alive.
        page->setPopoverController(q.popoverController.lock());
        return page;
    });
    registry.registerFactory(LRScreenId::Share, [env, baseEnv](const LRScreenRequest& q) {
        auto page = std::make_shared<LRShareViewController>(env, baseEnv);
        // The type and the text must be set before the view loads: viewDidLoad reads both, and the
        // type decides which login it starts.
        page->setShareType(q.shareType);
        page->setShareText(q.shareText);
        page->setShareImage(q.shareImage);
        return page;
    });
    registry.registerFactory(LRScreenId::RecommendedApps, [env, baseEnv](const LRScreenRequest&) {
        auto page = std::make_shared<LRRecommentAppListViewController>(env, baseEnv);
        DisableExtendedLayoutEdges(*page);
        return page;
    });
}
