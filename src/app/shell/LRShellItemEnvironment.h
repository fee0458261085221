// What the model items ask of the layers above, answered by the application:
// the logged-in user and the current room's look-ups from the hub's current
// user, the hall's hidden rooms, and the hall screens' refresh calls, which
// are posted to the main loop and given to the hub's delegate of that moment.
//
// Threads: any (the hub's accessors and the room's look-ups are); the
// announcements run on the main loop, later.
#pragma once

#include <memory>
#include <optional>

#include "model/items/ItemEnvironment.h"

namespace platform {
class RunLoop;
}

namespace services::web {
class LRWebClientManager;
}

class LRCurrentRoomItem;

class LRShellItemEnvironment : public model::LRItemEnvironment,
                               public std::enable_shared_from_this<LRShellItemEnvironment> {
  public:
    // The hub outlives this environment (the composition owns both and
    // uninstalls this one first).
    LRShellItemEnvironment(services::web::LRWebClientManager& hub, platform::RunLoop& loop);

    std::optional<int64_t> currentUserID() override;
    std::shared_ptr<LRUserItem> currentUserItem() override;
    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) override;
    model::OptionalText nameWithID(int64_t id) override;
    int photoNumWithID(int64_t id) override;
    std::vector<std::shared_ptr<LRRoomItem>> hideRoomList() override;
    void OnRoomListRefresh(int64_t nodeID) override;
    void OnUpdateRoomDynamicInfoView(int64_t nodeID) override;
    platform::RunLoop& mainLoop() override { return loop_; }
    platform::Clock& clock() override;

  private:
    std::shared_ptr<LRCurrentRoomItem> currentRoom();

    services::web::LRWebClientManager& hub_;
    platform::RunLoop& loop_;
};
