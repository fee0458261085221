// What the room client core tests share: a receiver that behaves as the
// application's (it runs the tasks at once on the network thread) and a few
// loopback helpers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "RoomKernel/CKernel.h"
#include "RoomKernel/api/IMpsProcess.h"
#include "RoomKernel/api/ISdkProcess.h"
#include "RoomKernel/push/MpsPackets.h"
#include "tests/support/Wait.h"

namespace rctest {

class TestRootReceiver : public ISdkProcess, public IMpsProcess {
  public:
    ISdkKernel* kernel = nullptr;
    EventLog log;

    bool QueryInterface(int serviceId, void** out) override {
        if (serviceId == 400) {
            *out = static_cast<IMpsProcess*>(this);
            return true;
        }
        *out = nullptr;
        return false;
    }
    void OnTaskReady() override {
        if (kernel) kernel->RunTasks();
    }
    void OnMpsNotify(unsigned char charset, const char* text) override {
        log.add("mps " + std::to_string(charset) + " " + MpsTextToUtf8(charset, text));
    }
};

// A loopback port nobody listens on (bound once, then released).
inline uint16_t unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A plain loopback listener that accepts (in the kernel) without serving.
class Listener {
  public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        if (peer_ >= 0) ::close(peer_);
        ::close(fd_);
    }
    uint16_t port() const { return port_; }
    // Accepts the pending connection (blocking).
    int accept() {
        peer_ = ::accept(fd_, nullptr, nullptr);
        return peer_;
    }
    void closePeer() {
        ::close(peer_);
        peer_ = -1;
    }

  private:
    int fd_ = -1;
    int peer_ = -1;
    uint16_t port_ = 0;
};

}  // namespace rctest
