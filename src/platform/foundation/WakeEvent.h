// The wake-up half of every blocking wait on a descriptor: an eventfd that
// any thread signals to end another thread's poll at once (shutdown, a new
// job). Owned by the waiting object; Signal may come from any thread.
#pragma once

#include <poll.h>

namespace platform {

class WakeEvent {
  public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    // False when the system refused the eventfd (Signal and Drain then do
    // nothing, and a wait on it ends only by its time-out).
    bool Valid() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    // Wakes the waiter; signals before its wait are kept until drained.
    void Signal();
    // Takes every pending signal.
    void Drain();

  private:
    int fd_;
};

// What PollWithWake saw. Ready carries the descriptor's revents.
struct PollResult {
    enum Kind { kReady, kTimedOut, kWoken, kFailed } kind;
    short revents = 0;
};

// Polls fd for events and the wake event together, at most timeoutMs
// (negative: no limit). A wake-up wins over readiness and is left pending,
// so every waiter on the same event sees it until the owner drains it.
// An interrupted poll is resumed with the time left.
PollResult PollWithWake(int fd, short events, const WakeEvent& wake, int timeoutMs);

// Many descriptors in one wait, by the same rules; each entry's revents is
// filled (also on a wake-up, which still wins, so a caller may serve what
// was ready beside it). Ready carries no revents of its own. Up to
// kMostPolled entries.
constexpr int kMostPolled = 256;
PollResult PollWithWake(pollfd* fds, int count, const WakeEvent& wake, int timeoutMs);

// A wait on fd alone that a wake event, when given, ends early: the form for
// helpers whose callers may have none. 1 ready, 0 time-out or failure, -1
// woken (left pending for the owner to drain).
int WaitReady(int fd, short events, int timeoutMs, const WakeEvent* wake);

}  // namespace platform
