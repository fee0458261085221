// What the break-egg game and its rules page ask of the managers beyond the
// base screens' share (LRBaseEnvironment): the prize-game services of the
// other web services manager (its delegate role and the state, strike and
// cash-in requests), the account manager's delegate role and balance
// request, the hub's logged-in user, the hub's delegate role given up, a web
// view, the rules page's address and the router. The application installs
// one over its managers (LRShellGameEnvironment); tests install a recording
// one. Every method answers as with nothing behind it.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Types.h"

class LRCurrentUserItem;
class LRViewUitily;
class LROMGWebClientDelegate;

namespace platform {
class WebView;
}
namespace services::web {
class LRWebClientDelegate;
}
namespace services::webservices {
class LROtherWebClientDelegate;
}

class LRGameEnvironment {
  public:
    virtual ~LRGameEnvironment() = default;

    // ---- the prize-game services (answers to the game delegate)
    virtual void takeGameDelegate(
        const std::shared_ptr<services::webservices::LROtherWebClientDelegate>& d) {}
    // Clears the delegate when it is still d.
    virtual void releaseGameDelegate(const services::webservices::LROtherWebClientDelegate* d) {}
    virtual void getUserEggState(const std::string& userID, const std::string& roomID) {}
    virtual void beginEggCheck(const std::string& userID, const std::string& roomID) {}
    virtual void endEggCheck(const std::string& userID, const std::string& roomID) {}

    // ---- the account and the hub
    virtual void takeAccountDelegate(const std::shared_ptr<LROMGWebClientDelegate>& d) {}
    virtual void releaseAccountDelegate(const LROMGWebClientDelegate* d) {}
    virtual void releaseHubDelegate(const services::web::LRWebClientDelegate* d) {}
    // GetUserValue of the account manager (answered by OnOMGUserBalance).
    virtual void GetUserValue() {}
    // The hub's logged-in user (null when nobody is logged in).
    virtual std::shared_ptr<LRCurrentUserItem> currentUserItem() const { return nullptr; }

    // ---- the rules page
    // A web view at frame (null when no browser engine can run here).
    virtual std::shared_ptr<platform::WebView> makeWebView(const ui::Rect& frame) {
        return nullptr;
    }
    // The rules page's address on the service's web site.
    virtual std::string rulesPageURL() const { return {}; }

    // The screen router (the process's unless told otherwise).
    virtual LRViewUitily& router();
};
