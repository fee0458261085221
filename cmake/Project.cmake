# Shared build rules: warnings, dependencies and the helpers every folder uses.

find_package(Threads REQUIRED)
# -pthread on every unit: the system libraries' flags add it to some, and a
# precompiled header is only valid for units made with the same thread
# support.
add_compile_options(-pthread)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
if(RC_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(RC_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# ccache when it is there; the build presets set CCACHE_BASEDIR to the source
# folder so that clones at other paths share the cached objects.
find_program(RC_CCACHE ccache)
if(RC_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${RC_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${RC_CCACHE})
endif()

# lld links where it is there: the test programs and harnesses link dozens of
# static libraries with full debug information, and GNU ld spent about 2.5
# times the processor time of lld on them (a fifth of a cold check build's
# link and compile time went to linking).
include(${CMAKE_CURRENT_LIST_DIR}/Precompiled.cmake)

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld RC_HAVE_LLD)
if(RC_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Warnings apply to the project's own targets only; third-party headers come in
# as system includes.
# Every preset, g++ and clang alike: a warning of the project's own code fails
# the build (OFF only for trying a new compiler).
option(RC_WERROR "Treat warnings in the project's own code as errors" ON)
option(RC_TEST_PER_CASE "Register each test case with ctest (one process per case)" OFF)
set(RC_TEST_PROGRAM_TIMEOUT 1800 CACHE STRING "Seconds a whole test program may run")
# The sanitizer builds compile the test programs' own code unoptimised: at -O1
# the instrumented back end costs about twice as much on the large test files,
# and the code under test (the libraries) keeps the preset's optimisation.
set(RC_TEST_CODE_FLAGS "" CACHE STRING "Extra compile flags for the test programs' own code")
# The sanitizer builds compile the libraries unoptimised as well
# (rc_lib_code_flags, run once every folder is in): the instrumented -O1 back
# end cost a third more per file, and the tests' time goes mostly to the
# system libraries (codecs, Cairo, Pango, the web engine) and to waiting on
# peers, not to the project's own code. A library whose own code does heavy
# per-pixel, per-sample or big-number work says OPTIMISED and keeps the
# preset's optimisation, and so do the libraries a fuzzing program links (the
# short fuzzing runs tried up to a tenth as many inputs without it).
set(RC_LIB_CODE_FLAGS "" CACHE STRING "Extra compile flags for the libraries' own code (not OPTIMISED ones)")
# A test program's files are compiled a few at a time in one unit: the test
# headers (gtest, gmock, json, the fixtures) are then read and their inline
# code emitted once per batch rather than once per file, which halves the
# test programs' build time. Names at file scope must therefore differ
# between the files of one program.
set(RC_TEST_UNITY_BATCH 8 CACHE STRING "Test files compiled together in one unit (0: each on its own)")
# The libraries' files likewise (a third less compile time for the same
# code): names at file scope must differ between the files of one library
# too. A library whose files cannot share a unit says NO_UNITY.
set(RC_LIB_UNITY_BATCH 8 CACHE STRING "Library files compiled together in one unit (0: each on its own)")
set(RC_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND RC_WARNINGS -Wthread-safety -Werror=thread-safety)
endif()
if(RC_WERROR)
  list(APPEND RC_WARNINGS -Werror)
endif()

# rc_add_all_folders(root...): add_subdirectory for every folder below the
# roots that holds a CMakeLists.txt, shallowest first.
function(rc_add_all_folders)
  foreach(root IN LISTS ARGN)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS
         "${CMAKE_SOURCE_DIR}/${root}/CMakeLists.txt")
    list(SORT lists)
    foreach(l IN LISTS lists)
      get_filename_component(dir "${l}" DIRECTORY)
      add_subdirectory("${dir}")
    endforeach()
  endforeach()
endfunction()

# rc_library(name SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [NO_UNITY] [OPTIMISED])
# One static library per folder; its headers are included as
# "<folder path below src/ or the project root>/<file>.h".
# The client's libraries (under src/) export src/ only; the stand-ins', tools'
# and tests' libraries also export the project root, below which their own
# headers are named.
function(rc_include_roots out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(rel MATCHES "^src(/|$)")
    set(${out} ${CMAKE_SOURCE_DIR}/src PARENT_SCOPE)
  else()
    set(${out} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR} PARENT_SCOPE)
  endif()
endfunction()

function(rc_library name)
  cmake_parse_arguments(L "NO_UNITY;OPTIMISED" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  set_property(GLOBAL APPEND PROPERTY RC_PCH_LIBS ${name})
  if(RC_LIB_UNITY_BATCH GREATER 0 AND NOT L_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RC_LIB_UNITY_BATCH})
  endif()
  rc_include_roots(roots)
  target_include_directories(${name} PUBLIC ${roots})
  target_compile_options(${name} PRIVATE ${RC_WARNINGS})
  if(NOT L_OPTIMISED)
    set_property(GLOBAL APPEND PROPERTY RC_UNOPTIMISED_LIBS ${name})
  endif()
  target_link_libraries(${name} PUBLIC ${L_DEPS} Threads::Threads PRIVATE ${L_PRIVATE_DEPS})
endfunction()

# rc_interface_library(name [DEPS ...])
# A folder of headers only (interfaces, records): no objects of its own.
function(rc_interface_library name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  rc_include_roots(roots)
  target_include_directories(${name} INTERFACE ${roots})
  target_link_libraries(${name} INTERFACE ${L_DEPS})
endfunction()

# rc_test(name SOURCES ... LIBS ... [LABELS unit|e2e|threads ...] [TIMEOUT s]
#         [OPTIMISED])
# One GoogleTest program; its tests are listed by ctest at test time.
# OPTIMISED keeps the preset's optimisation for a program whose own code does
# heavy per-sample or per-pixel work, where an unoptimised build costs more
# test time than it saves build time.
set_property(GLOBAL PROPERTY RC_THREAD_TESTS "")
function(rc_test name)
  cmake_parse_arguments(T "OPTIMISED" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  set_property(GLOBAL APPEND PROPERTY RC_PCH_TESTS ${name})
  if(RC_TEST_UNITY_BATCH GREATER 0)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RC_TEST_UNITY_BATCH})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${RC_WARNINGS})
  if(NOT T_OPTIMISED)
    target_compile_options(${name} PRIVATE ${RC_TEST_CODE_FLAGS})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    RC_SOURCE_DIR="${CMAKE_SOURCE_DIR}" RC_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The application home of what a program builds on the process's folders:
  # one of its own in the build tree, not the user's, so that two test runs
  # (or two programs of one run) never share a file.
  set(settings "${CMAKE_CURRENT_BINARY_DIR}/${name}-settings.json")
  file(WRITE "${settings}" "{\"utility\": {\"home\": \"${CMAKE_CURRENT_BINARY_DIR}/${name}-home\"}}\n")
  if(RC_TEST_PER_CASE)
    # One ctest entry per test case: handy for picking cases while working.
    # Listing a sanitizer build's tests on a loaded machine can take longer
    # than the 5 s CMake allows by default, and a listing that times out
    # stops the whole ctest run.
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "RC_CONFIG=${settings}")
  else()
    # One entry per program: a sanitizer process costs far more to start than
    # most of its cases take to run, so one process per case spent most of
    # the test time on start-up.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${RC_TEST_PROGRAM_TIMEOUT}
      ENVIRONMENT "RC_CONFIG=${settings}")
  endif()
  # Labels go on the folder (one test program per folder): list-valued test
  # properties do not survive test discovery.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${T_LABELS})
  if("threads" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY RC_THREAD_TESTS ${name})
  endif()
endfunction()

# rc_composition_test(name SOURCES ... [LIBS ...] [LABELS ...])
# A test program over the composition fixture (tests/app/shell): the real
# managers of the composition root against the local service's stand-ins in
# the process, with the fake media engine; LIBS are the screens under test.
function(rc_composition_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  rc_test(${name}
    SOURCES ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/services/media/FakeEngine.cpp
    LIBS app_shell ${T_LIBS} platform_testkit localservice_web localservice_account
         localservice_room localservice_push test_support
    LABELS ${T_LABELS})
endfunction()

# rc_tool_code_flags(): the tools' programs (the driver, the gallery...) are
# glue over the libraries, like the test programs, and run under the tests:
# their own code takes RC_TEST_CODE_FLAGS too (a third less compile time for
# the driver's and the gallery's files in the sanitizer builds), and their
# files are compiled a batch to a unit like the test programs' (names at file
# scope must differ between the files of one program). Run once the tools'
# folders are in, so that a new tool needs no edit here.
function(rc_tool_code_flags root)
  get_property(dirs DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS dirs)
    if(NOT d MATCHES "^${CMAKE_SOURCE_DIR}/${root}(/|$)")
      continue()
    endif()
    get_property(targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(NOT type STREQUAL "EXECUTABLE")
        continue()
      endif()
      if(RC_TEST_CODE_FLAGS)
        target_compile_options(${t} PRIVATE ${RC_TEST_CODE_FLAGS})
      endif()
      if(RC_TEST_UNITY_BATCH GREATER 0)
        set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RC_TEST_UNITY_BATCH})
      endif()
    endforeach()
  endforeach()
endfunction()

# rc_bench(name SOURCES ... LIBS ...)
function(rc_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${RC_WARNINGS})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()

# The fuzzers' coverage counters cost about a fifth of a file's build time, so
# they go only into the libraries some harness links (rc_fuzz_coverage, run
# once every folder is in), not into every target of the build.
set(RC_FUZZ_COVERAGE_FLAGS "" CACHE STRING "Coverage flags for the libraries the fuzz harnesses link")
# rc_fuzzed_libraries(out): the project's static libraries some fuzzing
# program links, directly or through others.
function(rc_fuzzed_libraries out)
  get_property(pending GLOBAL PROPERTY RC_FUZZERS)
  set(seen "")
  set(libs "")
  while(pending)
    list(POP_FRONT pending t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" t "${t}")
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(deps ${t} LINK_LIBRARIES)
    endif()
    if(deps)
      list(APPEND pending ${deps})
    endif()
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND libs ${t})
    endif()
  endwhile()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

function(rc_fuzz_coverage)
  rc_fuzzed_libraries(libs)
  foreach(t IN LISTS libs)
    target_compile_options(${t} PRIVATE ${RC_FUZZ_COVERAGE_FLAGS})
  endforeach()
endfunction()

# rc_lib_code_flags(): RC_LIB_CODE_FLAGS for the libraries that are neither
# OPTIMISED nor linked by a fuzzing program.
function(rc_lib_code_flags)
  if(NOT RC_LIB_CODE_FLAGS)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY RC_UNOPTIMISED_LIBS)
  set(fuzzed "")
  if(RC_BUILD_FUZZ)
    rc_fuzzed_libraries(fuzzed)
  endif()
  foreach(t IN LISTS libs)
    if(NOT t IN_LIST fuzzed)
      target_compile_options(${t} PRIVATE ${RC_LIB_CODE_FLAGS})
    endif()
  endforeach()
endfunction()

# rc_fuzz(name SOURCE file LIBS ...)
# A libFuzzer harness (name fuzz_NAME, its corpus fuzz/corpus/NAME). Its entry
# is compiled once, under a name of its own (FuzzHarness_NAME), into objects
# (rc_fuzz_harnesses, run once every fuzz folder is in) that its fuzzing
# program and the corpus replay test both link.
function(rc_fuzz name)
  cmake_parse_arguments(F "" "SOURCE" "LIBS" ${ARGN})
  if(NOT name MATCHES "^fuzz_([a-z0-9_]+)$" OR NOT F_SOURCE)
    message(FATAL_ERROR "rc_fuzz(fuzz_NAME SOURCE file LIBS ...): ${name}")
  endif()
  set(short ${CMAKE_MATCH_1})
  get_filename_component(source ${F_SOURCE} ABSOLUTE)
  set_property(GLOBAL APPEND PROPERTY RC_FUZZ_HARNESSES ${short})
  set_property(GLOBAL PROPERTY RC_FUZZ_SOURCE_${short} ${source})
  set_property(GLOBAL PROPERTY RC_FUZZ_LIBS_${short} ${F_LIBS})
  set_property(GLOBAL PROPERTY RC_FUZZ_FOLDER_${short} ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# rc_fuzz_seeds(name SOURCES ... LIBS ...): a program that writes a folder's
# seed corpora again; built only with RC_BUILD_FUZZ.
function(rc_fuzz_seeds name)
  cmake_parse_arguments(S "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT RC_BUILD_FUZZ)
    return()
  endif()
  add_executable(${name} ${S_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${RC_WARNINGS} ${RC_TEST_CODE_FLAGS})
  target_link_libraries(${name} PRIVATE ${S_LIBS})
endfunction()

# rc_fuzz_harnesses(): each harness's objects (fuzz_code_NAME, listed in the
# global property RC_FUZZ_CODE and in FuzzHarnessList.h as
# RC_FUZZ_HARNESS(NAME) lines) and, with RC_BUILD_FUZZ, its fuzzing program
# fuzz_NAME in its folder of the build tree. Each program links only its own
# harness and libraries: libFuzzer reads every coverage counter of the
# program after each input, and one program of all the harnesses ran the fast
# ones five times slower.
function(rc_fuzz_harnesses)
  get_property(names GLOBAL PROPERTY RC_FUZZ_HARNESSES)
  set(list_text "")
  set(code "")
  foreach(n IN LISTS names)
    get_property(source GLOBAL PROPERTY RC_FUZZ_SOURCE_${n})
    get_property(libs GLOBAL PROPERTY RC_FUZZ_LIBS_${n})
    add_library(fuzz_code_${n} OBJECT ${source})
    target_compile_definitions(fuzz_code_${n} PRIVATE LLVMFuzzerTestOneInput=FuzzHarness_${n}
      RC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_include_directories(fuzz_code_${n} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_compile_options(fuzz_code_${n} PRIVATE ${RC_WARNINGS} ${RC_TEST_CODE_FLAGS} ${RC_FUZZ_COVERAGE_FLAGS})
    target_link_libraries(fuzz_code_${n} PUBLIC ${libs})
    list(APPEND code fuzz_code_${n})
    string(APPEND list_text "RC_FUZZ_HARNESS(${n})\n")
    if(RC_BUILD_FUZZ)
      get_property(folder GLOBAL PROPERTY RC_FUZZ_FOLDER_${n})
      add_executable(fuzz_${n} $<TARGET_OBJECTS:fuzz_code_${n}>)
      set_target_properties(fuzz_${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
      # libFuzzer's main calls LLVMFuzzerTestOneInput: here that is the
      # harness's entry under its own name.
      target_link_options(fuzz_${n} PRIVATE -fsanitize=fuzzer
        -Wl,--defsym=LLVMFuzzerTestOneInput=FuzzHarness_${n})
      target_link_libraries(fuzz_${n} PRIVATE ${libs})
      set_property(GLOBAL APPEND PROPERTY RC_FUZZERS fuzz_${n})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY RC_FUZZ_CODE ${code})
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/list/FuzzHarnessList.h CONTENT "${list_text}")
endfunction()
