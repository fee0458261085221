target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/clientCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClientScreens.cpp ${CMAKE_CURRENT_LIST_DIR}/ClientRoomGlue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClientResources.cpp)
# The managers come from the application's composition root.
target_link_libraries(driver PRIVATE app_shell services_account services_room services_media
  services_purchase services_web model_current platform_store platform_gfx)
