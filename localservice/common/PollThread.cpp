/*
 * Runs one service thread and uses a non-blocking eventfd to end its poll early.
 */
#include "localservice/common/PollThread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace ls {

PollThread::PollThread() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PollThread::~PollThread() {
    stop();
    if (fd_ >= 0) close(fd_);
}

void PollThread::start(std::function<void()> body) {
    stop();
    stopping_ = false;
    thread_ = std::thread(std::move(body));
}

void PollThread::stop() {
    if (!thread_.joinable()) return;
    // The flag is set before the wake-up, so a body roused by it already sees stopping() as true;
    // the other order could leave it polling again.
    stopping_ = true;
    wake();
    thread_.join();
}

void PollThread::wake() {
    if (fd_ < 0) return;
    const uint64_t one = 1;
    (void)!write(fd_, &one, sizeof one);
}

void PollThread::drain() {
    if (fd_ < 0) return;
    uint64_t count;
    while (read(fd_, &count, sizeof count) == sizeof count) {
    }
}

}  // namespace ls
