target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/hallCommand.cpp)
target_link_libraries(driver PRIVATE services_web model_current)
