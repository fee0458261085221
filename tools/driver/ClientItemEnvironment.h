// What the model items ask of the layers above, in `driver client`: the
// logged-in user and the room's look-ups from the hub's current user and his
// current room, the hidden rooms of the hall, and the hall screens' refresh
// calls relayed to the hub's delegate. Any thread (the hub's accessors are).
#pragma once

#include <memory>
#include <optional>

#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/ItemEnvironment.h"
#include "platform/foundation/RunLoop.h"
#include "services/web/LRWebClientManager.h"

namespace driver {

class ClientItemEnvironment : public model::LRItemEnvironment {
  public:
    ClientItemEnvironment(services::web::LRWebClientManager& hub, platform::RunLoop& loop)
        : hub_(hub), loop_(loop) {}

    std::optional<int64_t> currentUserID() override {
        auto user = hub_.currentUserItem();
        return user ? std::optional<int64_t>(user->ID.get()) : std::nullopt;
    }
    std::shared_ptr<LRUserItem> currentUserItem() override { return hub_.currentUserItem(); }
    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) override {
        auto room = currentRoom();
        return room ? room->userItemWithId(id) : nullptr;
    }
    model::OptionalText nameWithID(int64_t id) override {
        auto room = currentRoom();
        return room ? room->nameWithID(id) : std::nullopt;
    }
    int photoNumWithID(int64_t id) override {
        auto room = currentRoom();
        return room ? room->photoNumWithID(id) : 0;
    }
    std::vector<std::shared_ptr<LRRoomItem>> hideRoomList() override {
        auto user = hub_.currentUserItem();
        return user ? user->hideRoomList() : std::vector<std::shared_ptr<LRRoomItem>>{};
    }
    void OnRoomListRefresh(int64_t nodeID) override {
        if (auto d = hub_.delegate()) d->OnRoomListRefresh(nodeID);
    }
    void OnUpdateRoomDynamicInfoView(int64_t nodeID) override {
        if (auto d = hub_.delegate()) d->OnUpdateRoomDynamicInfoView(nodeID);
    }
    platform::RunLoop& mainLoop() override { return loop_; }
    platform::Clock& clock() override { return loop_.clock(); }

  private:
    std::shared_ptr<LRCurrentRoomItem> currentRoom() {
        auto user = hub_.currentUserItem();
        return user ? user->currentRoomItem.get() : nullptr;
    }

    services::web::LRWebClientManager& hub_;
    platform::RunLoop& loop_;
};

}  // namespace driver
