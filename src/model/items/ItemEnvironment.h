// What the model items ask of the layers above them: the logged-in user, the
// current room's lookups, the HTTP hub's delegate, the strings table and the
// picture hosts. The current room, current user and the hub implement it
// (one object, installed with setItemEnvironment); tests install doubles.
// Without one the items behave as with no user logged in and no room.
//
// Threads: the methods are called from any thread (the room network thread,
// engine threads, the main thread). Announcements (On...) must be posted to
// the main run loop by the implementation, never run inline.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/items/ItemConventions.h"

namespace platform {
class Clock;
class RunLoop;
class Settings;
}  // namespace platform

class LRUserItem;
class LRRoomItem;

namespace model {

// Picture and page hosts the items prefix their URLs with (no trailing "/").
struct ItemHosts {
    std::string pictureHost;
    std::string uploadPictureHost;
    std::string activityHost;
    std::string oldProductSiteHost;  // a bare host name
    std::string emotionsHost;

    static ItemHosts fromSettings(const platform::Settings& settings);
};

class LRItemEnvironment {
  public:
    virtual ~LRItemEnvironment() = default;

    // The logged-in user's id; nullopt when nobody is logged in.
    virtual std::optional<int64_t> currentUserID() { return std::nullopt; }
    // The logged-in user's own item (nullptr when none).
    virtual std::shared_ptr<LRUserItem> currentUserItem() { return nullptr; }

    // The current room's lookups (nil / 0 when there is no room).
    virtual std::shared_ptr<LRUserItem> userItemWithId(int64_t id) { return nullptr; }
    virtual OptionalText nameWithID(int64_t id) { return std::nullopt; }
    virtual int photoNumWithID(int64_t id) { return 0; }

    // The logged-in user's rooms hidden from the hall.
    virtual std::vector<std::shared_ptr<LRRoomItem>> hideRoomList() { return {}; }

    // The hub delegate's announcements; post them to the main loop.
    virtual void OnRoomListRefresh(int64_t nodeID) {}
    virtual void OnUpdateRoomDynamicInfoView(int64_t nodeID) {}

    // The application's default strings table: the text of key, or the
    // default when the table has none.
    // Default: the process's strings table (platform::StringsTable).
    virtual std::string localizedString(const std::string& key, const std::string& defaultText);

    // The loop that "on the main thread" means.
    virtual platform::RunLoop& mainLoop();
    // The clock of creation times and "now" (wallMs).
    virtual platform::Clock& clock();

    virtual const ItemHosts& hosts();
};

// Never null: without an installed environment, a default one (no user, no
// room, built-in texts, hosts from the process settings).
std::shared_ptr<LRItemEnvironment> itemEnvironment();
void setItemEnvironment(std::shared_ptr<LRItemEnvironment> env);

// Shorthands for item code.
inline std::string localized(const std::string& key, const std::string& defaultText) {
    return itemEnvironment()->localizedString(key, defaultText);
}

}  // namespace model
