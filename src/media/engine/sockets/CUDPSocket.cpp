/*
 * Sends and receives IPv4 datagrams, with addresses in network order and ports in host order at
 * the interface. Both text forms of SendTo and RecvFrom convert and then use the numeric path, and
 * each receive passes through WaitReadable before it reads without blocking. RecvBatch reads many
 * datagrams at once on a plain socket and falls back to the virtual RecvFrom for derived
 * transports. Two free functions resolve names and find the local address used toward a host.
 */
#include "media/engine/sockets/CUDPSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool ResolveIPv4(const char* host, uint32_t* address) {
    if (!host || !*host) return false;
    in_addr a{};
    bool dotted = strspn(host, "0123456789.") == strlen(host);
    if (dotted) {
        if (inet_pton(AF_INET, host, &a) != 1) return false;
        *address = a.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return false;
    *address = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return true;
}

bool LocalAddressToward(const char* host, uint16_t port, std::string* local) {
    uint32_t a = 0;
    if (!local || port == 0 || !ResolveIPv4(host, &a)) return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = a;
    socklen_t len = sizeof sa;
    // sa goes in as the remote address and comes back from getsockname as the local one. An
    // address still unset after the connect counts as not found.
    const bool found = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0 &&
                       sa.sin_addr.s_addr != htonl(INADDR_ANY);
    ::close(fd);
    if (!found) return false;
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text)) return false;
    *local = text;
    return true;
}

CUDPSocket::CUDPSocket() = default;

CUDPSocket::~CUDPSocket() {
    Close();
}

int CUDPSocket::Create() {
    Close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return 0;
    owned_ = true;
    return 1;
}

int CUDPSocket::SetProxyInfo(const char*, uint16_t, const char*, const char*) {
    return 1;
}

int CUDPSocket::Bind(const char* address, uint16_t* port) {
    if (fd_ < 0 || !port) return 0;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(*port);
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (address && *address && inet_pton(AF_INET, address, &sa.sin_addr) != 1) return 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return 0;
    socklen_t len = sizeof sa;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    *port = ntohs(sa.sin_port);
    return 1;
}

int CUDPSocket::Reserved() {
    return 0;
}

int CUDPSocket::SendTo(const char* host, uint16_t port, const void* data, int length) {
    uint32_t a = 0;
    if (!ResolveIPv4(host, &a)) return 0;
    // A name is resolved again on every call, which can block; the numeric form avoids that for
    // repeated sends.
    return SendTo(a, port, data, length);
}

int CUDPSocket::SendTo(uint32_t address, uint16_t port, const void* data, int length) {
    if (fd_ < 0 || !data || length < 0) return 0;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    ssize_t n = ::sendto(fd_, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                         reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // An empty datagram that was sent also gives 0, so the result cannot tell it from a failure.
    return n < 1 ? 0 : static_cast<int>(n);
}

bool CUDPSocket::WaitReadable() {
    int fd = fd_;
    if (fd < 0) return false;
    // A wake-up is taken here: it was meant for this wait.
    const platform::PollResult r = platform::PollWithWake(fd, POLLIN, wake_, receiveWaitMs_.load());
    if (r.kind == platform::PollResult::kWoken) wake_.Drain();
    // A descriptor that is ready only with an error flag counts as not readable.
    return r.kind == platform::PollResult::kReady && (r.revents & POLLIN) != 0;
}

int CUDPSocket::RecvRaw(uint32_t* address, uint16_t* port, void* buffer, int size) {
    if (!buffer || size <= 0 || !WaitReadable()) return 0;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // MSG_TRUNC makes the call return the datagram's real length: with a size of 1500, a datagram
    // of 1600 bytes gives 1600 and is refused below. MSG_DONTWAIT matters because the descriptor
    // itself blocks, and a datagram reported by poll can be gone by now; a blocking read would
    // then ignore WakeUp.
    ssize_t n = ::recvfrom(fd_, buffer, static_cast<size_t>(size), MSG_TRUNC | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&sa), &len);
    if (n <= 0 || n > size) return 0;
    if (address) *address = sa.sin_addr.s_addr;
    if (port) *port = ntohs(sa.sin_port);
    return static_cast<int>(n);
}

int CUDPSocket::RecvFrom(char* address, uint16_t* port, void* buffer, int size) {
    uint32_t a = 0;
    int n = RecvRaw(&a, port, buffer, size);
    if (n > 0 && address) {
        in_addr ia{};
        ia.s_addr = a;
        inet_ntop(AF_INET, &ia, address, 16);
    }
    return n;
}

int CUDPSocket::RecvFrom(uint32_t* address, uint16_t* port, void* buffer, int size) {
    return RecvRaw(address, port, buffer, size);
}

int CUDPSocket::RecvBatch(UdpDatagram* out, int count) {
    if (!out || count <= 0) return 0;
    if (!IsPlain()) {
        out[0].length = 0;
        // The virtual call lets a relay or proxy transport take off its own framing; it yields one
        // datagram per wait.
        const int n = RecvFrom(&out[0].address, &out[0].port, out[0].data, out[0].capacity);
        if (n <= 0) return 0;
        out[0].length = n;
        return 1;
    }
    if (!WaitReadable()) return 0;
    constexpr int kMost = 64;
    // The arrays below live on the stack with a fixed size, so a larger request is cut to 64 and
    // the rest stays queued for the next call.
    if (count > kMost) count = kMost;
    mmsghdr msgs[kMost];
    iovec iov[kMost];
    sockaddr_in from[kMost];
    for (int i = 0; i < count; ++i) {
        iov[i] = {out[i].data, static_cast<size_t>(out[i].capacity > 0 ? out[i].capacity : 0)};
        msgs[i] = {};
        msgs[i].msg_hdr.msg_name = &from[i];
        // The kernel reads this as the room for the sender's address, so it has to be set for each
        // entry before the call.
        msgs[i].msg_hdr.msg_namelen = sizeof from[i];
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    // Takes what is queued now and returns, rather than waiting until all count entries are
    // filled.
    const int n = ::recvmmsg(fd_, msgs, static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        const bool cut = (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
        // A datagram that was cut keeps its place with length 0, so the return value counts
        // entries, not usable datagrams, and callers must check each length.
        out[i].length = cut ? 0 : static_cast<int>(msgs[i].msg_len);
        out[i].address = from[i].sin_addr.s_addr;
        out[i].port = ntohs(from[i].sin_port);
    }
    return n;
}

int CUDPSocket::Rebind(const char* address, uint16_t* port) {
    const int fd = fd_;
    if (fd < 0 || !owned_ || !port || !address) return 0;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    if (inet_pton(AF_INET, address, &sa.sin_addr) != 1) return 0;
    const int fresh = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fresh < 0) return 0;
    bool bound = false;
    // Computed as unsigned so that it cannot wrap at 16 bits: from 5000 it tries 5001 to 5050,
    // from 65530 only 65531 to 65535, and from 65535 nothing.
    unsigned p = *port + 1u;
    for (; p <= *port + 50u && p <= 65535 && !bound; ++p) {
        sa.sin_port = htons(static_cast<uint16_t>(p));
        bound = ::bind(fresh, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    // p has already moved past the port that was bound when the loop ends, so the port is read
    // back from the socket.
    socklen_t len = sizeof sa;
    // dup3 comes last: a failure at any step leaves the old socket in place and *port unchanged.
    // After it succeeds, closing fresh drops only the spare number, since fd refers to the same
    // new socket.
    if (!bound || getsockname(fresh, reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
        ::dup3(fresh, fd, O_CLOEXEC) < 0) {
        ::close(fresh);
        return 0;
    }
    ::close(fresh);
    *port = ntohs(sa.sin_port);
    return 1;
}

void CUDPSocket::Close() {
    // Taking the number out first means a concurrent or repeated Close finds -1 and does nothing.
    int fd = fd_.exchange(-1);
    if (fd >= 0 && owned_) ::close(fd);
    owned_ = false;
}

void CUDPSocket::WakeUp() {
    wake_.Signal();
}
