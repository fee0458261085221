// What the hall's room pages (the room list of the popovers, the themes page)
// ask of the managers: the room manager's delegate role, the logged-in user
// item (the hall tree, the favourite rooms, the rooms it knows), the recent
// rooms kept on the device, the hub's room requests (search, top rooms, the
// hall tree and a theme's rooms, recommended rooms and live counts) and the
// router. The application installs one over its managers; tests install a
// recording one. Every method answers as with nothing behind it.
//
// Thread: the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class LRCurrentUserItem;
class LRViewUitily;

namespace services::room {
class LRRoomWebClientDelegate;
}

class LRHallRoomsEnvironment {
  public:
    // One-entry dictionaries: room id as decimal text -> room name.
    using RoomEntryList = std::vector<platform::ValueDict>;
    virtual ~LRHallRoomsEnvironment() = default;

    virtual void takeRoomDelegate(
        const std::shared_ptr<services::room::LRRoomWebClientDelegate>& delegate) {}
    virtual std::shared_ptr<LRCurrentUserItem> currentUserItem() const { return nullptr; }
    // The recent rooms as kept on the device ("path_recentRoomList"), newest
    // first; empty when none are kept.
    virtual RoomEntryList localRecentRoomList() const { return {}; }

    // ---- the hub's room requests
    virtual void searchRoomListAccordeName(const std::string& text) {}
    virtual void getRoomTopCountList(int count) {}
    virtual void getRoomThemeList() {}
    // Comma-separated theme ids.
    virtual void getRoomListRecommendWithTID(const std::string& ids) {}
    virtual void getRoomListWithTID(const std::string& themeID) {}
    virtual void getroomDynamicInfoList(const std::string& themeID) {}

    // The screen router (the process's unless told otherwise).
    virtual LRViewUitily& router();
};
