// The game pages' environment (break-egg game, its rules page) answered by
// the composition root's managers: the other web services manager's prize
// game, the account manager's delegate role and balance, the hub's user and
// delegate role, and web views and the router shared with the web pages'
// environment. It follows that environment: once the pages' environment is
// detached, this one answers as with nothing behind it.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/hall/game/LRGameEnvironment.h"

class LRShellWebPagesEnvironment;

class LRShellGameEnvironment : public LRGameEnvironment {
  public:
    explicit LRShellGameEnvironment(std::shared_ptr<LRShellWebPagesEnvironment> pages);

    void takeGameDelegate(
        const std::shared_ptr<services::webservices::LROtherWebClientDelegate>& d) override;
    void releaseGameDelegate(const services::webservices::LROtherWebClientDelegate* d) override;
    void getUserEggState(const std::string& userID, const std::string& roomID) override;
    void beginEggCheck(const std::string& userID, const std::string& roomID) override;
    void endEggCheck(const std::string& userID, const std::string& roomID) override;
    void takeAccountDelegate(const std::shared_ptr<LROMGWebClientDelegate>& d) override;
    void releaseAccountDelegate(const LROMGWebClientDelegate* d) override;
    void releaseHubDelegate(const services::web::LRWebClientDelegate* d) override;
    void GetUserValue() override;
    std::shared_ptr<LRCurrentUserItem> currentUserItem() const override;
    std::shared_ptr<platform::WebView> makeWebView(const ui::Rect& frame) override;
    std::string rulesPageURL() const override;
    LRViewUitily& router() override;

  private:
    std::shared_ptr<LRShellWebPagesEnvironment> pages_;
};
