target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/utilRenderMessage.cpp)
target_link_libraries(driver PRIVATE model_messages model_items)
