// The process's stop signals (SIGINT, SIGTERM, SIGHUP) turned into an
// orderly end: blocked in every thread (block() runs first thing in main,
// before any thread starts), and waited for by one thread of this object,
// which posts the stop to the main loop. A main loop too busy to take the
// stop within the grace time, or a second stop signal before it did, ends
// the process at once (status 128 + the signal): the person's Ctrl-C is never
// left unheard. SIGPIPE is ignored: a peer that closes a socket must not end
// the process.
//
// Threads: block() before any thread; the object is made and destroyed on
// the main thread; its thread only waits and posts.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace platform {
class RunLoop;
}

class LRStopSignals {
  public:
    // Blocks the stop signals in the calling thread (and so in every thread
    // it starts later) and ignores SIGPIPE.
    static void block();

    static constexpr int kGraceMs = 3000;

    // onStop runs on the loop with the signal's number.
    LRStopSignals(platform::RunLoop& loop, std::function<void(int signal)> onStop,
                  int graceMs = kGraceMs);
    ~LRStopSignals();
    LRStopSignals(const LRStopSignals&) = delete;
    LRStopSignals& operator=(const LRStopSignals&) = delete;

  private:
    static sigset_t stopSet();

    std::atomic<bool> ending_{false};
    // Set on the loop when the posted stop ran.
    std::shared_ptr<std::atomic<bool>> taken_ = std::make_shared<std::atomic<bool>>(false);
    std::thread waiter_;
};
