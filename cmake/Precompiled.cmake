# Precompiled headers. The standard library, nlohmann's json and, for the test
# programs, GoogleTest are read by most units (json alone by about seven in
# ten) and cost 3-5 s of front-end time each, more than many units' own
# code. One precompiled copy serves every target whose compile options match
# (a precompiled header is only valid for the very flags it was made with:
# optimisation, sanitizers, position-independence), so each group of alike
# targets gets a carrier target that makes it and the others reuse it.
option(RC_PCH "Precompile the common headers" ON)

set(RC_PCH_LIB_HEADERS
  <algorithm> <atomic> <chrono> <cstdint> <cstring> <functional> <map> <memory>
  <mutex> <optional> <set> <sstream> <string> <string_view> <unordered_map>
  <utility> <vector> <nlohmann/json.hpp>)
set(RC_PCH_TEST_HEADERS ${RC_PCH_LIB_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# ccache caches units made with a precompiled header once told that the
# header's macros and its time stamp may be left out of the hash. It reads a
# unit's headers from the compiler's dependency file (depend mode) rather
# than running the preprocessor over it first, which on a cold cache (a
# fresh CI machine) is a second pass over every unit's headers.
if(RC_CCACHE AND CMAKE_CXX_COMPILER_LAUNCHER STREQUAL RC_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_DEPEND=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${RC_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()

# rc_precompiled_headers(): run once every folder is in and every target has
# its final options.
function(rc_precompiled_headers)
  if(NOT RC_PCH)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY RC_PCH_LIBS)
  get_property(tests GLOBAL PROPERTY RC_PCH_TESTS)
  set(groups "")
  foreach(kind IN ITEMS lib test)
    if(kind STREQUAL "lib")
      set(targets ${libs})
      set(headers ${RC_PCH_LIB_HEADERS})
    else()
      set(targets ${tests})
      set(headers ${RC_PCH_TEST_HEADERS})
    endif()
    foreach(t IN LISTS targets)
      get_target_property(options ${t} COMPILE_OPTIONS)
      if(NOT options)
        set(options "")
      endif()
      string(MD5 key "${kind}|${options}")
      set(carrier rc_pch_${kind}_${key})
      if(NOT TARGET ${carrier})
        # Built as the group's own objects are (a library's position-
        # independent code, a program's position-independent executable
        # code), with the macros every target of the group has.
        if(kind STREQUAL "lib")
          add_library(${carrier} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/carrier.cpp)
          target_link_libraries(${carrier} PRIVATE Threads::Threads)
        else()
          add_executable(${carrier} ${CMAKE_SOURCE_DIR}/cmake/pch/carrier.cpp)
          target_link_libraries(${carrier} PRIVATE GTest::gmock GTest::gtest Threads::Threads)
        endif()
        target_compile_options(${carrier} PRIVATE ${options})
        target_precompile_headers(${carrier} PRIVATE ${headers})
      endif()
      target_precompile_headers(${t} REUSE_FROM ${carrier})
    endforeach()
  endforeach()
endfunction()
