target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/httpCommand.cpp)
target_link_libraries(driver PRIVATE services_web)
