/*
 * Registers a maker that builds a new LRRoomViewController for each room request, sharing the
 * captured environments, and sets the request's mic index and full-screen flag before returning
 * it.
 */
#include "app/room/screen/LRRoomScreenFactory.h"

#include "app/room/screen/LRRoomViewController.h"

void registerRoomScreen(LRScreenRegistry& registry,
                        std::shared_ptr<LRRoomScreenEnvironment> roomEnv,
                        std::shared_ptr<LRBaseEnvironment> env) {
    registry.registerFactory(LRScreenId::Room, [roomEnv, env](const LRScreenRequest& request) {
        auto room = std::make_shared<LRRoomViewController>(roomEnv, env);
        room->setCurrentMicIndex(request.currentMicIndex);
        room->setWantsFullScreenLayout(request.wantsFullScreenLayout);
        return room;
    });
}
