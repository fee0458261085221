target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/purchaseCommand.cpp)
target_link_libraries(driver PRIVATE services_purchase platform_store)
