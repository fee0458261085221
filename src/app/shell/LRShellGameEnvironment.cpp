/*
 * Answers the egg game's pages by passing each call on to a manager of the composition root. The
 * root is not kept here: it is asked of the shared pages' environment on each call, so a null
 * there turns requests into no-ops and the rules address into an empty string. Web views, the
 * balance request, the user and the router come straight from that environment, with no test here.
 * Delegate roles are taken unconditionally but given back only by the object that still holds
 * them.
 */
#include "app/shell/LRShellGameEnvironment.h"

#include "app/hall/game/LRBreakEggViewController.h"
#include "app/shell/LRAppComposition.h"
#include "app/shell/LRShellWebPagesEnvironment.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/web/LRWebClientManager.h"
#include "services/web/WebHosts.h"
#include "services/webservices/LROtherWebClientManager.h"

LRShellGameEnvironment::LRShellGameEnvironment(std::shared_ptr<LRShellWebPagesEnvironment> pages)
    : pages_(std::move(pages)) {}

void LRShellGameEnvironment::takeGameDelegate(
    const std::shared_ptr<services::webservices::LROtherWebClientDelegate>& d) {
    if (auto* c = pages_->composition()) c->otherWeb().setDelegate(d);
}

void LRShellGameEnvironment::releaseGameDelegate(
    const services::webservices::LROtherWebClientDelegate* d) {
    auto* c = pages_->composition();
    // The pointer is only compared, not dereferenced. If screen A took the role and screen B took
    // it afterwards, A's late release finds B and leaves it in place; clearing without the test
    // would cut B off.
    if (c && c->otherWeb().delegate().get() == d) c->otherWeb().setDelegate({});
}

void LRShellGameEnvironment::getUserEggState(const std::string& userID, const std::string& roomID) {
    if (auto* c = pages_->composition()) c->otherWeb().getUserEggState(userID, roomID);
}

void LRShellGameEnvironment::beginEggCheck(const std::string& userID, const std::string& roomID) {
    if (auto* c = pages_->composition()) c->otherWeb().beginEggCheck(userID, roomID);
}

void LRShellGameEnvironment::endEggCheck(const std::string& userID, const std::string& roomID) {
    if (auto* c = pages_->composition()) c->otherWeb().endEggCheck(userID, roomID);
}

void LRShellGameEnvironment::takeAccountDelegate(const std::shared_ptr<LROMGWebClientDelegate>& d) {
    if (auto* c = pages_->composition()) c->account().setDelegate(d);
}

void LRShellGameEnvironment::releaseAccountDelegate(const LROMGWebClientDelegate* d) {
    auto* c = pages_->composition();
    if (c && c->account().delegate().get() == d) c->account().setDelegate({});
}

void LRShellGameEnvironment::releaseHubDelegate(const services::web::LRWebClientDelegate* d) {
    auto* c = pages_->composition();
    // This class has a release for the hub's role but no matching take, so the holder was set by
    // another path and may already be a different screen.
    if (c && c->hub().delegate().get() == d) c->hub().setDelegate({});
}

void LRShellGameEnvironment::GetUserValue() {
    pages_->GetUserValue();
}

std::shared_ptr<LRCurrentUserItem> LRShellGameEnvironment::currentUserItem() const {
    return pages_->currentUserItem();
}

std::shared_ptr<platform::WebView> LRShellGameEnvironment::makeWebView(const ui::Rect& frame) {
    return pages_->makeWebView(frame);
}

std::string LRShellGameEnvironment::rulesPageURL() const {
    auto* c = pages_->composition();
    if (!c) return {};
    return c->hub().hosts().url(services::web::WebRole::Site, LRBreakEggViewController::kRulesPath);
}

LRViewUitily& LRShellGameEnvironment::router() {
    return pages_->router();
}
