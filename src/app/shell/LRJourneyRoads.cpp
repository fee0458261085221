/*
 * Maps road names to small functions that call the router, the composition's services or a screen
 * directly, and runs one of them by name. takeJourneyRoad() looks the name up in the table built
 * by roads() and hands the shell and the options to the function found; journeyRoadNames() lists
 * the keys of the same table, so a road added there is callable and listed at once. The roads keep
 * no state: they ask the router for the current screens at the time of the call, and those that
 * check for a screen answer false when it is missing.
 */
#include "app/shell/LRJourneyRoads.h"

#include <functional>
#include <map>

#include "app/base/LRBaseViewController.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppComposition.h"
#include "app/shell/LRApplicationShell.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "services/room/LRRoomWebClientManager.h"
#include "services/web/LRWebClientManager.h"

namespace {

using Road = std::function<bool(LRApplicationShell&, const LRJourneyRoadOptions&)>;

// The account manager's result when a login went unanswered.
constexpr int32_t kLoginTimedOut = 1000;

// The screen that presents the modal screen in front, if any.
std::shared_ptr<ui::ViewController> presenterOfFront(LRViewUitily& r) {
    // The hall is tried only without a room, so while a room is open a modal screen presented by
    // the hall controller itself is not found.
    std::shared_ptr<ui::ViewController> vc = r.mainRoomViewController();
    if (!vc) vc = r.mainHallViewController();
    if (!vc) return nullptr;
    if (vc->presentedViewController()) return vc;
    // The modal screen may hang on the navigation controller around the screen instead; the
    // dismissal must go to the controller that presents it.
    if (auto nav = vc->navigationController(); nav && nav->presentedViewController()) return nav;
    return nullptr;
}

const std::map<std::string, Road>& roads() {
    // Built on the first call and kept until the program ends, so iterators into it stay valid.
    // The map sorts by name: "back" comes before "web-page" whatever the order below.
    static const std::map<std::string, Road> table = {
        {"automatic-login",
         // The hall's start-up: the saved user, else a guest.
         [](LRApplicationShell& s, const LRJourneyRoadOptions&) {
             s.router().loginWithSaveUser();
             return true;
         }},
        {"enter-room",
         [](LRApplicationShell& s, const LRJourneyRoadOptions& o) {
             // The router's own answer is passed on, so a refused entry makes the road answer
             // false.
             return s.router().loginRoomWithRoomItem(o.roomId, "local room",
                                                     s.router().mainHallViewController(), 1);
         }},
        {"balance-alert",
         [](LRApplicationShell& s, const LRJourneyRoadOptions&) {
             s.router().balanceNoEnoughAlert();
             return true;
         }},
        {"register-alert",
         [](LRApplicationShell& s, const LRJourneyRoadOptions&) {
             s.router().tipUserResgisterAlert();
             return true;
         }},
        {"close-popover",
         [](LRApplicationShell& s, const LRJourneyRoadOptions&) {
             const auto& popover = s.router().recharegPopoverController();
             if (!popover) return false;
             popover->dismissPopoverAnimated(false);
             return true;
         }},
        {"dismiss-modal",
         [](LRApplicationShell& s, const LRJourneyRoadOptions&) {
             auto presenter = presenterOfFront(s.router());
             if (!presenter) return false;
             presenter->dismissViewController(false);
             return true;
         }},
        {"web-page",
         [](LRApplicationShell& s, const LRJourneyRoadOptions&) {
             auto room = s.router().mainRoomViewController();
             // The page is pushed from the room screen, so without a room there is nothing to
             // start from.
             if (!room) return false;
             s.router().enterWebView(
                 room, LRViewUitily::kShowPushed,
                 s.composition().hub().hosts().base(services::web::WebRole::Site) + "/event/1.html",
                 "活动中心");
             return true;
         }},
        {"back",
         [](LRApplicationShell& s, const LRJourneyRoadOptions&) {
             auto nav = s.router().mainNavigationController();
             // The bottom controller must stay: a stack of one answers false, a stack of two pops
             // down to one.
             if (!nav || nav->viewControllers().size() < 2) return false;
             nav->popViewControllerAnimated(false);
             return true;
         }},
        {"leave-room",
         [](LRApplicationShell& s, const LRJourneyRoadOptions&) {
             if (!s.router().mainRoomViewController()) return false;
             s.composition().room().LogOutRoom();
             s.router().popToHallViewController(true);
             return true;
         }},
        {"log-out",
         // As the router logs out after a long time in the background.
         [](LRApplicationShell& s, const LRJourneyRoadOptions&) {
             s.composition().hub().logOutLumora();
             // Back to the hall first, since the hall is the screen that presents the login view
             // modally.
             s.router().popToHallViewController(false);
             s.router().enterLoginView(s.router().mainHallViewController(),
                                       LRViewUitily::kShowModal, false);
             return true;
         }},
        {"login-timeout-alert",
         // The account server left a named login unanswered past the
         // manager's guard time: the hall's own alert.
         [](LRApplicationShell& s, const LRJourneyRoadOptions&) {
             auto hall = s.router().mainHallViewController();
             if (!hall) return false;
             hall->OnLoginWithType(kLoginTimedOut, 0, "");
             return true;
         }},
        {"guest-timeout-alert",
         [](LRApplicationShell& s, const LRJourneyRoadOptions&) {
             s.router().guestLoginOutTimeAlertView();
             return true;
         }},
    };
    return table;
}

}  // namespace

bool takeJourneyRoad(LRApplicationShell& shell, const std::string& name,
                     const LRJourneyRoadOptions& options) {
    auto it = roads().find(name);
    // An unknown name stops at the first test, so the end iterator is never called through. True
    // tells that the road was taken, not that its effect is already on screen.
    return it != roads().end() && it->second(shell, options);
}

std::vector<std::string> journeyRoadNames() {
    std::vector<std::string> names;
    for (const auto& [name, road] : roads()) names.push_back(name);
    return names;
}
