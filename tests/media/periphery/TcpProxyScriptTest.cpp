// The "TCP" object's proxy paths against scripted peers of the test's own:
// the exact bytes of the SOCKS5 requests and of the relay's connect-onwards
// message, every refusal and answer cut short, BIND with its two replies,
// bytes that arrive together with an answer, and waits that a close ends.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "localservice/common/Bytes.h"
#include "localservice/common/ReferenceBlowfish.h"
#include "media/engine/proxies/CSocks5Tcp.h"
#include "media/engine/proxies/CTCP.h"
#include "media/engine/proxies/CreateSocketByName.h"
#include "media/engine/sockets/SocketErrors.h"
#include "platform/foundation/Settings.h"
#include "tests/media/periphery/ProxyPeers.h"
#include "tests/support/ScratchDir.h"
#include "tests/support/Wait.h"

namespace {

using namespace std::chrono_literals;
using proxytest::ReadBytes;
using proxytest::SendBytes;

ls::Bytes Text(const std::string& s) {
    return ls::Bytes(s.begin(), s.end());
}
std::string Str(const ls::Bytes& b) {
    return std::string(b.begin(), b.end());
}

using proxytest::MakeTcp;

// One connection served by a script on its own thread. The script reads
// and writes through the helpers below; everything the client sent is
// recorded. The destructor hangs up and joins.
class ScriptedPeer {
  public:
    using Script = std::function<void(ScriptedPeer&)>;
    explicit ScriptedPeer(Script script) : script_(std::move(script)) {
        thread_ = std::thread([this] {
            int fd = listener_.accept(5000);
            if (fd < 0) return;
            conn_ = fd;
            script_(*this);
            // Hold the connection until the client or the test ends it.
            WaitForEnd();
        });
    }
    ~ScriptedPeer() {
        stop_ = true;
        int fd = conn_.load();
        if (fd >= 0) shutdown(fd, SHUT_RDWR);
        thread_.join();
        if (conn_ >= 0) close(conn_);
    }
    uint16_t port() const { return listener_.port(); }

    // --- for the script
    // One read (a client message), recorded; empty when none came.
    ls::Bytes ReadOnce() {
        pollfd p{conn_, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return {};
        uint8_t buf[4096];
        ssize_t n = recv(conn_, buf, sizeof buf, 0);
        if (n <= 0) return {};
        ls::Bytes b(buf, buf + n);
        Record(b);
        return b;
    }
    ls::Bytes ReadExactly(size_t n) {
        ls::Bytes b = ReadBytes(conn_, n, 5000);
        Record(b);
        return b;
    }
    std::string ReadHeader() {
        std::string h = proxytest::ReadUntil(conn_, "\r\n\r\n", 5000);
        Record(Text(h));
        return h;
    }
    void Send(const ls::Bytes& b) { SendBytes(conn_, b); }
    // Waits until the test calls Go() (or the peer is stopped).
    void WaitForGo() {
        rctest::waitUntil([&] { return go_.load() || stop_.load(); }, 10s);
    }
    void HangUp() { shutdown(conn_, SHUT_RDWR); }

    // --- for the test
    void Go() { go_ = true; }
    std::vector<ls::Bytes> received() {
        std::lock_guard<std::mutex> lock(m_);
        return received_;
    }
    size_t receivedCount() {
        std::lock_guard<std::mutex> lock(m_);
        return received_.size();
    }
    // Everything the client sent after the script ended, joined.
    std::string stream() {
        std::lock_guard<std::mutex> lock(m_);
        return stream_;
    }

  private:
    void Record(const ls::Bytes& b) {
        if (b.empty()) return;
        std::lock_guard<std::mutex> lock(m_);
        received_.push_back(b);
    }
    void WaitForEnd() {
        uint8_t buf[65536];
        while (!stop_) {
            pollfd p{conn_, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            ssize_t n = recv(conn_, buf, sizeof buf, 0);
            if (n <= 0) return;
            std::lock_guard<std::mutex> lock(m_);
            stream_.append(reinterpret_cast<char*>(buf), size_t(n));
        }
    }

    proxytest::Listener listener_;
    Script script_;
    std::atomic<int> conn_{-1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> go_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<ls::Bytes> received_;
    std::string stream_;
};

// --- SOCKS5 -----------------------------------------------------------------

// VER REP RSV ATYP=1 ADDR PORT, big-endian port.
ls::Bytes Reply(uint8_t code, const char* address, uint16_t port) {
    unsigned a, b, c, d;
    sscanf(address, "%u.%u.%u.%u", &a, &b, &c, &d);
    ls::Writer w(ls::Order::Big);
    w.u8(5).u8(code).u8(0).u8(1).u8(uint8_t(a)).u8(uint8_t(b)).u8(uint8_t(c)).u8(uint8_t(d));
    w.u16(port);
    return w.bytes();
}

// Greeting answer, then (for method 2) the authentication answer, then the
// request's reply.
ScriptedPeer::Script SocksScript(ls::Bytes greeting, ls::Bytes auth, ls::Bytes reply) {
    return [=](ScriptedPeer& p) {
        if (p.ReadOnce().empty()) return;
        p.Send(greeting);
        if (greeting.size() < 2 || greeting[0] != 5) return;
        if (greeting[1] == 2) {
            if (p.ReadOnce().empty()) return;
            p.Send(auth);
            if (auth.size() < 2 || auth[1] != 0) return;
        }
        if (p.ReadOnce().empty()) return;
        p.Send(reply);
    };
}

TEST(TcpSocks5Script, RequestsCarryTheExactBytes) {
    {
        ScriptedPeer peer(
            SocksScript(ls::unhex("05 02"), ls::unhex("01 00"), Reply(0, "127.0.0.1", 40000)));
        auto t = MakeTcp(kProxySocks5, "127.0.0.1", peer.port(), "user", "pass");
        unsigned short port = 8080;
        ASSERT_EQ(t->Connect("127.0.0.1", &port), 1);
        EXPECT_EQ(t->GetPeerPort(), 8080);
        auto got = peer.received();
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(ls::hex(got[0]), ls::hex(ls::unhex("05 02 00 02")));  // methods none, user
        // version 1 | 4 "user" | 4 "pass"
        EXPECT_EQ(ls::hex(got[1]), ls::hex(ls::unhex("01 04 75736572 04 70617373")));
        // CONNECT | rsv | IPv4 127.0.0.1 | port 8080
        EXPECT_EQ(ls::hex(got[2]), ls::hex(ls::unhex("05 01 00 01 7f000001 1f90")));
    }
    {
        ScriptedPeer peer(SocksScript(ls::unhex("05 00"), {}, Reply(0, "127.0.0.1", 1)));
        auto t = MakeTcp(kProxySocks5, "127.0.0.1", peer.port(), "", "");
        unsigned short port = 80;
        ASSERT_EQ(t->Connect("localhost", &port), 1);
        auto got = peer.received();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(ls::hex(got[0]), ls::hex(ls::unhex("05 01 00")));
        // CONNECT | rsv | name of 9 bytes "localhost" | port 80
        EXPECT_EQ(ls::hex(got[1]), ls::hex(ls::unhex("05 01 00 03 09 6c6f63616c686f7374 0050")));
        // After the reply the connection is the stream itself.
        ASSERT_EQ(t->Send("stream", 6), 1);
        EXPECT_TRUE(rctest::waitUntil([&] { return peer.stream() == "stream"; }, 10s));
    }
}

TEST(TcpSocks5Script, RefusalsAndShortAnswersGiveTheirErrors) {
    struct Case {
        const char* name;
        ls::Bytes greeting, auth, reply;
        const char* user;
        unsigned char error;
    } cases[] = {
        {"version 4", ls::unhex("04 00"), {}, {}, "", kSocks5BadVersion},
        {"not allowed", ls::unhex("05 00"), {}, Reply(2, "0.0.0.0", 0), "", kSocks5NotAllowed},
        {"network unreachable",
         ls::unhex("05 00"),
         {},
         Reply(3, "0.0.0.0", 0),
         "",
         kSocks5Unreachable},
        {"host unreachable",
         ls::unhex("05 00"),
         {},
         Reply(4, "0.0.0.0", 0),
         "",
         kSocks5Unreachable},
        {"refused", ls::unhex("05 00"), {}, Reply(5, "0.0.0.0", 0), "", kSocks5Unreachable},
        {"general failure",
         ls::unhex("05 00"),
         {},
         Reply(1, "0.0.0.0", 0),
         "",
         kSocketOptionFailed},
        {"greeting cut short", ls::unhex("05"), {}, {}, "", kSocketOptionFailed},
        {"reply cut short", ls::unhex("05 00"), {}, ls::unhex("05 00 00"), "", kSocketOptionFailed},
        {"address cut short",
         ls::unhex("05 00"),
         {},
         ls::unhex("05 00 00 01 7f00"),
         "",
         kSocketOptionFailed},
        {"name past the reply",
         ls::unhex("05 00"),
         {},
         ls::unhex("05 00 00 03 ff 6161"),
         "",
         kSocketOptionFailed},
        {"IPv6 address",
         ls::unhex("05 00"),
         {},
         ls::unhex("05 00 00 04 00000000000000000000000000000001 0050"),
         "",
         kSocketOptionFailed},
        {"reply of version 4",
         ls::unhex("05 00"),
         {},
         ls::unhex("04 00 00 01 7f000001 0050"),
         "",
         kSocketOptionFailed},
        {"password refused",
         ls::unhex("05 02"),
         ls::unhex("01 01"),
         {},
         "user",
         kSocketOptionFailed},
        {"no acceptable method", ls::unhex("05 ff"), {}, {}, "", kSocketOptionFailed},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer(SocksScript(c.greeting, c.auth, c.reply));
        auto t = MakeTcp(kProxySocks5, "127.0.0.1", peer.port(), c.user, "pass");
        unsigned short port = 80;
        EXPECT_EQ(t->Connect("127.0.0.1", &port), 0) << c.name;
        EXPECT_EQ(t->GetError(), c.error) << c.name;
        EXPECT_EQ(t->EstabishConnection(), 0) << c.name;
        // A server of another version is hung up on at once.
        if (c.error == kSocks5BadVersion) {
            EXPECT_EQ(t->Descriptor(), -1) << c.name;
        }
    }

    // The server must be a dotted address, and it must be there.
    struct Server {
        const char* host;
        uint16_t port;
    };
    rctest::ClosedPort closed;
    const Server servers[] = {{"localhost", 1080}, {"127.0.0.1", closed.port()}};
    for (const Server& s : servers) {
        auto t = MakeTcp(kProxySocks5, s.host, s.port, "", "");
        unsigned short port = 80;
        EXPECT_EQ(t->Connect("127.0.0.1", &port), 0) << s.host;
        EXPECT_EQ(t->GetError(), kSocks5BadServer) << s.host;
    }
}

// BIND: the first reply names where the server listens, the second one
// comes when a peer has connected; the peer's first bytes may come with it.
TEST(TcpSocks5Script, BindTakesThePortFromTheFirstReplyAndAcceptTheSecond) {
    const ls::Bytes first = Reply(0, "127.0.0.2", 0x2345);
    const ls::Bytes second = Reply(0, "127.0.0.9", 0x1111);
    struct Case {
        const char* name;
        bool together;  // both replies (and the data) in one write
    } cases[] = {{"second reply later", false}, {"both replies at once", true}};
    for (const Case& c : cases) {
        ScriptedPeer peer([&](ScriptedPeer& p) {
            if (p.ReadOnce().empty()) return;
            p.Send(ls::unhex("05 00"));
            if (p.ReadOnce().empty()) return;
            ls::Bytes rest = second;
            ls::Bytes data = Text("peer speaks first");
            rest.insert(rest.end(), data.begin(), data.end());
            if (c.together) {
                ls::Bytes all = first;
                all.insert(all.end(), rest.begin(), rest.end());
                p.Send(all);
                return;
            }
            p.Send(first);
            p.WaitForGo();
            p.Send(rest);
        });
        auto t = MakeTcp(kProxySocks5, "127.0.0.1", peer.port(), "", "");
        unsigned short port = 0;
        ASSERT_EQ(t->Bind("127.0.0.1", &port), 1) << c.name;
        EXPECT_EQ(port, 0x2345) << c.name;
        EXPECT_STREQ(t->GetLocalAddress(), "127.0.0.2") << c.name;
        // BIND | rsv | IPv4 127.0.0.1 | port 0
        ASSERT_EQ(peer.receivedCount(), 2u);
        EXPECT_EQ(ls::hex(peer.received()[1]), ls::hex(ls::unhex("05 02 00 01 7f000001 0000")));
        EXPECT_EQ(t->Bind("127.0.0.1", &port), 0);
        EXPECT_EQ(t->GetError(), kSocketAlreadyBound);
        peer.Go();
        int fd = t->Accept();
        ASSERT_GT(fd, 0) << c.name;
        EXPECT_EQ(fd, t->Descriptor());
        char buf[64];
        int n = t->Receive(buf, sizeof buf);
        ASSERT_GT(n, 0) << c.name;
        EXPECT_EQ(std::string(buf, size_t(n)), "peer speaks first") << c.name;
        ASSERT_EQ(t->Send("answer", 6), 1);
        EXPECT_TRUE(rctest::waitUntil([&] { return peer.stream() == "answer"; }, 10s)) << c.name;
    }

    // A second reply that refuses fails the accept with its code.
    ScriptedPeer refusing([&](ScriptedPeer& p) {
        if (p.ReadOnce().empty()) return;
        p.Send(ls::unhex("05 00"));
        if (p.ReadOnce().empty()) return;
        p.Send(first);
        p.WaitForGo();
        p.Send(Reply(5, "0.0.0.0", 0));
    });
    auto t = MakeTcp(kProxySocks5, "127.0.0.1", refusing.port(), "", "");
    unsigned short port = 0;
    ASSERT_EQ(t->Bind("127.0.0.1", &port), 1);
    refusing.Go();
    EXPECT_EQ(t->Accept(), 0);
    EXPECT_EQ(t->GetError(), kSocks5Unreachable);

    // Accept before any bind.
    auto unbound = MakeTcp(kProxySocks5, "127.0.0.1", 1080, "", "");
    EXPECT_EQ(unbound->Accept(), 0);
    EXPECT_EQ(unbound->GetError(), kSocketAlreadyBound);
}

TEST(TcpSocks5Script, SendAllWaitsOnAFullBufferAndClosesOnAFailure) {
    auto peer = std::make_unique<ScriptedPeer>([](ScriptedPeer& p) {
        if (p.ReadOnce().empty()) return;
        p.Send(ls::unhex("05 00"));
        if (p.ReadOnce().empty()) return;
        p.Send(Reply(0, "127.0.0.1", 1));
        // Reads nothing more until it is stopped.
        p.WaitForGo();
    });
    CSocks5Tcp s;
    s.SetServer("127.0.0.1", peer->port(), "", "");
    ASSERT_EQ(s.Create(), 1);
    ASSERT_EQ(s.Connect("127.0.0.1", 80), 1);
    std::vector<char> big(64 << 20, 'x');
    // The peer does not read: the buffers fill and the send gives up.
    EXPECT_EQ(s.SendAll(big.data(), int(big.size())), -1);
    EXPECT_GE(s.Descriptor(), 0);
    // The peer goes away: the next failure closes the socket.
    peer.reset();
    EXPECT_TRUE(rctest::waitUntil([&] { return s.SendAll(big.data(), 4096) == 0; }, 10s));
    EXPECT_EQ(s.Descriptor(), -1);
    EXPECT_EQ(s.SendAll("z", 1), 0);
}

// --- the HTTP proxy and the relay ----------------------------------------------

// A relay frame: 01 02 03 | N | 1 | sequence | body | 04 05 06 | N, with the
// message in the reference cipher's envelope. trailing replaces the last N.
ls::Bytes Frame(const ls::Bytes& message, int trailing = -1) {
    static const ls::ReferenceBlowfish cipher(
        platform::Settings::instance().getString("/crypto/sharedKey"));
    ls::Bytes body = cipher.encrypt(message);
    ls::Writer w(ls::Order::Little);
    w.u8(1).u8(2).u8(3).u16(body.size()).u8(1).u16(0x0101);
    w.raw(body.data(), body.size());
    w.u8(4).u8(5).u8(6).u16(trailing < 0 ? body.size() : size_t(trailing));
    return w.bytes();
}

// The deciphered message of a frame the client sent, or empty.
ls::Bytes Unframe(const ls::Bytes& frame) {
    static const ls::ReferenceBlowfish cipher(
        platform::Settings::instance().getString("/crypto/sharedKey"));
    if (frame.size() < 13) return {};
    size_t n = frame[3] | (frame[4] << 8);
    if (frame.size() != n + 13) return {};
    auto plain = cipher.decrypt(ls::Bytes(frame.begin() + 8, frame.begin() + 8 + long(n)));
    return plain ? *plain : ls::Bytes{};
}

// Plays the proxy and, behind its tunnel, the relay: the proxy's answer,
// then one framed connect-onwards message read whole, then relayAnswer.
ScriptedPeer::Script TunnelScript(std::string proxyAnswer, ls::Bytes relayAnswer) {
    return [=](ScriptedPeer& p) {
        if (p.ReadHeader().find("\r\n\r\n") == std::string::npos) return;
        if (proxyAnswer.empty()) return p.HangUp();
        p.Send(Text(proxyAnswer));
        if (proxyAnswer.rfind("HTTP/1.1 200", 0) != 0) return;
        ls::Bytes head = p.ReadExactly(5);
        if (head.size() < 5) return;
        size_t n = head[3] | (head[4] << 8);
        p.ReadExactly(n + 8);
        if (!relayAnswer.empty()) p.Send(relayAnswer);
    };
}

class TcpHttpRelayScript : public ::testing::Test {
  protected:
    void SetUp() override {
        relayAt_.iniPath = dir_.file("RXSocket.ini");
        std::ofstream(relayAt_.iniPath) << "[Server]\nIP = 127.0.0.1\nPort=4443\n";
    }
    // The frame the client sent, deciphered.
    static ls::Bytes Onward(ScriptedPeer& peer) {
        auto got = peer.received();
        if (got.size() < 3) return {};
        ls::Bytes frame = got[1];
        frame.insert(frame.end(), got[2].begin(), got[2].end());
        return Unframe(frame);
    }
    rctest::ScratchDir dir_;
    media::RelayLocation relayAt_;
};

const char kEstablished[] = "HTTP/1.1 200 Connection established\r\n\r\n";

TEST_F(TcpHttpRelayScript, ConnectSendsTheRequestAndTheOnwardMessageExactly) {
    struct Case {
        const char* host;
        uint16_t port;
        const char* message;  // the connect-onwards message, hex
    } cases[] = {
        // 1 | 1 (connect) | IPv4 127.0.0.1 | port 8080 little-endian
        {"127.0.0.1", 8080, "01 01 7f000001 901f"},
        // 1 | 1 | no address | port 5004 | name length 11 | "media.local"
        {"media.local", 5004, "01 01 00000000 8c13 0b00 6d656469612e6c6f63616c"},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer(TunnelScript(kEstablished, Frame(ls::unhex("01 01"))));
        auto t = MakeTcp(kProxyHttpRelay, "127.0.0.1", peer.port(), "user", "pass", relayAt_);
        unsigned short port = c.port;
        ASSERT_EQ(t->Connect(c.host, &port), 1) << c.host;
        EXPECT_EQ(t->EstabishConnection(), 1);
        EXPECT_EQ(Str(peer.received()[0]),
                  "CONNECT 127.0.0.1:4443 HTTP/1.1\r\n"
                  "Proxy-Authorization: Basic dXNlcjpwYXNz\r\n"
                  "Accept: */*\r\nContent-Type: text/html\r\nProxy-Connection: Keep-Alive\r\n"
                  "Content-Length: 0\r\n\r\n");
        EXPECT_EQ(ls::hex(Onward(peer)), ls::hex(ls::unhex(c.message))) << c.host;
        // From here on the stream is neither framed nor enciphered.
        ASSERT_EQ(t->Send("plain bytes", 11), 1);
        EXPECT_TRUE(rctest::waitUntil([&] { return peer.stream() == "plain bytes"; }, 10s));
    }
}

TEST_F(TcpHttpRelayScript, WithoutTheFileTheRelayIsTheConfiguredHostOn443) {
    relayAt_.iniPath = dir_.file("missing.ini");
    relayAt_.host = "relay.example";
    ScriptedPeer peer(TunnelScript(kEstablished, Frame(ls::unhex("01 01"))));
    auto t = MakeTcp(kProxyHttpRelay, "127.0.0.1", peer.port(), "", "", relayAt_);
    unsigned short port = 80;
    ASSERT_EQ(t->Connect("127.0.0.1", &port), 1);
    EXPECT_EQ(Str(peer.received()[0]).substr(0, 40).find("CONNECT relay.example:443 HTTP/1.1\r\n"),
              0u);
}

TEST_F(TcpHttpRelayScript, BadAnswersFailTheConnect) {
    struct Case {
        const char* name;
        std::string proxyAnswer;
        ls::Bytes relayAnswer;
    } cases[] = {
        {"proxy refuses", "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", {}},
        {"proxy status missing", "HTTP/1.1\r\n\r\n", {}},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", {}},
        {"proxy hangs up", "", {}},
        // More than one read of the answer: the rest is no relay frame.
        {"oversize proxy answer",
         "HTTP/1.1 200 Connection established\r\nX-Pad: " + std::string(1500, 'p') + "\r\n\r\n",
         Frame(ls::unhex("01 01"))},
        {"relay refuses", kEstablished, Frame(ls::unhex("01 00"))},
        {"answer of one byte", kEstablished, Frame(ls::unhex("01"))},
        {"trailing length differs", kEstablished, Frame(ls::unhex("01 01"), 9)},
        {"end marker missing", kEstablished,
         [] {
             ls::Bytes f = Frame(ls::unhex("01 01"));
             f[f.size() - 4] = 0;
             return f;
         }()},
        {"frame cut short", kEstablished,
         [] {
             ls::Bytes f = Frame(ls::unhex("01 01"));
             f.resize(f.size() - 3);
             return f;
         }()},
        {"garbage", kEstablished, ls::unhex("00 11 22 33 44 55 66 77 88 99 aa bb cc dd")},
        {"not enciphered", kEstablished,
         ls::unhex("010203 0800 01 0000 0101000000000000 040506 0800")},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer(TunnelScript(c.proxyAnswer, c.relayAnswer));
        auto t = MakeTcp(kProxyHttpRelay, "127.0.0.1", peer.port(), "user", "pass", relayAt_);
        unsigned short port = 80;
        // Answers that leave the client waiting end when the peer hangs up.
        auto result =
            std::async(std::launch::async, [&] { return t->Connect("127.0.0.1", &port); });
        if (c.name == std::string("frame cut short")) {
            rctest::waitUntil([&] { return peer.receivedCount() >= 3; }, 10s);
        }
        ASSERT_EQ(result.wait_for(10s), std::future_status::ready) << c.name;
        EXPECT_EQ(result.get(), 0) << c.name;
        EXPECT_EQ(t->GetError(), kSocketOk) << c.name;
        EXPECT_EQ(t->EstabishConnection(), 0) << c.name;
        EXPECT_EQ(t->Descriptor(), -1) << c.name;  // the failed connect closed it
    }
}

TEST_F(TcpHttpRelayScript, StreamBytesBehindTheAnswerAreNotLost) {
    ls::Bytes answer = Frame(ls::unhex("01 01"));
    ls::Bytes banner = Text("banner of the destination");
    answer.insert(answer.end(), banner.begin(), banner.end());
    ScriptedPeer peer(TunnelScript(kEstablished, answer));
    auto t = MakeTcp(kProxyHttpRelay, "127.0.0.1", peer.port(), "user", "pass", relayAt_);
    unsigned short port = 25;
    ASSERT_EQ(t->Connect("127.0.0.1", &port), 1);
    char buf[256];
    int n = t->Receive(buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buf, size_t(n)), "banner of the destination");
}

// A peer that accepts and then says nothing: the connect waits, and a close
// from another thread ends the wait at once.
TEST_F(TcpHttpRelayScript, CloseEndsAConnectWaitingOnASilentPeer) {
    struct Case {
        const char* name;
        unsigned short type;
        ScriptedPeer::Script script;
        size_t readsBeforeSilence;
    } cases[] = {
        {"SOCKS5 server silent after the greeting", kProxySocks5,
         [](ScriptedPeer& p) { p.ReadOnce(); }, 1},
        {"SOCKS5 server silent after the request", kProxySocks5,
         [](ScriptedPeer& p) {
             p.ReadOnce();
             p.Send(ls::unhex("05 00"));
             p.ReadOnce();
         },
         2},
        {"HTTP proxy silent", kProxyHttpRelay, [](ScriptedPeer& p) { p.ReadHeader(); }, 1},
        {"relay silent", kProxyHttpRelay,
         [](ScriptedPeer& p) {
             p.ReadHeader();
             p.Send(Text(kEstablished));
             p.ReadExactly(5);
         },
         2},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer(c.script);
        auto t = MakeTcp(c.type, "127.0.0.1", peer.port(), "user", "pass", relayAt_);
        unsigned short port = 80;
        auto result =
            std::async(std::launch::async, [&] { return t->Connect("127.0.0.1", &port); });
        ASSERT_TRUE(
            rctest::waitUntil([&] { return peer.receivedCount() >= c.readsBeforeSilence; }, 10s))
            << c.name;
        // The close comes while the connect waits; it is not yet bound.
        EXPECT_EQ(t->Close(), 0);
        // Well inside the peers' answer waits (5 s, 7 s): woken, not timed out.
        ASSERT_EQ(result.wait_for(4s), std::future_status::ready) << c.name;
        EXPECT_EQ(result.get(), 0) << c.name;
        EXPECT_EQ(t->EstabishConnection(), 0) << c.name;
    }
}

// A receive on a connected object waits at most its time-out, and a wake-up
// ends it sooner.
TEST_F(TcpHttpRelayScript, ReceiveOnASilentTunnelEndsAtWakeUp) {
    ScriptedPeer peer(TunnelScript(kEstablished, Frame(ls::unhex("01 01"))));
    auto t = MakeTcp(kProxyHttpRelay, "127.0.0.1", peer.port(), "", "", relayAt_);
    unsigned short port = 80;
    ASSERT_EQ(t->Connect("127.0.0.1", &port), 1);
    t->SetTimeout(60000);
    auto result = std::async(std::launch::async, [&] {
        char buf[16];
        return t->Receive(buf, sizeof buf);
    });
    t->WakeUp();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
}

}  // namespace
