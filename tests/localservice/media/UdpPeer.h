// A plain UDP socket on loopback that plays the client to the media
// stand-in with hand-made datagrams.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "localservice/common/Bytes.h"

namespace mediastandin {

class Peer {
  public:
    Peer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        // The bind asked for port 0, so the system picked a free one; it has to be read back from
        // the socket before anyone can be told where to send.
        socklen_t len = sizeof sa;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~Peer() { ::close(fd_); }
    // A copy would share the descriptor, and the first of the two to be destroyed would close it
    // for both.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    uint16_t port() const { return port_; }
    void send(uint16_t to, const ls::Bytes& b) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(to);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    // The next datagram within 5 s, or nothing.
    ls::Bytes receive() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return {};
        uint8_t buf[2048];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        // An empty datagram, a failed read and the timeout above all come back as empty bytes. A
        // datagram longer than 2048 bytes is cut to the buffer.
        return n > 0 ? ls::Bytes(buf, buf + n) : ls::Bytes{};
    }

  private:
    int fd_;
    uint16_t port_;
};

}  // namespace mediastandin
