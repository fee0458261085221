// The room screen's factory in the screen registry: the hall and the router
// open the room through LRScreenId::Room, which makes an LRRoomViewController
// with the request's mic and full-screen flag.
//
// Thread: the main thread.
#pragma once

#include <memory>

#include "app/room/screen/LRRoomScreenEnvironment.h"
#include "app/router/LRScreenRegistry.h"

class LRBaseEnvironment;

// null environments: the shared ones at the time each screen is made.
void registerRoomScreen(LRScreenRegistry& registry,
                        std::shared_ptr<LRRoomScreenEnvironment> roomEnv = nullptr,
                        std::shared_ptr<LRBaseEnvironment> env = nullptr);
