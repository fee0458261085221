#include "platform/foundation/WakeEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace platform {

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

PollResult PollWithWake(int fd, short events, const WakeEvent& wake, int timeoutMs) {
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    pollfd fds[2] = {{fd, events, 0}, {wake.Descriptor(), POLLIN, 0}};
    const nfds_t count = wake.Valid() ? 2 : 1;
    int wait = timeoutMs;
    for (;;) {
        const int n = poll(fds, count, wait);
        if (n > 0) {
            if (count == 2 && (fds[1].revents & POLLIN)) return {PollResult::kWoken, 0};
            return {PollResult::kReady, fds[0].revents};
        }
        if (n == 0) return {PollResult::kTimedOut, 0};
        if (errno != EINTR) return {PollResult::kFailed, 0};
        if (timeoutMs >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
            if (left.count() <= 0) return {PollResult::kTimedOut, 0};
            wait = int(left.count());
        }
    }
}

}  // namespace platform
