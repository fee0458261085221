// The factories of the hall's room pages in the screen registry:
// LRScreenId::RoomList makes an LRRoomListViewController (the search text
// of the request makes a search list, else the request's kind, opener and
// room choice), LRScreenId::RoomThemes an LRRoomClassViewController, both on
// that environment (the base screens' shared one under them). The
// application shell registers them over their stubs.
//
// Thread: the main thread.
#pragma once

#include <memory>

class LRHallRoomsEnvironment;
class LRScreenRegistry;

void registerHallRoomScreens(LRScreenRegistry& registry,
                             std::shared_ptr<LRHallRoomsEnvironment> env);
