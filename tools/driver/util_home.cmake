# Shared by the util subcommands: the application home and its stores.
target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UtilHome.cpp)
target_link_libraries(driver PRIVATE model_utility)
