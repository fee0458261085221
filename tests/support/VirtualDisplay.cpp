#include "tests/support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <chrono>

namespace rctest {

VirtualDisplay::VirtualDisplay(const std::string& screen, const std::string& logPath) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // The read end stays here; the write end is the server's -displayfd.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server_ = Child({kProgram, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                     "-nolisten", "tcp"},
                    logPath);
    close(fds[1]);
    // The number ends with a newline once the server accepts connections.
    std::string digits;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) break;
        char c = 0;
        if (read(fds[0], &c, 1) != 1) break;  // the server ended
        if (c == '\n') {
            if (!digits.empty()) name_ = ":" + digits;
            break;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
    }
    close(fds[0]);
}

}  // namespace rctest
