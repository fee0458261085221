target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/utilConvert.cpp)
target_link_libraries(driver PRIVATE model_text)
