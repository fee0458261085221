// The engine's "TCP" object through real proxies on loopback: proxy type 6
// through tinyproxy (basic authentication) and the relay stand-in onwards to
// a TCP echo server, and proxy type 2 through dante (CONNECT and BIND).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "localservice/relay/RelayService.h"
#include "media/engine/proxies/CTCP.h"
#include "media/engine/proxies/CreateSocketByName.h"
#include "media/engine/sockets/SocketErrors.h"
#include "platform/foundation/Settings.h"
#include "tests/media/periphery/ProxyPeers.h"
#include "tests/support/Peers.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;

using proxytest::MakeTcp;

// Receives until `want` bytes came through t (or the deadline passed).
std::string ReceiveText(ITCP* t, size_t want) {
    std::string got;
    char buf[65536];
    // One Receive may bring only part of the text, so the pieces are collected; a result of 0 or
    // less just means another try. On timeout the caller gets what has arrived and sees the
    // shortfall in its own comparison.
    rctest::waitUntil(
        [&] {
            int n = t->Receive(buf, sizeof buf);
            if (n > 0) got.append(buf, size_t(n));
            return got.size() >= want;
        },
        10s);
    return got;
}

// Sends text through t and expects the echo server to give it back.
void ExpectEcho(ITCP* t, const std::string& text) {
    // Send reports success as 1, not as a number of bytes.
    ASSERT_EQ(t->Send(text.data(), int(text.size())), 1);
    std::string got = ReceiveText(t, text.size());
    EXPECT_EQ(got.size(), text.size());
    // A plain comparison, so that a mismatch doesn't print 16 KB of binary data; the size check
    // above tells a short echo from a changed one.
    EXPECT_TRUE(got == text) << "the echo differs from what was sent";
}

// Fills n bytes with a sequence that repeats every 251 bytes: seed 0 starts 0, 31, 62, and seed 1
// starts 7, 38, 69. As 251 does not divide 16384, lost, shifted or swapped chunks show up in the
// comparison.
std::string Pattern(size_t n, int seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + size_t(seed) * 7) % 251);
    return s;
}

// Holds what the tests share: the relay and the echo server run as members, so their ports are
// known before SetUp, while each test starts its own proxy. The relay's location goes through an
// ini file in dir_ and comes back as relayAt_, which clients of the HTTP relay type need.
class TcpProxyPeersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart. Tests within one
        // process share the directory, so mkdir may find it already there.
        dir_ = std::string(RC_BINARY_DIR) + "/tcpproxy-" + std::to_string(getpid());
        mkdir(dir_.c_str(), 0755);
        relayAt_ = proxytest::WriteRelayIni(dir_, relay_.port());
    }
    std::string dir_;
    media::RelayLocation relayAt_;
    ls::RelayService relay_{platform::Settings::instance().getString("/crypto/sharedKey")};
    proxytest::TcpEcho echo_;
};

TEST_F(TcpProxyPeersTest, HttpProxyAndRelayCarryAStreamBothWays) {
    RC_REQUIRE_PEER(proxytest::Tinyproxy::Available(), "tinyproxy");
    proxytest::Tinyproxy proxy(dir_, "tunneluser", "tunnel-pass", relay_.port());
    ASSERT_TRUE(proxy.started()) << "tinyproxy did not start; see " << dir_;

    // The client knows only the proxy and the relay's location; the echo server's address is
    // handed to Connect and travels to the relay, which opens the last leg.
    auto t = MakeTcp(kProxyHttpRelay, "127.0.0.1", uint16_t(proxy.port()), "tunneluser",
                     "tunnel-pass", relayAt_);
    unsigned short port = echo_.port();
    ASSERT_EQ(t->Connect("127.0.0.1", &port), 1);
    EXPECT_EQ(t->EstabishConnection(), 1);
    EXPECT_EQ(t->GetError(), kSocketOk);
    ExpectEcho(t.get(), "through the proxy and the relay");
    // Bigger than one receive of the tunnel, in chunks the echo gives back.
    for (int i = 0; i < 6; ++i) ExpectEcho(t.get(), Pattern(16384, i));
    // 31 is the length of the first text, so at least 98335 bytes must have gone out through the
    // relay; an echo that bypassed it would fail here.
    EXPECT_GE(relay_.tunnelledOut(), 31u + 6 * 16384u);
    auto connects = relay_.connects();
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0], "127.0.0.1:" + std::to_string(echo_.port()) + " -> ok");
    // A tunnel says no hello: its only message is the connect onwards.
    EXPECT_EQ(relay_.seen(), std::vector<std::string>{"connect"});
    EXPECT_EQ(t->Close(), 1);

    // The destination by name: the relay resolves it.
    auto named = MakeTcp(kProxyHttpRelay, "127.0.0.1", uint16_t(proxy.port()), "tunneluser",
                         "tunnel-pass", relayAt_);
    // Connect takes the port through a pointer, so it is set afresh before the next call.
    port = echo_.port();
    ASSERT_EQ(named->Connect("localhost", &port), 1);
    ExpectEcho(named.get(), "by name");
    // The relay's list keeps growing over the test, so the newest entry is at the back. It shows
    // the name itself, not an address the client looked up.
    EXPECT_EQ(relay_.connects().back(), "localhost:" + std::to_string(echo_.port()) + " -> ok");
}

TEST_F(TcpProxyPeersTest, WrongProxyCredentialsFailTheConnectAtOnce) {
    RC_REQUIRE_PEER(proxytest::Tinyproxy::Available(), "tinyproxy");
    proxytest::Tinyproxy proxy(dir_, "tunneluser", "tunnel-pass", relay_.port());
    ASSERT_TRUE(proxy.started()) << "tinyproxy did not start; see " << dir_;

    auto t = MakeTcp(kProxyHttpRelay, "127.0.0.1", uint16_t(proxy.port()), "tunneluser", "wrong",
                     relayAt_);
    unsigned short port = echo_.port();
    // Connect runs on another thread so that a hang becomes a failed assertion after 10 seconds.
    // The future is declared after t and port and is destroyed first, and its destructor waits for
    // the call, so the references stay valid even when the assertion returns early.
    auto result = std::async(std::launch::async, [&] { return t->Connect("127.0.0.1", &port); });
    // The proxy answers 407 at once; the connect must not wait for a relay.
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
    EXPECT_EQ(t->GetError(), kSocketOk);  // the socket object is there: no code
    EXPECT_EQ(t->EstabishConnection(), 0);
    // The refusal came from the proxy: no connect onwards ever reached the relay.
    EXPECT_TRUE(relay_.connects().empty());
    char c;
    // Reading from an object whose connect failed returns 0 and does not block.
    EXPECT_EQ(t->Receive(&c, 1), 0);
}

TEST_F(TcpProxyPeersTest, RelayRefusalsFailTheConnect) {
    RC_REQUIRE_PEER(proxytest::Tinyproxy::Available(), "tinyproxy");
    proxytest::Tinyproxy proxy(dir_, "tunneluser", "tunnel-pass", relay_.port());
    ASSERT_TRUE(proxy.started()) << "tinyproxy did not start; see " << dir_;

    rctest::ClosedPort closedPort;
    const uint16_t closed = closedPort.port();
    struct Case {
        const char* host;
        uint16_t port;
    } cases[] = {{"10.1.2.3", 80},        // the stand-in reaches loopback only
                 {"127.0.0.1", closed}};  // nothing listens there
    // Both cases get through the proxy and fail only at the relay's onward connect. Each uses a
    // new object, and the relay must log the refusal as well as the client reporting it.
    for (const Case& c : cases) {
        auto t = MakeTcp(kProxyHttpRelay, "127.0.0.1", uint16_t(proxy.port()), "tunneluser",
                         "tunnel-pass", relayAt_);
        // A copy, because Connect wants a pointer to a port it may write and the case is const.
        unsigned short port = c.port;
        EXPECT_EQ(t->Connect(c.host, &port), 0) << c.host;
        EXPECT_EQ(t->EstabishConnection(), 0);
        EXPECT_EQ(relay_.connects().back(),
                  std::string(c.host) + ":" + std::to_string(c.port) + " -> refused");
    }
}

TEST_F(TcpProxyPeersTest, Socks5ConnectThroughDante) {
    RC_REQUIRE_PEER(proxytest::Dante::Available(), "dante-server");
    proxytest::Dante dante(dir_);
    ASSERT_TRUE(dante.started()) << "danted did not start; see " << dir_;

    // SOCKS5 needs no relay location, and dante is given no user name here.
    auto t = MakeTcp(kProxySocks5, "127.0.0.1", uint16_t(dante.port()), "", "");
    unsigned short port = echo_.port();
    ASSERT_EQ(t->Connect("127.0.0.1", &port), 1);
    EXPECT_EQ(t->EstabishConnection(), 1);
    EXPECT_STREQ(t->GetLocalAddress(), "127.0.0.1");
    EXPECT_NE(t->GetLocalPort(), 0);
    ExpectEcho(t.get(), "through socks");
    for (int i = 0; i < 4; ++i) ExpectEcho(t.get(), Pattern(16384, i));

    // Nothing listens at the destination: the server's refusal.
    auto refused = MakeTcp(kProxySocks5, "127.0.0.1", uint16_t(dante.port()), "", "");
    rctest::ClosedPort closed;
    port = closed.port();
    EXPECT_EQ(refused->Connect("127.0.0.1", &port), 0);
    // Unlike a refusal by the relay, one by the SOCKS server leaves a specific error code on the
    // object.
    EXPECT_EQ(refused->GetError(), kSocks5Unreachable);
}

TEST_F(TcpProxyPeersTest, Socks5BindAndAcceptThroughDante) {
    RC_REQUIRE_PEER(proxytest::Dante::Available(), "dante-server");
    proxytest::Dante dante(dir_);
    ASSERT_TRUE(dante.started()) << "danted did not start; see " << dir_;

    auto t = MakeTcp(kProxySocks5, "127.0.0.1", uint16_t(dante.port()), "", "");
    unsigned short port = 0;
    // Bind asks the server to listen: port goes in as 0 and comes back as the port the server
    // opened, which is what GetLocalPort reports too.
    ASSERT_EQ(t->Bind("127.0.0.1", &port), 1) << "error " << t->GetError();
    ASSERT_NE(port, 0);
    EXPECT_EQ(t->GetLocalPort(), port);
    EXPECT_STREQ(t->GetLocalAddress(), "127.0.0.1");

    // A peer connects to where the server listens and speaks first.
    int peer = proxytest::ConnectLoopback(port);
    ASSERT_GE(peer, 0);
    // The peer connects and sends before Accept is called. The test has a single thread, so an
    // Accept that waits for a peer would otherwise find none.
    ASSERT_TRUE(proxytest::SendText(peer, "hello from the peer"));
    int fd = t->Accept();
    ASSERT_GT(fd, 0) << "error " << t->GetError();
    // Accept hands out no new descriptor: the connection to the proxy itself now carries the
    // peer's data. It still belongs to t, so the test closes only peer.
    EXPECT_EQ(fd, t->Descriptor());
    // These 19 bytes may arrive right behind the server's second reply, the one that announces the
    // peer, so Accept must not swallow any of them.
    EXPECT_EQ(ReceiveText(t.get(), 19), "hello from the peer");
    ASSERT_EQ(t->Send("and back", 8), 1);
    ls::Bytes back = proxytest::ReadBytes(peer, 8, 10000);
    EXPECT_EQ(std::string(back.begin(), back.end()), "and back");
    close(peer);
}

}  // namespace
