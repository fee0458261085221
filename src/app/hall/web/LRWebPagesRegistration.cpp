/*
 * Binds three screen ids to factories that build a new page per request and copy the request's
 * fields into it. The lambdas capture both environments by value, so these live at least as long
 * as the factories do.
 */
#include "app/hall/web/LRWebPagesRegistration.h"

#include "app/hall/web/LRActivityCenterViewController.h"
#include "app/hall/web/LRRechargeViewController.h"
#include "app/hall/web/MYWebViewController.h"
#include "app/router/LRScreenRegistry.h"
#include "app/router/LRViewUitily.h"

void registerWebPageScreens(LRScreenRegistry& registry, std::shared_ptr<LRWebPagesEnvironment> env,
                            std::shared_ptr<LRBaseEnvironment> baseEnv) {
    registry.registerFactory(LRScreenId::Recharge, [env, baseEnv](const LRScreenRequest& q) {
        auto page = std::make_shared<LRRechargeViewController>(env, baseEnv);
        page->initWithBackString(q.title);
        return page;
    });
    registry.registerFactory(LRScreenId::WebPage, [env, baseEnv](const LRScreenRequest& q) {
        auto page = std::make_shared<MYWebViewController>(env, baseEnv);
        page->initWithURLString(q.urlString, q.title, q.frame);
        // The setters must follow initWithURLString, which resets the navigation flag to false.
        page->setIsShowNavANDBack(q.isShowNavANDBack);
        page->setWebViewType(q.webViewType);
        page->packageUserArray() = q.packageUserArray;
        // The request holds the popover and the hall weakly; one that is already gone arrives here
        // as null.
        page->setPopoverController(q.popoverController.lock());
        page->setHallViewController(q.hallViewController.lock());
        return page;
    });
    registry.registerFactory(LRScreenId::ActivityCenter, [env, baseEnv](const LRScreenRequest& q) {
        auto page = std::make_shared<LRActivityCenterViewController>(env, baseEnv);
        auto hall = q.hallViewController.lock();
        // A request without a living hall falls back to the router's main hall. env may be null,
        // hence the test.
        if (!hall && env) hall = env->router().mainHallViewController();
        page->setHallViewController(hall);
        DisableExtendedLayoutEdges(*page);
        return page;
    });
}
