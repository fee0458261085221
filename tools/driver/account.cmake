target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/accountCommand.cpp)
target_link_libraries(driver PRIVATE omgSDK_RoomKernel)
