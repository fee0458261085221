target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/utilGet.cpp)
