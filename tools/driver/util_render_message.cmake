target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/utilRenderMessage.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/RenderMessagePicture.cpp)
target_link_libraries(driver PRIVATE model_messages model_items app_room_richtext platform_testkit)
