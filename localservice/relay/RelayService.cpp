/*
 * Relays traffic for loopback clients on one poll thread. A client sends encrypted frames over
 * TCP; they either send datagrams through a UDP socket opened for that client or turn the
 * connection into a byte tunnel to a loopback destination. TakeFrame() cuts out a frame,
 * OnMessage() acts on the decrypted message and SendFrame() replies. Once ConnectOnwards() sets
 * Client::onward, framing and UDP relaying end for that client and Run() copies bytes both ways
 * through two backlogs. The constructor starts the thread and the destructor stops it; mutex_
 * guards the logs that other threads read.
 */
#include "localservice/relay/RelayService.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace ls {

namespace {

// A tunnel stops reading a side while this much waits for the other side.
constexpr size_t kTunnelBacklog = 256 * 1024;

bool IsLoopback(uint32_t networkOrder) {
    return (ntohl(networkOrder) >> 24) == 127;
}

// A connection to to:port, waited for at most 2 s; -1 on failure.
int ConnectOnward(uint32_t to, uint16_t port) {
    // Non-blocking, so the wait for the connection can be bounded by poll.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = to;
    a.sin_port = htons(port);
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        // Preset so that a timeout or a failed poll counts as a failed connection.
        int error = ETIMEDOUT;
        if (poll(&p, 1, 2000) > 0) {
            socklen_t len = sizeof error;
            // A refused connection also becomes writable; SO_ERROR tells it from a successful one.
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        }
        rc = error == 0 ? 0 : -1;
    }
    if (rc != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends what the socket takes now; false when the connection failed.
bool Flush(int fd, Bytes& pending, std::atomic<size_t>& counter) {
    while (!pending.empty()) {
        ssize_t n = send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // Erasing just what the kernel took keeps the rest in order for the next call.
            pending.erase(pending.begin(), pending.begin() + n);
            counter += size_t(n);
            continue;
        }
        // A full socket is no failure: the bytes stay pending, and Run() asks for POLLOUT while
        // there are some.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
        return false;
    }
    return true;
}

}  // namespace

// One accepted connection. A negative tcp marks it closed and due for removal; a non-negative
// onward marks it as a tunnel.
struct RelayService::Client {
    int tcp = -1;
    int udp = -1;
    uint32_t peerAddress = 0;  // network order
    Bytes stream;
    // After a successful connect onwards: the destination and what waits
    // to be written to either side.
    int onward = -1;
    // toOnward holds bytes read from the client, toClient bytes read from the destination.
    Bytes toOnward, toClient;
    bool onwardDone = false;  // the destination hung up; the client follows once flushed
};

RelayService::RelayService(const std::string& key) : cipher_(key) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listenFd_, 8);
    // The kernel chose the port, so it is read back before the thread starts; port_ is then set
    // once the constructor returns.
    socklen_t len = sizeof a;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    loop_.start([this] { Run(); });
}

RelayService::~RelayService() {
    // Run() polls listenFd_, so the loop stops before the descriptor is closed. Run() closes the
    // clients itself as it leaves.
    loop_.stop();
    close(listenFd_);
}

std::vector<std::string> RelayService::seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

std::vector<std::string> RelayService::connects() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connects_;
}

void RelayService::CloseClient(Client& c) {
    if (c.tcp >= 0) close(c.tcp);
    if (c.udp >= 0) close(c.udp);
    if (c.onward >= 0) close(c.onward);
    // The -1 values make a second call harmless and let Run() recognise the closed client.
    c.tcp = c.udp = c.onward = -1;
}

// byte 1, byte 1, 4 address bytes, u16 port; or 4 zero bytes, u16 port,
// u16 name length and the name.
void RelayService::ConnectOnwards(Client& c, Reader& r) {
    // A Short thrown by these reads is caught in OnMessage(), before anything is logged or
    // answered.
    Bytes address = r.raw(4);
    uint16_t port = r.u16();
    uint32_t to = 0;
    // The bytes are copied as they came, already in network order, which sin_addr expects.
    std::memcpy(&to, address.data(), 4);
    std::string target;
    bool resolved = true;
    if (to == 0 && r.left() >= 2) {
        std::string name = r.str(r.u16());
        target = name;
        addrinfo hints{}, *res = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &res) == 0 && res) {
            to = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
            freeaddrinfo(res);
        } else {
            resolved = false;
        }
    } else {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &to, text, sizeof text);
        target = text;
    }
    int fd = -1;
    // The test is on the resolved address, so a name that leads outside loopback is refused as
    // well.
    if (c.onward < 0 && resolved && IsLoopback(to)) fd = ConnectOnward(to, port);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back("connect");
        connects_.push_back(target + ":" + std::to_string(port) +
                            (fd >= 0 ? " -> ok" : " -> refused"));
    }
    Writer w(Order::Little);
    w.u8(1).u8(fd >= 0 ? 1 : 0);
    // The framed answer goes out before the switch to tunnelling, so it precedes the destination's
    // first byte. After a refusal the client stays in framed mode and can ask again.
    SendFrame(c, w.bytes());
    if (fd < 0) return;
    c.onward = fd;
    // Whatever followed the message is already the stream.
    c.toOnward.swap(c.stream);
    c.stream.clear();
}

Bytes RelayService::frame(const Bytes& message, uint16_t sequence) const {
    Bytes body = cipher_.encrypt(message);
    Writer w(Order::Little);
    // The head takes 8 bytes and the tail 5, so a 16-byte encrypted body makes a 29-byte frame.
    // The length, given at both ends, counts the encrypted body alone.
    w.u8(1).u8(2).u8(3).u16(body.size()).u8(1).u16(sequence);
    w.raw(body.data(), body.size());
    w.u8(4).u8(5).u8(6).u16(body.size());
    return w.bytes();
}

// One whole frame off the front of the stream (garbage before it dropped).
bool RelayService::TakeFrame(Bytes& stream, Bytes* body) {
    // 13 bytes is a frame with an empty body. Adding to i, rather than subtracting from the size,
    // avoids unsigned wrap on a short stream.
    for (size_t i = 0; i + 13 <= stream.size(); ++i) {
        if (stream[i] != 1 || stream[i + 1] != 2 || stream[i + 2] != 3) continue;
        size_t n = stream[i + 3] | (stream[i + 4] << 8);
        // The start of a frame whose rest has not arrived: the stream is left untouched for the
        // next call.
        if (stream.size() - i < n + 13) return false;
        const uint8_t* e = stream.data() + i + 8 + n;
        // A tail that does not match means the 1 2 3 was chance, so the search resumes one byte
        // further on.
        if (e[0] != 4 || e[1] != 5 || e[2] != 6 || size_t(e[3] | (e[4] << 8)) != n) continue;
        body->assign(stream.begin() + long(i) + 8, stream.begin() + long(i + 8 + n));
        // Three stray bytes before a 16-byte body make this erase 3 + 16 + 13 = 32 bytes.
        stream.erase(stream.begin(), stream.begin() + long(i + n + 13));
        return true;
    }
    return false;
}

void RelayService::SendFrame(Client& c, const Bytes& m) {
    Bytes f = frame(m, sequence_++);
    size_t sent = 0;
    while (sent < f.size()) {
        ssize_t n = send(c.tcp, f.data() + sent, f.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

// Kind 1 is a hello or a connect, 3 sends a datagram to an address and 6 to a name; other kinds
// are ignored.
void RelayService::OnMessage(Client& c, const Bytes& m) {
    Reader r(m, Order::Little);
    try {
        uint8_t kind = r.u8();
        if (kind == 1) {
            uint8_t sub = r.u8();
            if (sub == 0) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    seen_.push_back("hello");
                }
                sockaddr_in a{};
                socklen_t len = sizeof a;
                // The UDP socket was bound to port 0, so its actual port has to be asked for
                // before it can be told to the client.
                getsockname(c.udp, reinterpret_cast<sockaddr*>(&a), &len);
                Writer w(Order::Little);
                w.u8(1).raw(&c.peerAddress, 4).u16(ntohs(a.sin_port));
                SendFrame(c, w.bytes());
            } else {
                ConnectOnwards(c, r);
            }
            return;
        }
        if (kind != 3 && kind != 6) return;
        Bytes address = r.raw(4);
        uint16_t port = r.u16();
        uint32_t to = 0;
        std::memcpy(&to, address.data(), 4);
        // The four address bytes are present here too, but the resolved address replaces them.
        if (kind == 6) {
            std::string name = r.str(r.u16());
            addrinfo hints{}, *res = nullptr;
            hints.ai_family = AF_INET;
            if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return;
            to = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
            freeaddrinfo(res);
        }
        // Read before the log entry, so a message cut short leaves no trace in seen_.
        Bytes data = r.raw(r.u16());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(kind == 3 ? "send" : "sendName");
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = to;
        a.sin_port = htons(port);
        sendto(c.udp, data.data(), data.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a),
               sizeof a);
        ++forwarded_;
    } catch (const Short&) {
        // a message cut short: dropped
    }
}

void RelayService::Run() {
    std::vector<std::unique_ptr<Client>> clients;
    // Large enough for the biggest IPv4 UDP payload, 65507 bytes, so recvfrom does not truncate
    // one.
    uint8_t buf[65536];
    while (!loop_.stopping()) {
        // Per client: its TCP connection, its UDP socket, its destination.
        std::vector<pollfd> fds{loop_.wakeEntry(), {listenFd_, POLLIN, 0}};
        for (auto& c : clients) {
            short tcpEvents = 0;
            // A tunnel's client is not read while 256 KiB wait for the destination or after the
            // destination hung up; TCP flow control then slows the sender.
            if (c->onward < 0 || (c->toOnward.size() < kTunnelBacklog && !c->onwardDone))
                tcpEvents |= POLLIN;
            if (!c->toClient.empty()) tcpEvents |= POLLOUT;
            short onwardEvents = c->toClient.size() < kTunnelBacklog ? POLLIN : 0;
            if (!c->toOnward.empty()) onwardEvents |= POLLOUT;
            fds.push_back({c->tcp, tcpEvents, 0});
            // poll skips an fd of -1, so unused sockets keep their slot and each client has
            // exactly three.
            fds.push_back({c->onward < 0 ? c->udp : -1, POLLIN, 0});
            fds.push_back({c->onwardDone ? -1 : c->onward, onwardEvents, 0});
        }
        // A client accepted below has no slots in fds yet, so the loop must stop at the old count.
        const size_t polled = clients.size();
        if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
        if (fds[1].revents & POLLIN) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
            if (fd >= 0) {
                auto c = std::make_unique<Client>();
                c->tcp = fd;
                c->peerAddress = peer.sin_addr.s_addr;
                c->udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                bind(c->udp, reinterpret_cast<sockaddr*>(&a), sizeof a);
                clients.push_back(std::move(c));
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            Client& c = *clients[i];
            // Client 0 uses slots 2 to 4, client 1 slots 5 to 7.
            const pollfd& tcp = fds[2 + 3 * i];
            const pollfd& udp = fds[3 + 3 * i];
            const pollfd& onward = fds[4 + 3 * i];
            if (c.tcp < 0) continue;
            if (tcp.revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = recv(c.tcp, buf, sizeof buf, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    CloseClient(c);
                    continue;
                }
                if (n > 0 && c.onward >= 0) {
                    c.toOnward.insert(c.toOnward.end(), buf, buf + n);
                } else if (n > 0) {
                    c.stream.insert(c.stream.end(), buf, buf + n);
                    Bytes body;
                    // onward is tested again for each frame: a connect message may just have
                    // opened the tunnel, and later bytes are then the destination's, not frames.
                    while (c.onward < 0 && TakeFrame(c.stream, &body)) {
                        auto m = cipher_.decrypt(body);
                        // A body that does not decrypt is skipped; TakeFrame() has already removed
                        // it.
                        if (m) OnMessage(c, *m);
                    }
                    // Bounds what a peer can pile up without completing a frame.
                    if (c.stream.size() > 65536) c.stream.clear();
                }
            }
            if (c.onward < 0 && (udp.revents & POLLIN)) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n =
                    recvfrom(c.udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n > 0) {
                    Writer w(Order::Little);
                    // Nine bytes precede the payload: a zero, the sender's address and port, and
                    // the length.
                    w.u8(0).raw(&from.sin_addr.s_addr, 4).u16(ntohs(from.sin_port)).u16(size_t(n));
                    w.raw(buf, size_t(n));
                    SendFrame(c, w.bytes());
                }
            }
            if (c.onward < 0) continue;
            // Only a destination polled this pass has revents of its own.
            if (onward.fd == c.onward && (onward.revents & (POLLIN | POLLHUP | POLLERR)) &&
                !c.onwardDone) {
                ssize_t n = recv(c.onward, buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0) {
                    c.toClient.insert(c.toClient.end(), buf, buf + n);
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    // Not closed yet, since toClient may still hold the destination's last bytes.
                    c.onwardDone = true;
                }
            }
            // Flushed in the same pass as the reads, so bytes need not wait for another poll. The
            // client is closed when either side fails, or when the destination has hung up and its
            // data is delivered.
            if (!Flush(c.onward, c.toOnward, tunnelledOut_) ||
                !Flush(c.tcp, c.toClient, tunnelledIn_) || (c.onwardDone && c.toClient.empty())) {
                CloseClient(c);
            }
        }
        // Removed after the loop, as an earlier erase would shift clients against their slots in
        // fds.
        std::erase_if(clients, [](const std::unique_ptr<Client>& c) { return c->tcp < 0; });
    }
    for (auto& c : clients) CloseClient(*c);
}

}  // namespace ls
