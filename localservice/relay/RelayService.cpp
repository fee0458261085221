#include "localservice/relay/RelayService.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace ls {

struct RelayService::Client {
    int tcp = -1;
    int udp = -1;
    uint32_t peerAddress = 0;  // network order
    Bytes stream;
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
    socklen_t len = sizeof a;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
}

RelayService::~RelayService() {
    running_ = false;
    uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    thread_.join();
    close(listenFd_);
    close(wakeFd_);
}

std::vector<std::string> RelayService::seen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

Bytes RelayService::frame(const Bytes& message, uint16_t sequence) const {
    Bytes body = cipher_.encrypt(message);
    Writer w(Order::Little);
    w.u8(1).u8(2).u8(3).u16(body.size()).u8(1).u16(sequence);
    w.raw(body.data(), body.size());
    w.u8(4).u8(5).u8(6).u16(body.size());
    return w.bytes();
}

// One whole frame off the front of the stream (garbage before it dropped).
bool RelayService::TakeFrame(Bytes& stream, Bytes* body) {
    for (size_t i = 0; i + 13 <= stream.size(); ++i) {
        if (stream[i] != 1 || stream[i + 1] != 2 || stream[i + 2] != 3) continue;
        size_t n = stream[i + 3] | (stream[i + 4] << 8);
        if (stream.size() - i < n + 13) return false;
        const uint8_t* e = stream.data() + i + 8 + n;
        if (e[0] != 4 || e[1] != 5 || e[2] != 6 || size_t(e[3] | (e[4] << 8)) != n) continue;
        body->assign(stream.begin() + long(i) + 8, stream.begin() + long(i + 8 + n));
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
                getsockname(c.udp, reinterpret_cast<sockaddr*>(&a), &len);
                Writer w(Order::Little);
                w.u8(1).raw(&c.peerAddress, 4).u16(ntohs(a.sin_port));
                SendFrame(c, w.bytes());
            } else {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back("connect");
            }
            return;
        }
        if (kind != 3 && kind != 6) return;
        Bytes address = r.raw(4);
        uint16_t port = r.u16();
        uint32_t to = 0;
        std::memcpy(&to, address.data(), 4);
        if (kind == 6) {
            std::string name = r.str(r.u16());
            addrinfo hints{}, *res = nullptr;
            hints.ai_family = AF_INET;
            if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return;
            to = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
            freeaddrinfo(res);
        }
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
    uint8_t buf[65536];
    while (running_) {
        std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (auto& c : clients) {
            fds.push_back({c->tcp, POLLIN, 0});
            fds.push_back({c->udp, POLLIN, 0});
        }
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
        for (size_t i = 0; i < clients.size() && 3 + 2 * i < fds.size(); ++i) {
            Client& c = *clients[i];
            if (fds[2 + 2 * i].revents) {
                ssize_t n = recv(c.tcp, buf, sizeof buf, 0);
                if (n <= 0) {
                    close(c.tcp);
                    close(c.udp);
                    c.tcp = -1;
                    continue;
                }
                c.stream.insert(c.stream.end(), buf, buf + n);
                Bytes body;
                while (TakeFrame(c.stream, &body)) {
                    auto m = cipher_.decrypt(body);
                    if (m) OnMessage(c, *m);
                }
                if (c.stream.size() > 65536) c.stream.clear();
            }
            if (c.tcp >= 0 && (fds[3 + 2 * i].revents & POLLIN)) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = recvfrom(c.udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n > 0) {
                    Writer w(Order::Little);
                    w.u8(0).raw(&from.sin_addr.s_addr, 4).u16(ntohs(from.sin_port)).u16(size_t(n));
                    w.raw(buf, size_t(n));
                    SendFrame(c, w.bytes());
                }
            }
        }
        std::erase_if(clients, [](const std::unique_ptr<Client>& c) { return c->tcp < 0; });
    }
    for (auto& c : clients) {
        close(c->tcp);
        close(c->udp);
    }
}

}  // namespace ls
