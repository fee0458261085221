/*
 * Binds a socket to a loopback port the kernel picks and keeps the descriptor until take() hands
 * it over or release() closes it. A negative fd_ means nothing is held, as after a failed
 * constructor, which prints the error and leaves port 0.
 */
#include "tests/support/Ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace rctest {

HeldPort::HeldPort(Kind kind) : kind_(kind) {
    fd_ = ::socket(AF_INET, (kind == Tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        std::perror("HeldPort: socket");
        return;
    }
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // sin_port is still 0 here, so bind draws a free port and getsockname reads back which one.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("HeldPort: bind");
        ::close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
}

HeldPort::~HeldPort() {
    release();
}

HeldPort::HeldPort(HeldPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_), kind_(other.kind_) {}

HeldPort& HeldPort::operator=(HeldPort&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        port_ = other.port_;
        kind_ = other.kind_;
    }
    return *this;
}

// Listening starts only here, and only for TCP; port() keeps its number, and a second call returns
// -1.
int HeldPort::take() {
    if (fd_ >= 0 && kind_ == Tcp && ::listen(fd_, 16) != 0) std::perror("HeldPort: listen");
    return std::exchange(fd_, -1);
}

void HeldPort::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace rctest
