/*
 * Runs the servers and proxies a stream-socket test talks to, and offers raw socket helpers for
 * playing a peer by hand. The test's own listeners take a loopback port from the kernel, while
 * each proxy gets a held port, writes its configuration into the test's directory, starts as a
 * child process and is probed until it accepts. The echo server is one poll loop on its own
 * thread, which the destructor wakes and joins. The timed readers share one scheme: a deadline
 * fixed on entry, a poll for the time left, then one recv per round.
 */
#include "tests/media/periphery/ProxyPeers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "media/engine/proxies/CreateSocketByName.h"
#include "tests/support/Wait.h"

namespace proxytest {

namespace {

// The port in the address stays 0, so the kernel picks a free one at bind; getsockname then reads
// it back for the caller, who owns the returned descriptor.
int ListenLoopback(uint16_t* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 16);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// Taken from the steady clock, so a change of the system time can neither stretch nor cut short a
// deadline built on it.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

rctest::SocketHolder<ITCP> MakeTcp(unsigned short type, const char* host, uint16_t port,
                                   const char* user, const char* password,
                                   const media::RelayLocation& relay) {
    void* made = nullptr;
    EXPECT_EQ(CreateSocketByName("TCP", &made), 1);
    // The holder takes the object before the checks below, so a failed expectation still releases
    // it. The "t &&" tests turn a missing object into a recorded failure instead of a null call.
    rctest::SocketHolder<ITCP> t(static_cast<ITCP*>(made));
    EXPECT_EQ(t && t->SetRelayLocation(relay) == 1, true);
    EXPECT_EQ(t && t->Create(type, host, port, user, password) == 1, true);
    return t;
}

media::RelayLocation WriteRelayIni(const std::string& dir, uint16_t port, const std::string& name) {
    media::RelayLocation relay;
    relay.iniPath = dir + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the caller gets its path.
    std::ofstream(relay.iniPath) << "[Server]\nIP=127.0.0.1\nPort=" << port << "\n";
    return relay;
}

// --- echo ------------------------------------------------------------------

TcpEcho::TcpEcho() {
    listenFd_ = ListenLoopback(&port_);
    // Started last, because Run() reads listenFd_ as soon as it begins.
    thread_ = std::thread([this] { Run(); });
}

TcpEcho::~TcpEcho() {
    // The flag is cleared before the signal, so the woken loop sees it and ends. The listening
    // socket is closed only after the join, when nothing polls it any more.
    running_ = false;
    wake_.Signal();
    thread_.join();
    close(listenFd_);
}

void TcpEcho::Run() {
    std::vector<int> conns;
    char buf[65536];
    while (running_) {
        // Rebuilt each round: slot 0 is the wake event, slot 1 the listener, and connections start
        // at slot 2. One accepted below is therefore first polled in the next round.
        std::vector<pollfd> fds{{wake_.Descriptor(), POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (int c : conns) fds.push_back({c, POLLIN, 0});
        if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
        if (fds[1].revents & POLLIN) {
            int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                conns.push_back(c);
                ++connections_;
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            // Hang-ups and errors count as well as data: recv then yields 0 or -1 and the
            // connection is dropped. Erasing from conns does not disturb this loop, which walks
            // the separate fds copy.
            if (!fds[i].revents) continue;
            ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
            if (n <= 0 || !SendBytes(fds[i].fd, ls::Bytes(buf, buf + n))) {
                close(fds[i].fd);
                std::erase(conns, fds[i].fd);
            }
        }
    }
    for (int c : conns) close(c);
}

bool WaitTcp(int port) {
    using namespace std::chrono_literals;
    // Each probe is a real connection, closed at once, so the server behind the port sees one
    // extra client that sends nothing.
    return rctest::waitUntil(
        [&] {
            int fd = ConnectLoopback(uint16_t(port));
            if (fd < 0) return false;
            close(fd);
            return true;
        },
        10s);
}

// --- proxies -----------------------------------------------------------------

bool Tinyproxy::Available() {
    return mptest::HaveProgram("/usr/bin/tinyproxy");
}

Tinyproxy::Tinyproxy(const std::string& dir, const std::string& user, const std::string& password,
                     int connectPort)
    : port_(held_.port()) {
    std::string conf = dir + "/tinyproxy-tcp.conf";
    std::ofstream(conf) << "User nobody\nGroup nogroup\nPort " << port_
                        << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\nAllow 127.0.0.1\n"
                        << "BasicAuth " << user << " " << password << "\nConnectPort "
                        << connectPort << "\nLogLevel Info\n";
    child_ = mptest::Child({"/usr/bin/tinyproxy", "-d", "-c", conf}, dir + "/tinyproxy-tcp.log");
    started_ = WaitTcp(port_);
    // Let go only after the wait, and also when the proxy never came up; the caller learns of that
    // from started().
    held_.release();
}

bool Dante::Available() {
    return mptest::HaveProgram("/usr/sbin/danted");
}

Dante::Dante(const std::string& dir) : port_(held_.port()) {
    std::string conf = dir + "/danted-tcp.conf";
    // Two socks rules are needed: the first admits the clients' requests, the second the reply
    // traffic of BIND and UDP ASSOCIATE.
    std::ofstream(conf) << "logoutput: " << dir << "/danted-tcp.log\n"
                        << "internal: 127.0.0.1 port = " << port_ << "\nexternal: 127.0.0.1\n"
                        << "socksmethod: none\nclientmethod: none\n"
                        << "user.privileged: root\nuser.unprivileged: nobody\n"
                        << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                        << "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 command: bind connect "
                           "udpassociate }\n"
                        << "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 command: bindreply "
                           "udpreply }\n";
    child_ =
        mptest::Child({"/usr/sbin/danted", "-f", conf, "-N", "1", "-p", dir + "/danted-tcp.pid"},
                      dir + "/danted-tcp.out");
    started_ = WaitTcp(port_);
    held_.release();
}

// --- scripted peers ------------------------------------------------------------

Listener::Listener() {
    fd_ = ListenLoopback(&port_);
}
Listener::~Listener() {
    close(fd_);
}

// The caller owns the accepted descriptor; the destructor closes only the listening one.
int Listener::accept(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

int ConnectLoopback(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool SendBytes(int fd, const ls::Bytes& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // A send may take only part of the buffer, hence the loop. MSG_NOSIGNAL turns a vanished
        // peer into an error return, where SIGPIPE would end the test process.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

bool SendText(int fd, const std::string& text) {
    return SendBytes(fd, ls::Bytes(text.begin(), text.end()));
}

ls::Bytes ReadBytes(int fd, size_t n, int timeoutMs) {
    ls::Bytes got;
    const int64_t end = NowMs() + timeoutMs;
    uint8_t buf[65536];
    while (got.size() < n) {
        int64_t left = end - NowMs();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
        // Never asks for more than is still missing, so bytes beyond n stay in the socket for the
        // next read. For n = 70000 the first recv may take 65536, leaving at least 4464.
        ssize_t k = recv(fd, buf, std::min(sizeof buf, n - got.size()), 0);
        if (k <= 0) break;
        got.insert(got.end(), buf, buf + k);
    }
    return got;
}

std::string ReadUntil(int fd, const std::string& needle, int timeoutMs) {
    std::string got;
    const int64_t end = NowMs() + timeoutMs;
    char buf[4096];
    // Searches all the text so far, so a needle split over two receives is found. Unlike
    // ReadBytes, bytes that arrived behind the needle are consumed and returned too.
    while (got.find(needle) == std::string::npos) {
        int64_t left = end - NowMs();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
        ssize_t k = recv(fd, buf, sizeof buf, 0);
        if (k <= 0) break;
        got.append(buf, size_t(k));
    }
    return got;
}

bool WaitClosed(int fd, int timeoutMs) {
    const int64_t end = NowMs() + timeoutMs;
    char buf[4096];
    for (;;) {
        int64_t left = end - NowMs();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0) return false;
        ssize_t k = recv(fd, buf, sizeof buf, 0);
        // Data arriving before the end is thrown away, and a receive error such as a reset counts
        // as closed.
        if (k <= 0) return true;
    }
}

}  // namespace proxytest
