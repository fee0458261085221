target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/utilSavedLogins.cpp)
target_link_libraries(driver PRIVATE model_current)
