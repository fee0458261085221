/*
 * Connects the two room pages to the screen registry. Each factory captures the shared environment
 * by value, so it lives as long as the factories do, and each request makes a new controller.
 */
#include "app/hall/rooms/LRHallRoomsRegistration.h"

#include "app/hall/rooms/LRRoomClassViewController.h"
#include "app/hall/rooms/LRRoomListViewController.h"
#include "app/hall/screen/LRHallViewController.h"
#include "app/router/LRScreenRegistry.h"

void registerHallRoomScreens(LRScreenRegistry& registry,
                             std::shared_ptr<LRHallRoomsEnvironment> env) {
    registry.registerFactory(LRScreenId::RoomList, [env](const LRScreenRequest& request) {
        // A search list returns here, so the request's kind, opener and room choice are not
        // applied to it.
        if (request.searchString)
            return LRRoomListViewController::initWithSearchString(*request.searchString, env);
        auto list = std::make_shared<LRRoomListViewController>(env);
        list->setRoomListType(request.roomListType);
        // The opener is held weakly; if it is gone or is not a hall controller, null is passed.
        list->setHallViewController(
            std::dynamic_pointer_cast<LRHallViewController>(request.hallViewController.lock()));
        if (request.selectedRoomItem) list->setRoomViewController(request.selectedRoomItem);
        return list;
    });
    registry.registerFactory(LRScreenId::RoomThemes, [env](const LRScreenRequest&) {
        return std::make_shared<LRRoomClassViewController>(env);
    });
}
