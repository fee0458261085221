// Peers of the stream-socket proxy tests, all on loopback and stopped by
// their destructors: a TCP echo server, tinyproxy with basic authentication,
// dante as a SOCKS5 server, and a few byte helpers for scripted peers.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "localservice/common/Bytes.h"
#include "media/engine/proxies/CTCP.h"
#include "platform/foundation/WakeEvent.h"
#include "tests/media/micplayer/TestPeers.h"
#include "tests/support/SocketHolder.h"

namespace proxytest {

// A "TCP" socket object created with a proxy type and told where the relay
// is (test failures are recorded), closed and released when its holder goes.
rctest::SocketHolder<ITCP> MakeTcp(unsigned short type, const char* host, uint16_t port,
                                   const char* user, const char* password,
                                   const media::RelayLocation& relay = {});

// A relay configuration file in dir naming 127.0.0.1:port, and the location
// that points at it.
media::RelayLocation WriteRelayIni(const std::string& dir, uint16_t port,
                                   const std::string& name = "RXSocket.ini");

// Sends back every byte it receives, on any number of connections.
class TcpEcho {
  public:
    TcpEcho();
    ~TcpEcho();
    uint16_t port() const { return port_; }
    size_t connections() const { return connections_.load(); }

  private:
    void Run();
    int listenFd_ = -1;
    platform::WakeEvent wake_;
    uint16_t port_ = 0;
    std::atomic<bool> running_{true};
    std::atomic<size_t> connections_{0};
    std::thread thread_;
};

// True once something accepts connections on the loopback port.
bool WaitTcp(int port);

// tinyproxy on a free port that lets CONNECT reach only connectPort, for
// user:password. Skips nothing itself: check Available() first.
class Tinyproxy {
  public:
    static bool Available();
    Tinyproxy(const std::string& dir, const std::string& user, const std::string& password,
              int connectPort);
    int port() const { return port_; }
    bool started() const { return started_; }

  private:
    rctest::HeldPort held_;  // until tinyproxy listens on it
    int port_;
    mptest::Child child_;
    bool started_ = false;
};

// dante on a free port, no authentication, CONNECT, BIND and UDP ASSOCIATE
// allowed between loopback addresses.
class Dante {
  public:
    static bool Available();
    explicit Dante(const std::string& dir);
    int port() const { return port_; }
    bool started() const { return started_; }

  private:
    rctest::HeldPort held_;  // until dante listens on it
    int port_;
    mptest::Child child_;
    bool started_ = false;
};

// A listening loopback socket of the test's own, accepting one peer.
class Listener {
  public:
    Listener();
    ~Listener();
    uint16_t port() const { return port_; }
    // The accepted connection within timeoutMs, or -1.
    int accept(int timeoutMs);

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A plain connection to 127.0.0.1:port, or -1.
int ConnectLoopback(uint16_t port);
// Whole-buffer send; false when the peer is gone.
bool SendBytes(int fd, const ls::Bytes& bytes);
bool SendText(int fd, const std::string& text);
// Reads until n bytes came (or the peer ended, or timeoutMs passed).
ls::Bytes ReadBytes(int fd, size_t n, int timeoutMs);
// Reads until the text holds needle (or the peer ended, or timeoutMs passed).
std::string ReadUntil(int fd, const std::string& needle, int timeoutMs);
// True when the peer closed the connection within timeoutMs.
bool WaitClosed(int fd, int timeoutMs);

}  // namespace proxytest
