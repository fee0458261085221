/*
 * Lets one thread sleep in poll on a set of descriptors while another can end that sleep through
 * an eventfd. Signal adds one to the eventfd's counter, which keeps the descriptor readable until
 * Drain reads it back to zero. Both forms of PollWithWake and WaitReady pass through PollAll,
 * which polls the wake descriptor but does not read it, so the owner has to call Drain before a
 * later wait can block again.
 */
#include "platform/foundation/WakeEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

namespace platform {

// Non-blocking, so that Drain's loop ends at an empty counter instead of hanging and Signal does
// not stall at a full one.
WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeEvent::~WakeEvent() {
    if (fd_ >= 0) close(fd_);
}

void WakeEvent::Signal() {
    if (fd_ < 0) return;
    const uint64_t one = 1;
    // A full counter already wakes the waiter: nothing more to do then.
    (void)!write(fd_, &one, sizeof one);
}

void WakeEvent::Drain() {
    if (fd_ < 0) return;
    uint64_t count;
    while (read(fd_, &count, sizeof count) == sizeof count) {
    }
}

namespace {

// The one wait: the caller's entries and, unless wakeFd is -1, the wake
// event's descriptor after them.
PollResult PollAll(pollfd* fds, int count, int wakeFd, int timeoutMs) {
    if (!fds || count < 0 || count > kMostPolled) return {PollResult::kFailed, 0};
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    pollfd all[kMostPolled + 1];
    // Polls a copy, because the wake entry needs a slot after the caller's entries.
    std::copy(fds, fds + count, all);
    all[count] = {wakeFd, POLLIN, 0};
    const auto polled = static_cast<nfds_t>(count + (wakeFd >= 0 ? 1 : 0));
    int wait = timeoutMs;
    for (;;) {
        const int n = poll(all, polled, wait);
        if (n > 0) {
            // Copied before the wake-up is tested, so a woken caller sees these too.
            for (int i = 0; i < count; ++i) fds[i].revents = all[i].revents;
            if (wakeFd >= 0 && (all[count].revents & POLLIN)) return {PollResult::kWoken, 0};
            return {PollResult::kReady, 0};
        }
        if (n == 0) {
            for (int i = 0; i < count; ++i) fds[i].revents = 0;
            return {PollResult::kTimedOut, 0};
        }
        if (errno != EINTR) return {PollResult::kFailed, 0};
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
            if (left.count() <= 0) return {PollResult::kTimedOut, 0};
            // Whole milliseconds, rounded down: 500 interrupted after 120.3 leaves 379.
            wait = int(left.count());
        }
    }
}

}  // namespace

PollResult PollWithWake(pollfd* fds, int count, const WakeEvent& wake, int timeoutMs) {
    return PollAll(fds, count, wake.Descriptor(), timeoutMs);
}

PollResult PollWithWake(int fd, short events, const WakeEvent& wake, int timeoutMs) {
    pollfd one{fd, events, 0};
    PollResult r = PollAll(&one, 1, wake.Descriptor(), timeoutMs);
    if (r.kind == PollResult::kReady) r.revents = one.revents;
    return r;
}

int WaitReady(int fd, short events, int timeoutMs, const WakeEvent* wake) {
    pollfd one{fd, events, 0};
    const PollResult r = PollAll(&one, 1, wake ? wake->Descriptor() : -1, timeoutMs);
    if (r.kind == PollResult::kWoken) return -1;
    return r.kind == PollResult::kReady ? 1 : 0;
}

}  // namespace platform
