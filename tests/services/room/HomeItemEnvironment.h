// The item environment of a test's home: its logged-in user, the room
// look-ups through his current room, the home's loop and clock.
#pragma once

#include <memory>
#include <optional>

#include "model/current/LRCurrentRoomItem.h"
#include "model/current/LRCurrentUserItem.h"
#include "model/items/ItemEnvironment.h"
#include "tests/model/current/CurrentUserFixture.h"

namespace rctest {

// The room's look-ups through the user's current room, on the home's loop.
class HomeItemEnvironment : public model::LRItemEnvironment {
  public:
    HomeItemEnvironment(CurrentUserHome& home, std::shared_ptr<LRCurrentUserItem> user)
        : home_(home), user_(std::move(user)) {}
    std::optional<int64_t> currentUserID() override { return user_->ID.get(); }
    std::shared_ptr<LRUserItem> currentUserItem() override { return user_; }
    std::shared_ptr<LRUserItem> userItemWithId(int64_t id) override {
        auto room = user_->currentRoomItem.get();
        return room ? room->userItemWithId(id) : nullptr;
    }
    model::OptionalText nameWithID(int64_t id) override {
        auto room = user_->currentRoomItem.get();
        return room ? room->nameWithID(id) : std::nullopt;
    }
    platform::RunLoop& mainLoop() override { return home_.loop; }
    platform::Clock& clock() override { return home_.clock; }

  private:
    CurrentUserHome& home_;
    std::shared_ptr<LRCurrentUserItem> user_;
};

}  // namespace rctest
