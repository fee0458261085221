// A stand-in server's service thread: the body polls its descriptors together
// with the wake-up entry and runs until stop(), which wakes a poll in flight at
// once. The stand-ins keep this of their own, apart from the client's
// platform layer, like their byte codec.
//
// Threads: start/stop from the owner's thread; wake and stopping from any.
#pragma once

#include <poll.h>

#include <atomic>
#include <functional>
#include <thread>

namespace ls {

class PollThread {
  public:
    PollThread();
    ~PollThread();
    PollThread(const PollThread&) = delete;
    PollThread& operator=(const PollThread&) = delete;

    // Runs body on a new thread; the body returns once stopping() is true.
    void start(std::function<void()> body);
    // Asks the body to end, wakes it and joins it; nothing when not started.
    void stop();
    bool started() const { return thread_.joinable(); }
    bool stopping() const { return stopping_.load(); }

    // Ends the body's current poll early; kept until drained.
    void wake();
    // The entry to put into the body's poll set.
    pollfd wakeEntry() const { return pollfd{fd_, POLLIN, 0}; }
    // Takes every pending wake-up.
    void drain();

  private:
    int fd_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace ls
