// The process's stop signals (SIGINT, SIGTERM, SIGHUP) turned into an
// orderly end: blocked in every thread (block() runs first thing in main,
// before any thread starts), and waited for by one thread of this object,
// which posts the stop to the main loop. SIGPIPE is ignored: a peer that
// closes a socket must not end the process.
//
// Threads: block() before any thread; the object is made and destroyed on
// the main thread; its thread only waits and posts.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace platform {
class RunLoop;
}

class LRStopSignals {
  public:
    // Blocks the stop signals in the calling thread (and so in every thread
    // it starts later) and ignores SIGPIPE.
    static void block();

    // onStop runs on the loop with the signal's number.
    LRStopSignals(platform::RunLoop& loop, std::function<void(int signal)> onStop);
    ~LRStopSignals();
    LRStopSignals(const LRStopSignals&) = delete;
    LRStopSignals& operator=(const LRStopSignals&) = delete;

  private:
    static sigset_t stopSet();

    std::atomic<bool> ending_{false};
    std::thread waiter_;
};
