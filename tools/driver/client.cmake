target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/clientCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClientScreens.cpp ${CMAKE_CURRENT_LIST_DIR}/ClientRoomGlue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClientResources.cpp)
target_link_libraries(driver PRIVATE services_account services_room services_media services_purchase
  services_pictures services_microblog services_web model_current platform_store platform_gfx RoomKernel omgSDK_RoomKernel)
