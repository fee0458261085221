// The window journey's control channel: one request a line on a descriptor
// (the program's standard input under --control), each answered on the main
// thread with one line on standard output, "journey <serial> <answer>":
//   dump          the view tree as JSON (LRJourneyDump)
//   road NAME     takes that road (LRJourneyRoads): "ok" or "refused"
//   picture PATH  the window's tree rendered to a PNG there: "ok" or "failed"
//   frames        the window host's frame times since the last "frames" (or
//                 its start), in its line (FrameTimes::line), and a new record
//                 begins; "none" without a window
// Anything else is answered "unknown <request>". The end of the input only
// ends the reading.
//
// Threads: made and destroyed on the main thread; its reader thread only
// waits on the descriptor and posts the lines to the main loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/foundation/WakeEvent.h"

namespace platform {
class RunLoop;
}

class LRJourneyControl {
  public:
    using Answer = std::function<std::string(const std::string& request)>;

    // answer runs on the loop, once per line, in order.
    LRJourneyControl(platform::RunLoop& loop, int fd, Answer answer);
    ~LRJourneyControl();
    LRJourneyControl(const LRJourneyControl&) = delete;
    LRJourneyControl& operator=(const LRJourneyControl&) = delete;

    // A line is at most this long; a longer one is answered "too long" and
    // dropped.
    static constexpr size_t kMaxLine = 4096;

  private:
    void read();

    platform::RunLoop& loop_;
    int fd_;
    // Shared with the posted tasks, which may outlive this object in the
    // loop's queue.
    std::shared_ptr<Answer> answer_;
    std::shared_ptr<int64_t> serial_ = std::make_shared<int64_t>(0);
    platform::WakeEvent wake_;
    std::thread reader_;
};

// The answers of the application's control. frameTimes answers "frames"
// (may be empty).
class LRApplicationShell;
LRJourneyControl::Answer journeyAnswers(LRApplicationShell& shell,
                                        std::function<unsigned long()> x11Window,
                                        std::function<std::string()> frameTimes = {});
