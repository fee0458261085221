// Loopback ports that the test holds, so that no other test program running
// at the same time (ctest -j) is given the same one between "found free" and
// "bound by the peer".
#pragma once

#include <cstdint>

namespace rctest {

// A loopback port bound by the test. take() hands the bound socket over (a
// listening TCP socket, or a bound UDP one) for a peer inside the process.
// For a peer in another process, keep the holder until the peer listens
// (the held socket is bound with SO_REUSEADDR and never listens, so the
// peer's own bind succeeds while no ephemeral draw can hand the port out),
// then let it go.
class HeldPort {
  public:
    enum Kind { Tcp, Udp };
    explicit HeldPort(Kind kind = Tcp);
    ~HeldPort();
    HeldPort(HeldPort&& other) noexcept;
    HeldPort& operator=(HeldPort&& other) noexcept;
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    uint16_t port() const { return port_; }
    // The bound descriptor (TCP: listening); the holder no longer owns it.
    int take();
    // Closes the held socket (the peer has bound the port by now).
    void release();

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
    Kind kind_;
};

// A loopback TCP port with nothing listening and kept that way while the
// holder lives: connections to it are refused.
class ClosedPort {
  public:
    ClosedPort() : held_(HeldPort::Tcp) {}
    uint16_t port() const { return held_.port(); }

  private:
    HeldPort held_;  // bound, never listening
};

}  // namespace rctest
