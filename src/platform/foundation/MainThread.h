// The main thread: the process's first thread, the one that runs the main
// run loop, the screens and the managers. Objects that live there check it at
// their entry points with RC_CHECK_MAIN_THREAD(); a call from any other thread
// stops a debug build with "called off the main thread". Work from other
// threads reaches the main thread only through RunLoop::post and its timers.
//
// The check is also a capability that clang's -Wthread-safety reads: after
// RC_CHECK_MAIN_THREAD() the analysis knows the function is on the main
// thread, so main-thread-only state can be GUARDED_BY(platform::mainThread)
// and helpers REQUIRES(platform::mainThread).
#pragma once

#include <cassert>

#include "platform/foundation/ThreadAnnotations.h"

// Beside the lock annotations: the analysis takes the capability as held
// after a call to a function marked so.
#ifndef ASSERT_CAPABILITY
#define ASSERT_CAPABILITY(x) RC_THREAD_ANNOTATION(assert_capability(x))
#endif

namespace platform {

class CAPABILITY("main thread") MainThreadRole {};

// The capability's name for the analysis; it holds no state.
extern MainThreadRole mainThread;

// True on the process's first thread (also in a forked child's only thread).
bool isMainThread();

// Tells the analysis the caller is on the main thread; checks it in debug builds.
inline void assertMainThread() ASSERT_CAPABILITY(mainThread) {
    assert(isMainThread() && "called off the main thread");
}

}  // namespace platform

#define RC_CHECK_MAIN_THREAD() ::platform::assertMainThread()
