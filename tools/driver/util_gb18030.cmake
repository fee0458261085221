target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/utilGb18030.cpp)
target_link_libraries(driver PRIVATE model_text)
