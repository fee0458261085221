/*
 * Serves loopback connections one after another on a thread of its own. run waits for a client,
 * and serve reads the request's head and writes the answer through sendAll, which notes when the
 * client has left. Each wait also watches the stop descriptor, so one write to it ends the thread
 * wherever it is waiting. The byte count is never reset and runs on over connections, so each
 * measured answer needs a new peer.
 */
#include "tests/services/web/HostileHttpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace webtest {

namespace {
constexpr size_t kChunk = 64 * 1024;
}

HostileHttpPeer::HostileHttpPeer(Answer answer, size_t size) : answer_(answer), size_(size) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The port stays 0, so the kernel picks a free one, and getsockname reads it back into the
    // same structure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listenFd_ < 0 || stopFd_ < 0 ||
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        ::listen(listenFd_, 4) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("HostileHttpPeer: cannot listen");
    port_ = ntohs(a.sin_port);
    // Started last, because run uses both descriptors at once.
    thread_ = std::thread([this] { run(); });
}

HostileHttpPeer::~HostileHttpPeer() {
    // An eventfd takes an 8-byte integer. Nothing reads it back, so the descriptor stays readable
    // and each later poll sees the stop. The descriptors are closed only after the join, when the
    // thread no longer uses them.
    const uint64_t one = 1;
    (void)!::write(stopFd_, &one, sizeof one);
    thread_.join();
    ::close(listenFd_);
    ::close(stopFd_);
}

void HostileHttpPeer::run() {
    for (;;) {
        pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        if (p[1].revents) return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serve(fd);
        ::close(fd);
        done_.store(true);
    }
}

// Writes everything, waiting for room; false when the client went away or
// the peer is stopped.
bool HostileHttpPeer::sendAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end
        // the test process. MSG_DONTWAIT leaves the waiting to the poll below, which also sees the
        // stop.
        const ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k > 0) {
            data += k;
            n -= size_t(k);
            continue;
        }
        if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            clientWentAway_.store(true);
            return false;
        }
        pollfd p[2] = {{fd, POLLOUT, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        if (p[1].revents) return false;
        if (p[0].revents & (POLLERR | POLLHUP)) {
            clientWentAway_.store(true);
            return false;
        }
    }
    return true;
}

void HostileHttpPeer::serve(int fd) {
    // The request's head; its body (none here) is not read.
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        if (p[1].revents) return;
        const ssize_t k = ::recv(fd, buf, sizeof buf, 0);
        if (k <= 0) return;
        head.append(buf, size_t(k));
    }
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
    switch (answer_) {
        case Answer::EndlessChunked:
            answer += "Transfer-Encoding: chunked\r\n";
            break;
        case Answer::Announced:
            answer += "Content-Length: " + std::to_string(size_) + "\r\n";
            break;
        case Answer::CloseDelimited:
            answer += "Connection: close\r\n";
            break;
    }
    answer += "\r\n";
    if (!sendAll(fd, answer.data(), answer.size())) return;
    const std::string piece(kChunk, '<');
    char sizeLine[32];
    std::snprintf(sizeLine, sizeof sizeLine, "%zx\r\n", kChunk);
    const size_t total =
        answer_ == Answer::EndlessChunked ? kSafetyCap : std::min(size_, kSafetyCap);
    while (bodySent_.load() < total) {
        // A body of 100001 bytes goes out as 65536 and then 34465. The chunked form always sends
        // whole pieces, as the cap of 128 MiB is exactly 2048 of them, so the one size line fits
        // each chunk.
        const size_t n = std::min(kChunk, total - bodySent_.load());
        if (answer_ == Answer::EndlessChunked) {
            if (!sendAll(fd, sizeLine, std::char_traits<char>::length(sizeLine))) return;
            if (!sendAll(fd, piece.data(), n) || !sendAll(fd, "\r\n", 2)) return;
        } else if (!sendAll(fd, piece.data(), n)) {
            return;
        }
        // Counted only once the whole piece is out, so a piece cut short is left out of the total.
        bodySent_.fetch_add(n);
    }
    if (answer_ == Answer::EndlessChunked) sendAll(fd, "0\r\n\r\n", 5);
}

}  // namespace webtest
