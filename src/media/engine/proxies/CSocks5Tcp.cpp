/*
 * Runs a TCP stream through a SOCKS5 server. Connect and Bind both go through Negotiate, which
 * swaps the descriptor in fd_ for the control connection it made; Accept then takes the second
 * reply of a BIND on that same descriptor. Stream bytes that arrive behind a reply are parked in
 * pending_, which Receive hands out before it reads the socket. The negotiation and the waits here
 * share one wake event, so a wake-up reaches whichever is under way.
 */
#include "media/engine/proxies/CSocks5Tcp.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/foundation/Log.h"

CSocks5Tcp::CSocks5Tcp() {
    socks_.SetWakeEvent(&wake_);
}

CSocks5Tcp::~CSocks5Tcp() {
    Close();
}

void CSocks5Tcp::SetServer(const char* host, uint16_t port, const char* user,
                           const char* password) {
    socks_.SetServer(5, host, port, user, password);
}

int CSocks5Tcp::Create() {
    Close();
    pending_.clear();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    fd_ = fd;
    return 1;
}

int CSocks5Tcp::WaitFor(int fd, short events, int ms) {
    const int r = platform::WaitReady(fd, events, ms, &wake_);
    // Draining the event here keeps one wake-up from also ending the next wait.
    if (r < 0) wake_.Drain();
    return r;
}

void CSocks5Tcp::ClearWakeUp() {
    wake_.Drain();
}

int CSocks5Tcp::Negotiate(uint8_t command, const std::string& destination, uint16_t port) {
    // Only a wake-up during this negotiation may end it.
    ClearWakeUp();
    pending_.clear();
    // fd_ holds -1 while the negotiation runs, so a Close() in that time finds nothing to close
    // and cannot pull the descriptor away from under socks_.
    int fd = fd_.exchange(-1);
    int ok = socks_.Negotiate(&fd, command, destination, port);
    ClearWakeUp();
    // The control connection stays with the socket whatever the outcome; a
    // server of the wrong version has already been hung up on (fd is -1).
    fd_ = fd;
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (!ok) return 0;
    pending_ = socks_.TakeLeftover();
    return 1;
}

int CSocks5Tcp::Connect(const char* host, uint16_t port) {
    if (!host) return 0;
    return Negotiate(CSocks5::kConnect, host, port);
}

int CSocks5Tcp::Bind(const char* address, uint16_t* port) {
    std::string destination = address && *address ? address : "0.0.0.0";
    if (!Negotiate(CSocks5::kBind, destination, 0)) return 0;
    if (port) *port = socks_.RelayPort();
    return 1;
}

int CSocks5Tcp::Accept() {
    int fd = fd_;
    // The parked bytes are the second reply, perhaps with stream data behind it. If 5 stream bytes
    // follow the reply, ParseReply() leaves those 5 for TakeLeftover() and they return to pending_
    // below.
    if (fd < 0) return 0;
    // A server may send the second reply right behind the first one.
    std::vector<uint8_t> early = std::move(pending_);
    pending_.clear();
    int ok = early.empty() ? socks_.ReadReply(fd)
                           : socks_.ParseReply(early.data(), static_cast<int>(early.size()));
    if (!ok) return 0;
    pending_ = socks_.TakeLeftover();
    return fd;
}

int CSocks5Tcp::SendAll(const void* data, int length) {
    if (!data || length < 0) return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    int total = 0;
    while (total < length) {
        int fd = fd_;
        if (fd < 0) return 0;
        ssize_t n =
            ::send(fd, p + total, static_cast<size_t>(length - total), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            total += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) {
            // The wait slows down a caller that retries in a loop; -1 is returned even if room
            // appears meanwhile.
            WaitFor(fd, POLLOUT, 100);
            return -1;
        }
        RC_LOGW("CSocks5Tcp::SendAll failed: errno %d", errno);
        Close();
        return 0;
    }
    return total;
}

int CSocks5Tcp::Receive(void* buffer, int size) {
    int fd = fd_;
    if (fd < 0 || !buffer || size <= 0) return -1;
    if (!pending_.empty()) {
        // With 10 bytes parked and a size of 4, this call returns 4 and leaves 6. The socket is
        // not read until none are left, which keeps the stream in order.
        int n = std::min(size, static_cast<int>(pending_.size()));
        std::memcpy(buffer, pending_.data(), static_cast<size_t>(n));
        pending_.erase(pending_.begin(), pending_.begin() + n);
        return n;
    }
    if (WaitFor(fd, POLLIN, receiveWaitMs_.load()) != 1) return -1;
    ssize_t got = ::recv(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    if (got < 0) RC_LOGW("CSocks5Tcp::Receive failed: errno %d", errno);
    return static_cast<int>(got);
}

void CSocks5Tcp::Close() {
    // The exchange lets one caller alone obtain the descriptor; a second Close() gets -1, so the
    // same number is not closed twice.
    int fd = fd_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void CSocks5Tcp::WakeUp() {
    wake_.Signal();
}
