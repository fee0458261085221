target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/roadCommand.cpp ${CMAKE_CURRENT_LIST_DIR}/RoadMedia.cpp)
target_link_libraries(driver PRIVATE RoomKernel omgSDK_RoomKernel media_engine)
