// A main-thread object called from another thread: the debug build's check
// must stop the program. The statement runs on a thread of its own inside a
// death test (re-run in a fresh process, so the threads of the test program
// do not matter).
#pragma once

#include <gtest/gtest.h>

#include <thread>

#ifdef NDEBUG
#define EXPECT_DIES_OFF_MAIN_THREAD(statement) \
    GTEST_SKIP() << "the main-thread checks are in debug builds only"
#else
#define EXPECT_DIES_OFF_MAIN_THREAD(statement)                                              \
    do {                                                                                    \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                     \
        EXPECT_DEATH(std::thread([&] { statement; }).join(), "called off the main thread"); \
    } while (0)
#endif
