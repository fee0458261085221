target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/roadCommand.cpp)
target_link_libraries(driver PRIVATE RoomKernel omgSDK_RoomKernel)
