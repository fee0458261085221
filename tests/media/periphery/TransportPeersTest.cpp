// The engine's "UDP" object over the relay (direct, through tinyproxy's
// CONNECT) and over dante's SOCKS5 UDP association, to a UDP echo peer on
// loopback; wrong credentials fail the bind with the error, promptly.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>

#include "localservice/relay/RelayService.h"
#include "media/engine/proxies/CUDP.h"
#include "media/engine/proxies/CreateSocketByName.h"
#include "media/engine/sockets/SocketErrors.h"
#include "media/engine/transfer/CTransfer.h"
#include "platform/foundation/Settings.h"
#include "tests/media/micplayer/TestPeers.h"
#include "tests/media/periphery/ProxyPeers.h"
#include "tests/support/Peers.h"
#include "tests/support/Ports.h"
#include "tests/support/SocketHolder.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

// Answers every datagram with "echo:" and the datagram.
class UdpEcho {
  public:
    // Binds to port 0, so the kernel picks a free loopback port, and getsockname reads it back
    // before the thread starts. port() is therefore valid as soon as the constructor returns, and
    // datagrams sent before the thread first polls wait in the socket's buffer.
    UdpEcho() {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            char buf[2048];
            while (running_) {
                pollfd p{fd_, POLLIN, 0};
                // The 50 ms limit lets the loop look at running_ again when no traffic comes.
                // Without it the destructor's join could wait forever.
                if (poll(&p, 1, 50) <= 0) continue;
                sockaddr_in from{};
                socklen_t fl = sizeof from;
                // The datagram is read 5 bytes into the buffer so that the prefix fits in front
                // without moving it: "abc" gives n = 3 and an answer of 8 bytes. At most 2043
                // bytes are taken; a longer datagram is cut.
                ssize_t n = recvfrom(fd_, buf + 5, sizeof buf - 5, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fl);
                // An empty datagram also gives 0 here, so it gets no answer.
                if (n <= 0) continue;
                std::memcpy(buf, "echo:", 5);
                sendto(fd_, buf, size_t(n) + 5, 0, reinterpret_cast<sockaddr*>(&from), fl);
            }
        });
    }
    // The order matters: the flag ends the loop, the join waits for it, and only then is the
    // descriptor closed. Closing first could leave the thread polling a number that has been
    // reused for another socket.
    ~UdpEcho() {
        running_ = false;
        thread_.join();
        close(fd_);
    }
    uint16_t port() const { return port_; }

  private:
    int fd_;
    uint16_t port_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// Sets the relay location, the proxy type and the proxy server before Create, and leaves Bind to
// the caller, because several tests expect the bind itself to fail. The checks are EXPECT since
// the ASSERT macros need a function that returns void.
rctest::SocketHolder<IUDP> MakeUdp(unsigned short type, const char* host, uint16_t port,
                                   const char* user, const char* password,
                                   const media::RelayLocation& relay = {}) {
    void* made = nullptr;
    EXPECT_EQ(CreateSocketByName("UDP", &made), 1);
    rctest::SocketHolder<IUDP> u(static_cast<IUDP*>(made));
    EXPECT_EQ(u->SetRelayLocation(relay), 1);
    EXPECT_EQ(u->SetProxyType(type), 1);
    EXPECT_EQ(u->SetProxyInfo(host, port, user, password), 1);
    EXPECT_EQ(u->Create(), 1);
    return u;
}

// Sends a datagram to the echo peer and waits for its answer.
void ExpectEcho(IUDP* u, uint16_t echoPort, const std::string& text) {
    // An ASSERT that fails here leaves only this helper; the calling test goes on to its next
    // line.
    ASSERT_EQ(u->SendTo(text.data(), int(text.size()), "127.0.0.1", echoPort), 1);
    char buf[2048];
    char from[16] = {};
    // Starts at 9 so that the final check for 0 shows that RecvFrom really wrote the value.
    // fromPort starts at 0 for the same reason.
    unsigned short fromPort = 0, direct = 9;
    int size = 0;
    bool got = rctest::waitUntil(
        [&] {
            // Set anew on each try: the call receives the capacity through this pointer and leaves
            // the datagram's length in it.
            size = sizeof buf;
            return u->RecvFrom(buf, &size, from, &fromPort, &direct) == 1;
        },
        10s);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(buf, size_t(size)), "echo:" + text);
    EXPECT_STREQ(from, "127.0.0.1");
    EXPECT_EQ(fromPort, echoPort);
    EXPECT_EQ(direct, 0);
}

// Tries a full TCP connect until one succeeds or 10 s have passed, with a new socket for each
// attempt because one whose connect failed can't be relied on for another. The server sees the
// successful probe as a connection that closes at once.
bool WaitTcp(int port) {
    return rctest::waitUntil(
        [&] {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(uint16_t(port));
            bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
            return ok;
        },
        10s);
}

// Each test gets its own relay and echo peer. They are members, so they are already built when
// SetUp writes the relay's port into the ini file.
class TransportPeersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's files.
        // Tests within one process share the directory, so mkdir finding it there is expected and
        // its result is not looked at.
        dir_ = std::string(RC_BINARY_DIR) + "/periphery-" + std::to_string(getpid());
        mkdir(dir_.c_str(), 0755);
        relayAt_ = proxytest::WriteRelayIni(dir_, relay_.port());
    }
    std::string dir_;
    media::RelayLocation relayAt_;
    ls::RelayService relay_{platform::Settings::instance().getString("/crypto/sharedKey")};
    UdpEcho echo_;
};

TEST_F(TransportPeersTest, RelayCarriesDatagramsBothWays) {
    // No proxy host or port is given: for this type the relay's address comes from the ini file in
    // relayAt_.
    auto u = MakeUdp(kProxyTcpRelay, "", 0, "", "", relayAt_);
    ASSERT_EQ(u->Bind(nullptr, 4410), 1);
    EXPECT_NE(u->GetBindPort(), 0);
    ExpectEcho(u.get(), echo_.port(), "over the relay");
    // The echo of this one is 1205 bytes, which still fits the 2048-byte buffers of both the echo
    // peer and ExpectEcho.
    ExpectEcho(u.get(), echo_.port(), std::string(1200, 'm'));
    auto seen = relay_.seen();
    // One greeting and two datagrams make at least three messages; the greeting must come before
    // the first send.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "hello");
    EXPECT_EQ(seen[1], "send");
    EXPECT_EQ(u->Close(), 1);
}

TEST_F(TransportPeersTest, RelayThatIsNotThereFailsTheBind) {
    rctest::ClosedPort closed;
    // Replaces the location from SetUp, which points at the running relay, with a port where
    // nothing listens.
    relayAt_ = proxytest::WriteRelayIni(dir_, closed.port());
    auto u = MakeUdp(kProxyTcpRelay, "", 0, "", "", relayAt_);
    EXPECT_EQ(u->Bind(nullptr, 4410), 0);
    EXPECT_EQ(u->SendTo("x", 1, "127.0.0.1", echo_.port()), 0);
    // Read after SendTo, so this is the error of sending on an unbound object, not the reason the
    // bind failed.
    EXPECT_EQ(u->GetError(), kSocketNotBound);
}

// Two transfers of one process, each opened with settings of its own that
// choose the relay, each reach the relay those settings name: one greeting
// at each, and each carries its transfer's datagram.
TEST_F(TransportPeersTest, EachTransferReachesTheRelayItsSettingsName) {
    ls::RelayService second(platform::Settings::instance().getString("/crypto/sharedKey"));
    ls::RelayService* relays[] = {&relay_, &second};
    platform::Settings settings[2];
    std::unique_ptr<CTransfer> transfers[2];
    for (int i = 0; i < 2; ++i) {
        // Separate names, relay0.ini and relay1.ini, keep the second file from overwriting the
        // first.
        const std::string name = "relay" + std::to_string(i) + ".ini";
        settings[i].set("/mediaTransport/via", "relay");
        settings[i].set("/mediaTransport/relayIni",
                        proxytest::WriteRelayIni(dir_, relays[i]->port(), name).iniPath);
        // Both transfers are open before either sends, so a relay location shared between them
        // would show up as traffic at the wrong relay. The settings are declared before the
        // transfers and so outlive them.
        transfers[i] = std::make_unique<CTransfer>(platform::steadyClock(), settings[i]);
        ASSERT_EQ(transfers[i]->Open(nullptr, 0), 1) << i;
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string text = "from transfer " + std::to_string(i);
        EXPECT_EQ(
            transfers[i]->SendRaw(text.data(), int(text.size()), "127.0.0.1", echo_.port(), 0), 1);
        // SendRaw can return before the relay has handled the datagram, so the relay's own counter
        // is waited on before its messages are read.
        EXPECT_TRUE(rctest::waitUntil([&] { return relays[i]->forwarded() >= 1; }, 10s));
        const auto seen = relays[i]->seen();
        // A count of 0 would mean the transfer went elsewhere, 2 that both came here.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "hello"), 1);
    }
    for (auto& t : transfers) t->Close();
}

TEST_F(TransportPeersTest, HttpConnectThroughTinyproxy) {
    RC_REQUIRE_PEER(mptest::HaveProgram("/usr/bin/tinyproxy"), "tinyproxy");
    rctest::HeldPort held;  // until the proxy has bound it
    int port = held.port();
    std::string conf = dir_ + "/tinyproxy.conf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the proxy starts. ConnectPort allows CONNECT to the relay's port, and BasicAuth makes the
    // credentials count.
    std::ofstream(conf) << "User nobody\nGroup nogroup\nPort " << port
                        << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\nAllow 127.0.0.1\n"
                        << "BasicAuth relayuser s3cret-pass\nConnectPort " << relay_.port()
                        << "\nLogLevel Info\n";
    // With -d tinyproxy stays in the foreground, so the child started here is the proxy itself.
    mptest::Child proxy({"/usr/bin/tinyproxy", "-d", "-c", conf}, dir_ + "/tinyproxy.log");
    ASSERT_TRUE(WaitTcp(port)) << "tinyproxy did not start; see " << dir_;

    auto u =
        MakeUdp(kProxyHttpRelay, "127.0.0.1", uint16_t(port), "relayuser", "s3cret-pass", relayAt_);
    ASSERT_EQ(u->Bind(nullptr, 4410), 1);
    ExpectEcho(u.get(), echo_.port(), "through the tunnel");
    u->Close();

    // Only the password differs from the bind that just worked, so a failure here comes from the
    // credentials.
    auto bad =
        MakeUdp(kProxyHttpRelay, "127.0.0.1", uint16_t(port), "relayuser", "wrong", relayAt_);
    EXPECT_EQ(bad->Bind(nullptr, 4410), 0);
    EXPECT_EQ(bad->IsBound(), 0);
}

TEST_F(TransportPeersTest, Socks5UdpAssociationThroughDante) {
    RC_REQUIRE_PEER(mptest::HaveProgram("/usr/sbin/danted"), "dante-server");
    rctest::HeldPort held;  // until the proxy has bound it
    int port = held.port();
    std::string conf = dir_ + "/danted.conf";
    // Username stands before none, so danted prefers the password check when a client offers both.
    // The udpreply rule lets the echo peer's answers back in; without it datagrams would go out
    // but no echo would return.
    std::ofstream(conf) << "logoutput: " << dir_ << "/danted.log\n"
                        << "internal: 127.0.0.1 port = " << port << "\nexternal: 127.0.0.1\n"
                        << "socksmethod: username none\nclientmethod: none\n"
                        << "user.privileged: root\nuser.unprivileged: nobody\n"
                        << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                        << "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: bind connect "
                           "udpassociate }\n"
                        << "socks pass { from: 0.0.0.0/0 to: 127.0.0.0/8 command: udpreply }\n";
    mptest::Child dante({"/usr/sbin/danted", "-f", conf, "-N", "1", "-p", dir_ + "/danted.pid"},
                        dir_ + "/danted.out");
    ASSERT_TRUE(WaitTcp(port)) << "danted did not start; see " << dir_;

    auto u = MakeUdp(kProxySocks5, "127.0.0.1", uint16_t(port), "", "");
    ASSERT_EQ(u->Bind("127.0.0.1", 0), 1);
    EXPECT_EQ(u->IsSocks5Alive(), 1);
    ExpectEcho(u.get(), echo_.port(), "through socks");
    u->Close();
    EXPECT_EQ(u->IsSocks5Alive(), 0);

    auto bad = MakeUdp(kProxySocks5, "127.0.0.1", uint16_t(port), "nobody", "wrong");
    EXPECT_EQ(bad->Bind("127.0.0.1", 0), 0);
    EXPECT_EQ(bad->GetError(), kSocketOptionFailed);

    // The name leads to the same running server, yet the bind is refused: the SOCKS5 server has to
    // be given as a dotted address, and the error differs from that of a refused login.
    auto named = MakeUdp(kProxySocks5, "localhost", uint16_t(port), "", "");
    EXPECT_EQ(named->Bind("127.0.0.1", 0), 0);
    EXPECT_EQ(named->GetError(), kSocks5BadServer);
}

}  // namespace
