target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/previewCommand.cpp)
target_link_libraries(driver PRIVATE services_media model_current platform_gfx)
