/*
 * Supplies the room screen's default lookups and holds the installed environment in one function
 * static, which shared() reads and setShared() replaces. The current room is reached through the
 * logged-in user, so it is null without one.
 */
#include "app/room/screen/LRRoomScreenEnvironment.h"

#include "app/router/LRViewUitily.h"
#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/utility/LRUitily.h"

namespace {
std::shared_ptr<LRRoomScreenEnvironment>& installedRoomEnvironment() {
    static std::shared_ptr<LRRoomScreenEnvironment> env =
        std::make_shared<LRRoomScreenEnvironment>();
    return env;
}
}  // namespace

std::shared_ptr<LRCurrentRoomItem> LRRoomScreenEnvironment::currentRoomItem() const {
    auto user = currentUserItem();
    return user ? user->currentRoomItem.get() : nullptr;
}

LRUitily& LRRoomScreenEnvironment::utility() const {
    return LRUitily::defaultUitily();
}

LRViewUitily& LRRoomScreenEnvironment::router() const {
    return LRViewUitily::defaultUitily();
}

std::shared_ptr<LRRoomScreenEnvironment> LRRoomScreenEnvironment::shared() {
    return installedRoomEnvironment();
}

void LRRoomScreenEnvironment::setShared(std::shared_ptr<LRRoomScreenEnvironment> env) {
    // A null argument installs a fresh base environment, so callers of shared() get an object even
    // after a reset.
    installedRoomEnvironment() = env ? std::move(env) : std::make_shared<LRRoomScreenEnvironment>();
}
