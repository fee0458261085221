target_sources(driver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/utilCheckWord.cpp)
target_link_libraries(driver PRIVATE keywordfilter)
