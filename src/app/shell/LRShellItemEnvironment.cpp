/*
 * Serves the model items from the hub's current user, fetched afresh on each call, so a login or
 * room change shows in the next answer. Look-ups go from user to current room to the room's own
 * search, and a missing link gives an empty result. Refresh calls are posted to the loop instead
 * of being run in the caller.
 */
#include "app/shell/LRShellItemEnvironment.h"

#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "platform/foundation/RunLoop.h"
#include "services/web/LRWebClientManager.h"

LRShellItemEnvironment::LRShellItemEnvironment(services::web::LRWebClientManager& hub,
                                               platform::RunLoop& loop)
    : hub_(hub), loop_(loop) {}

std::optional<int64_t> LRShellItemEnvironment::currentUserID() {
    auto user = hub_.currentUserItem();
    // No user gives nullopt rather than an ID of zero, so callers can tell the two apart.
    return user ? std::optional<int64_t>(user->ID.get()) : std::nullopt;
}

std::shared_ptr<LRUserItem> LRShellItemEnvironment::currentUserItem() {
    return hub_.currentUserItem();
}

std::shared_ptr<LRCurrentRoomItem> LRShellItemEnvironment::currentRoom() {
    auto user = hub_.currentUserItem();
    // The result shares ownership, so the room stays alive for the caller even if the user item
    // goes away meanwhile.
    return user ? user->currentRoomItem.get() : nullptr;
}

std::shared_ptr<LRUserItem> LRShellItemEnvironment::userItemWithId(int64_t id) {
    auto room = currentRoom();
    return room ? room->userItemWithId(id) : nullptr;
}

model::OptionalText LRShellItemEnvironment::nameWithID(int64_t id) {
    auto room = currentRoom();
    return room ? room->nameWithID(id) : std::nullopt;
}

int LRShellItemEnvironment::photoNumWithID(int64_t id) {
    auto room = currentRoom();
    // Zero also stands for no user or no current room.
    return room ? room->photoNumWithID(id) : 0;
}

std::vector<std::shared_ptr<LRRoomItem>> LRShellItemEnvironment::hideRoomList() {
    auto user = hub_.currentUserItem();
    return user ? user->hideRoomList() : std::vector<std::shared_ptr<LRRoomItem>>{};
}

void LRShellItemEnvironment::OnRoomListRefresh(int64_t nodeID) {
    // The screen in front when the task runs hears it; a gone environment
    // (the application ending) drops it.
    std::weak_ptr<LRShellItemEnvironment> weak = weak_from_this();
    loop_.post([weak, nodeID] {
        // Locking keeps this object alive until the delegate's call returns. The weak pointer is
        // filled only when a shared_ptr owns the environment; otherwise the task does nothing.
        if (auto self = weak.lock())
            if (auto d = self->hub_.delegate()) d->OnRoomListRefresh(nodeID);
    });
}

void LRShellItemEnvironment::OnUpdateRoomDynamicInfoView(int64_t nodeID) {
    std::weak_ptr<LRShellItemEnvironment> weak = weak_from_this();
    loop_.post([weak, nodeID] {
        if (auto self = weak.lock())
            if (auto d = self->hub_.delegate()) d->OnUpdateRoomDynamicInfoView(nodeID);
    });
}

platform::Clock& LRShellItemEnvironment::clock() {
    return loop_.clock();
}
