target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/roomCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RoomCallbackPrinter.cpp)
target_link_libraries(driver PRIVATE RoomKernel)
