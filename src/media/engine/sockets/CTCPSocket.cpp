/*
 * Wraps a non-blocking stream descriptor that comes from Create (to connect or listen) or from
 * Attach (an accepted one). Receive and Accept first wait through WaitFor, which WakeUp ends
 * early, while SendAll writes at once and waits only when the send buffer is full. A derived
 * handshake can leave surplus bytes in pending_, which Receive hands out before it touches the
 * descriptor.
 */
#include "media/engine/sockets/CTCPSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "media/engine/sockets/CUDPSocket.h"
#include "platform/foundation/Log.h"

CTCPSocket::CTCPSocket() = default;

CTCPSocket::~CTCPSocket() {
    Close();
}

int CTCPSocket::SetProxyInfo(const char*, uint16_t, const char*, const char*) {
    return 1;
}

bool CTCPSocket::ParseAddress(const char* host, uint32_t* address) {
    return ResolveIPv4(host, address);
}

int CTCPSocket::Create() {
    Close();
    // Bytes kept from an earlier connection must not show up as the start of the new one.
    pending_.clear();
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    fd_ = fd;
    owned_ = true;
    return 1;
}

int CTCPSocket::Attach(int fd) {
    Close();
    pending_.clear();
    if (fd < 0) return 0;
    // Accept returns a descriptor without the non-blocking flag, so it is added here; the other
    // flags are read first and kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fd_ = fd;
    owned_ = true;
    return 1;
}

void CTCPSocket::Close() {
    // The exchange hands the descriptor to one caller only, so two closes cannot both close a
    // number the system may have reused.
    int fd = fd_.exchange(-1);
    if (fd >= 0 && owned_) ::close(fd);
    owned_ = false;
}

int CTCPSocket::Connect(const char* host, uint16_t port) {
    uint32_t a = 0;
    if (fd_ < 0 || !ParseAddress(host, &a)) return 0;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = a;
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return 1;
    // The connection is still being made; a later refusal shows up in a send or receive, not here.
    if (errno == EINPROGRESS || errno == EWOULDBLOCK) return 1;
    Close();
    return 0;
}

int CTCPSocket::WaitFor(int fd, short events, int ms) {
    const int r = platform::WaitReady(fd, events, ms, &wake_);
    // Left signalled, the event would end the next wait at once.
    if (r < 0) wake_.Drain();
    return r;
}

void CTCPSocket::ClearWakeUp() {
    wake_.Drain();
}

int CTCPSocket::Receive(void* buffer, int size) {
    int fd = fd_;
    if (fd < 0 || !buffer || size <= 0) return -1;
    if (!pending_.empty()) {
        // With 10 bytes kept and a size of 4, three calls return 4, 4 and 2; only the fourth waits
        // on the descriptor.
        int n = std::min(size, static_cast<int>(pending_.size()));
        std::memcpy(buffer, pending_.data(), static_cast<size_t>(n));
        pending_.erase(pending_.begin(), pending_.begin() + n);
        lastReceived_ = n;
        return n;
    }
    if (WaitFor(fd, POLLIN, receiveWaitMs_.load()) != 1) return -1;
    ssize_t got = ::recv(fd, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    if (got < 0) RC_LOGW("CTCPSocket::Receive failed: errno %d", errno);
    lastReceived_ = static_cast<int>(got);
    return static_cast<int>(got);
}

int CTCPSocket::SendAll(const void* data, int length) {
    const auto* p = static_cast<const uint8_t*>(data);
    int sent = 0;
    while (sent < length) {
        int fd = fd_;
        if (fd < 0) return 0;
        // MSG_NOSIGNAL turns a write to a closed connection into an error code instead of a
        // SIGPIPE that would end the process.
        ssize_t n = ::send(fd, p + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) {
            // The peer is not reading: give the buffer 100 ms, then report
            // what went out so far.
            WaitFor(fd, POLLOUT, 100);
            // If 600 of 1000 bytes went out, 600 is returned and the caller goes on from there. A
            // 0 from here leaves the socket open, unlike the 0 after Close below.
            return sent;
        }
        if (n < 0 && errno == EINTR) continue;
        Close();
        return 0;
    }
    return sent;
}

int CTCPSocket::Bind(const char* address, uint16_t* port) {
    if (fd_ < 0 || !port) return 0;
    int on = 1;
    // Must precede bind to have an effect; it lets a listener take its port again while old
    // connections linger in TIME_WAIT.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(*port);
    if (address && *address && inet_pton(AF_INET, address, &sa.sin_addr) != 1) return 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return 0;
    socklen_t len = sizeof sa;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return 1;
}

int CTCPSocket::Listen() {
    if (fd_ >= 0 && ::listen(fd_, 128) == 0) return 1;
    Close();
    return 0;
}

int CTCPSocket::Accept() {
    int fd = fd_;
    if (fd < 0) return 0;
    if (WaitFor(fd, POLLIN, receiveWaitMs_.load()) != 1) return 0;
    int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    return c < 0 ? 0 : c;
}

void CTCPSocket::WakeUp() {
    wake_.Signal();
}
