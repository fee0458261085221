/*
 * Answers the base screens' questions by passing each to a shared manager, fetched anew on every
 * call, so the object keeps no state but its hooks. The login state, the room entry and the
 * saved-user login go through hooks alone; with none set they give false, a log line and nothing.
 * A room password is written to the current user's current room and read back from there, while
 * entering the room is a separate call.
 */
#include "app/base/LRManagersEnvironment.h"

#include "app/base/LRBaseViewController.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/Log.h"
#include "services/account/LROMGWebClientManager.h"
#include "services/web/LRWebClientManager.h"

namespace {
services::web::LRWebClientManager& hub() {
    return services::web::LRWebClientManager::defaultWebClient();
}
}  // namespace

// The hub role is taken before the hook is tested, so a hook replaces only the account half.
void LRManagersEnvironment::takeDelegateRoles(const std::shared_ptr<LRBaseViewController>& screen) {
    hub().setDelegate(screen);
    if (takeAccountDelegate) {
        takeAccountDelegate(screen);
        return;
    }
    LROMGWebClientManager::defaultWebClient()->setDelegate(screen);
}

bool LRManagersEnvironment::isLogin() const {
    return accountIsLogin && accountIsLogin();
}

bool LRManagersEnvironment::getUserIsLogOut() const {
    return hub().getUserIsLogOut();
}

std::optional<std::string> LRManagersEnvironment::updateContent() const {
    return hub().updateContent;
}

// No current user gives nullopt, which callers can tell apart from an ID of 0.
std::optional<int64_t> LRManagersEnvironment::currentUserId() const {
    if (auto user = hub().currentUserItem()) return user->ID.get();
    return std::nullopt;
}

int LRManagersEnvironment::examineNetWorkStatus() const {
    return LRUitily::defaultUitily().examineNetWorkStatus();
}

bool LRManagersEnvironment::isAdvanceVersion() const {
    return LRUitily::defaultUitily().isAdvanceVersion();
}

void LRManagersEnvironment::upgradeApplication() {
    LRUitily::defaultUitily().upgradeApplication();
}

void LRManagersEnvironment::setCurrentRoomPassword(const std::string& password) {
    auto user = hub().currentUserItem();
    // Either link may be missing, and then the password is dropped without a word;
    // currentRoomPassword walks the same path and returns an empty string in that case.
    auto room = user ? user->currentRoomItem.get() : nullptr;
    if (room) room->password.set(password);
}

std::string LRManagersEnvironment::currentRoomPassword() const {
    auto user = hub().currentUserItem();
    auto room = user ? user->currentRoomItem.get() : nullptr;
    return room ? room->password.get() : std::string();
}

void LRManagersEnvironment::enterRoomWithPassword(const std::string& password) {
    if (roomEnterWithPassword) {
        roomEnterWithPassword(password);
        return;
    }
    RC_LOGW("base: no room manager takes the room password");
}

void LRManagersEnvironment::loginWithSaveUser() {
    if (routerLoginWithSaveUser) routerLoginWithSaveUser();
}
