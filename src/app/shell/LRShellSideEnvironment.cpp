/*
 * Connects the side pages to the account manager, the hub, the other web services, the utility and
 * the settings, all through c_, with a fallback value for each once detached. The share client is
 * the one object made here: twitterClient() creates it on first use, and it is cut off from the
 * composition on detach() or destruction. Delegate roles are taken unconditionally but released
 * only by their current holder. Event recording and the router do not use c_ and so still work
 * after detach().
 */
#include "app/shell/LRShellSideEnvironment.h"

#include "app/hall/side/SidePagesSettingKeys.h"
#include "app/router/LRViewUitily.h"
#include "app/shell/LRAppComposition.h"
#include "app/shell/LRMicroblogShareClient.h"
#include "model/utility/LRUitily.h"
#include "platform/app/Analytics.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Device.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/web/LRWebClientManager.h"
#include "services/webservices/LROtherWebClientManager.h"

LRShellSideEnvironment::LRShellSideEnvironment(LRAppComposition& composition,
                                               std::weak_ptr<LRViewUitily> router)
    : c_(&composition), router_(std::move(router)) {}

// A page may still share the client after this object is gone, so dropping the pointer is not
// enough; the client has to be told to let go of the composition.
LRShellSideEnvironment::~LRShellSideEnvironment() {
    if (twitter_) twitter_->detach();
}

// The client is kept, not reset, so the destructor detaches it a second time; its detach() has to
// tolerate that.
void LRShellSideEnvironment::detach() {
    if (twitter_) twitter_->detach();
    c_ = nullptr;
}

bool LRShellSideEnvironment::sendFeedBackContent(const std::string& text) {
    // The device model goes along with the user's text.
    return c_ && c_->account().sendFeedBackContent(text, ui::Device::model());
}

void LRShellSideEnvironment::storeAccessToken(const std::string& token) {
    if (c_) c_->account().storeAccessToken(token);
}

std::optional<std::string> LRShellSideEnvironment::loadAccessToken() {
    return c_ ? c_->account().loadAccessToken() : std::nullopt;
}

std::string LRShellSideEnvironment::currentVersion() const {
    return c_ ? c_->hub().currentVersion : std::string();
}

bool LRShellSideEnvironment::hasNewVersion() const {
    return c_ && c_->hub().hasNewVersion();
}

// An absent update text and a detached object both read as an empty string.
std::string LRShellSideEnvironment::updateContent() const {
    return c_ ? c_->hub().updateContent.value_or("") : std::string();
}

LRShellSideEnvironment::AppList LRShellSideEnvironment::appList() const {
    return c_ ? c_->hub().appList : AppList{};
}

// Looks at the hub's list in place, where appList() would copy it.
bool LRShellSideEnvironment::hasAppList() const {
    return c_ && !c_->hub().appList.empty();
}

void LRShellSideEnvironment::getRecommentAppList() {
    if (c_) c_->hub().getRecommentAppList();
}

void LRShellSideEnvironment::sortRecommentAppList() {
    if (c_) c_->hub().sortRecommentAppList();
}

void LRShellSideEnvironment::takeOtherDelegate(
    const std::shared_ptr<services::webservices::LROtherWebClientDelegate>& d) {
    if (c_) c_->otherWeb().setDelegate(d);
}

void LRShellSideEnvironment::releaseOtherDelegate(
    const services::webservices::LROtherWebClientDelegate* d) {
    // Compared by address so that a late release does no harm: if page A takes the role, then page
    // B, A's release finds B's delegate and leaves it set.
    if (c_ && c_->otherWeb().delegate().get() == d) c_->otherWeb().setDelegate({});
}

void LRShellSideEnvironment::selectPayChecks(const std::string& userId, const std::string& roomId) {
    if (c_) c_->otherWeb().selectPayChecks(userId, roomId);
}

void LRShellSideEnvironment::getPayChecks(const std::string& userId, const std::string& roomId) {
    if (c_) c_->otherWeb().getPayChecks(userId, roomId);
}

std::shared_ptr<LRShareTwitterClient> LRShellSideEnvironment::twitterClient() {
    // Tested before twitter_, so a client made earlier is no longer handed out after detach().
    if (!c_) return nullptr;
    // Made once; later calls share the same client and whatever state it holds.
    if (!twitter_) twitter_ = std::make_shared<LRMicroblogShareClient>(*c_);
    return twitter_;
}

std::string LRShellSideEnvironment::twitterReplyStatusId() const {
    namespace keys = sidepages::keys;
    // The detached answer is the same default that the settings lookup falls back to.
    if (!c_) return keys::kTwitterReplyStatusIdDefault;
    return c_->settings().getString(keys::kTwitterReplyStatusId,
                                    keys::kTwitterReplyStatusIdDefault);
}

std::string LRShellSideEnvironment::appLicationURL() const {
    return c_ ? c_->utility().appLicationURL() : std::string();
}

bool LRShellSideEnvironment::openApplicationURL(const std::string& url) {
    return c_ && c_->utility().openApplicationURL(url);
}

void LRShellSideEnvironment::recordEvent(const std::string& name, const std::string& label) {
    // The label is only logged; the analytics event carries the name alone.
    RC_LOGI("LRShellSideEnvironment: event %s (%s)", name.c_str(), label.c_str());
    platform::Analytics::shared().event(name);
}

// Valid only while another owner holds the router, because the local pointer ends on return;
// callers should not keep the reference.
LRViewUitily& LRShellSideEnvironment::router() {
    if (auto r = router_.lock()) return *r;
    return LRSidePagesEnvironment::router();
}
