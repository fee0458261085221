// A UDP relay on loopback between the engine and the media stand-in that
// drops the server's datagrams a rule picks, every time they come, resends
// included: loss that no resend repairs, so the engine has to conceal it.
// Everything else passes unchanged both ways. One thread, polling with a
// short timeout so the destructor joins it promptly.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "localservice/media/MediaService.h"

namespace sessiontest {

// Forwards datagrams between two loopback sockets, one facing the engine and one facing the
// server, and withholds those from the server that the rule matches. The constructor binds both
// sockets and starts the thread; from then on Loop does the forwarding and asks Drops about each
// server datagram. The rule runs on that thread, so whatever it captures by reference must outlive
// the relay. Only the running flag and the drop count are shared with other threads while it runs,
// and both are atomic.
class DroppingRelay {
  public:
    using Rule = std::function<bool(const ls::RtpHeader&)>;

    DroppingRelay(uint16_t serverPort, Rule drop) : drop_(std::move(drop)) {
        engineSide_ = Bind();
        serverSide_ = Bind();
        server_ = Loopback(serverPort);
        sockaddr_in a{};
        socklen_t len = sizeof a;
        // The socket was bound to port 0, so the port the system chose has to be read back.
        getsockname(engineSide_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, because Loop uses the sockets and the server address at once.
        thread_ = std::thread([this] { Loop(); });
    }
    ~DroppingRelay() {
        // The thread is joined before the sockets close, so Loop never polls a closed descriptor;
        // the wait is about one 20 ms poll.
        running_ = false;
        thread_.join();
        close(engineSide_);
        close(serverSide_);
    }
    DroppingRelay(const DroppingRelay&) = delete;
    DroppingRelay& operator=(const DroppingRelay&) = delete;

    // Where the engine sends.
    uint16_t port() const { return port_; }
    // Counts datagrams, not distinct packets: a packet sent once and resent twice adds 3.
    size_t dropped() const { return dropped_; }

  private:
    static int Bind() {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loopback(0);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return fd;
    }
    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        return a;
    }
    void Loop() {
        // Larger than any UDP payload over IPv4 (65507 bytes), so nothing is cut short.
        std::vector<uint8_t> buffer(65536);
        while (running_) {
            pollfd fds[2] = {{engineSide_, POLLIN, 0}, {serverSide_, POLLIN, 0}};
            if (poll(fds, 2, 20) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                const ssize_t n = recvfrom(engineSide_, buffer.data(), buffer.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &len);
                if (n > 0) {
                    // The engine's address is learned from its latest datagram; until one has
                    // come, server datagrams are discarded uncounted.
                    engine_ = from;
                    sendto(serverSide_, buffer.data(), size_t(n), 0,
                           reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = recv(serverSide_, buffer.data(), buffer.size(), 0);
                if (n > 0 && engine_ && !Drops(buffer.data(), size_t(n))) {
                    sendto(engineSide_, buffer.data(), size_t(n), 0,
                           reinterpret_cast<const sockaddr*>(&*engine_), sizeof *engine_);
                }
            }
        }
    }
    bool Drops(const uint8_t* data, size_t n) {
        // RTP has a 12-byte fixed header and version 2 in the top two bits (0x80 >> 6 is 2);
        // anything else passes without the rule being asked.
        if (n < 12 || (data[0] >> 6) != 2) return false;
        try {
            const ls::RtpHeader h = ls::readRtpHeader(ls::Bytes(data, data + n));
            if (!drop_(h)) return false;
        } catch (const ls::Short&) {
            return false;
        }
        ++dropped_;
        return true;
    }

    Rule drop_;
    int engineSide_ = -1;
    int serverSide_ = -1;
    sockaddr_in server_{};
    std::optional<sockaddr_in> engine_;  // relay thread only
    uint16_t port_ = 0;
    std::atomic<bool> running_{true};
    std::atomic<size_t> dropped_{0};
    std::thread thread_;
};

}  // namespace sessiontest
