// The SOCKS5 negotiation and the association's datagrams against a scripted
// server of the test's own: greeting and request bytes, odd replies, and
// the UDP header on relayed datagrams.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

#include "localservice/common/Bytes.h"
#include "media/engine/proxies/CSocks5.h"
#include "media/engine/sockets/SocketErrors.h"

namespace {

// Checks CSocks5 and CSocks5Udp byte by byte against a small server that runs on a thread inside
// the test. A test fills a Script with the server's answers, starts a FakeSocks with it and points
// the client at the port the kernel gave it. Serve takes one connection and alternates between
// reading a client message and sending the next scripted answer, while ReadOnce records each
// message under a mutex. The tests then compare the recorded messages, the client's error code or
// the relayed datagrams with bytes written out in hex.
struct Script {
    ls::Bytes greetingAnswer;  // sent after the greeting
    ls::Bytes authAnswer;      // sent after the authentication, when asked for
    ls::Bytes reply;           // sent after the request
};

// One connection, answered by the script; records what the client sent.
class FakeSocks {
  public:
    explicit FakeSocks(Script s) : script_(std::move(s)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // The port stays 0, so the kernel picks a free one at bind; getsockname below reads it
        // back for port().
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 2);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last: the socket already listens, so a client may connect before Serve reaches
        // accept, and the members Serve uses are all constructed by now.
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeSocks() {
        // Joins before closing, because Serve still uses both descriptors and writes conn_ without
        // a lock. The join ends even when no client comes, since each poll in the thread has a
        // timeout.
        thread_.join();
        if (conn_ >= 0) close(conn_);
        close(fd_);
    }
    uint16_t port() const { return port_; }
    // Returns a copy under the lock. Serve records a message before it answers it, so once a
    // client has the final reply, its whole exchange is in the list.
    std::vector<ls::Bytes> received() {
        std::lock_guard<std::mutex> lock(m_);
        return received_;
    }

  private:
    // Takes one recv as one message, which works because the client waits for an answer between
    // its messages. Empty means a timeout of 3 seconds, a closed connection or an error, and
    // nothing is recorded then.
    ls::Bytes ReadOnce(int fd) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 3000) <= 0) return {};
        uint8_t buf[1024];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return {};
        ls::Bytes b(buf, buf + n);
        std::lock_guard<std::mutex> lock(m_);
        received_.push_back(b);
        return b;
    }
    void Serve() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return;
        conn_ = accept(fd_, nullptr, nullptr);
        if (conn_ < 0) return;
        if (ReadOnce(conn_).empty()) return;
        // MSG_NOSIGNAL turns a send to a client that has already closed into an error; without it
        // SIGPIPE would end the test process.
        send(conn_, script_.greetingAnswer.data(), script_.greetingAnswer.size(), MSG_NOSIGNAL);
        // Method 2 is user name and password, which adds one more exchange before the request.
        // After 05 00 the next message read is already the request.
        if (script_.greetingAnswer.size() >= 2 && script_.greetingAnswer[0] == 5 &&
            script_.greetingAnswer[1] == 2) {
            if (ReadOnce(conn_).empty()) return;
            send(conn_, script_.authAnswer.data(), script_.authAnswer.size(), MSG_NOSIGNAL);
        }
        // An answer such as 04 00 ends the script here. The connection itself stays open until the
        // destructor, so the client has to give up because of the bytes, not because of a close.
        if (script_.greetingAnswer.empty() || script_.greetingAnswer[0] != 5) return;
        if (ReadOnce(conn_).empty()) return;
        send(conn_, script_.reply.data(), script_.reply.size(), MSG_NOSIGNAL);
    }
    Script script_;
    int fd_ = -1, conn_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex m_;
    std::vector<ls::Bytes> received_;
};

ls::Bytes Reply(uint8_t code, uint16_t port) {
    ls::Writer w(ls::Order::Big);
    w.u8(5).u8(code).u8(0).u8(1).u8(127).u8(0).u8(0).u8(1).u16(port);
    return w.bytes();
}

TEST(Socks5Test, NegotiationBytesWithAndWithoutAUser) {
    {
        FakeSocks server({ls::unhex("05 00"), {}, Reply(0, 0x1234)});
        CSocks5 s;
        s.SetServer(5, "127.0.0.1", server.port(), "", "");
        int fd = -1;
        ASSERT_EQ(s.Negotiate(&fd, CSocks5::kUdpAssociate, "127.0.0.1", 0x0fa0), 1);
        EXPECT_EQ(s.RelayPort(), 0x1234);
        close(fd);
        auto got = server.received();
        ASSERT_EQ(got.size(), 2u);
        // Without a user the greeting offers one method, 00, no authentication.
        EXPECT_EQ(ls::hex(got[0]), ls::hex(ls::unhex("05 01 00")));
        // Command 03 is the UDP association, and 0fa0 is the port 4000 passed to Negotiate.
        EXPECT_EQ(ls::hex(got[1]), ls::hex(ls::unhex("05 03 00 01 7f000001 0fa0")));
    }
    {
        FakeSocks server({ls::unhex("05 02"), ls::unhex("01 00"), Reply(0, 7)});
        CSocks5 s;
        s.SetServer(5, "127.0.0.1", server.port(), "ann", "pw");
        int fd = -1;
        ASSERT_EQ(s.Negotiate(&fd, CSocks5::kConnect, "media.example", 80), 1);
        close(fd);
        auto got = server.received();
        ASSERT_EQ(got.size(), 3u);
        // With a user two methods are offered, 00 and 02, and the server chooses.
        EXPECT_EQ(ls::hex(got[0]), ls::hex(ls::unhex("05 02 00 02")));
        // Each field follows its length: 03 for "ann", 02 for "pw".
        EXPECT_EQ(ls::hex(got[1]), ls::hex(ls::unhex("01 03 616e6e 02 7077")));
        // A host name goes out unresolved as address type 03 with its length in front: 0d is the
        // 13 letters of "media.example", 0050 is port 80.
        EXPECT_EQ(ls::hex(got[2]),
                  ls::hex(ls::unhex("05 01 00 03 0d 6d656469612e6578616d706c65 0050")));
    }
    {
        // A user name offered, but the server picks no authentication.
        FakeSocks server({ls::unhex("05 00"), {}, Reply(0, 9)});
        CSocks5 s;
        s.SetServer(5, "127.0.0.1", server.port(), "ann", "pw");
        int fd = -1;
        ASSERT_EQ(s.Negotiate(&fd, CSocks5::kConnect, "127.0.0.1", 80), 1);
        close(fd);
        // Greeting and request only: the password is not sent unless the server asks for it.
        EXPECT_EQ(server.received().size(), 2u);
    }
}

TEST(Socks5Test, RefusalsGiveTheirErrors) {
    struct Case {
        Script script;
        const char* user;
        unsigned char error;
    } cases[] = {
        {{ls::unhex("04 00"), {}, {}}, "", kSocks5BadVersion},
        {{ls::unhex("05 00"), {}, Reply(2, 0)}, "", kSocks5NotAllowed},
        {{ls::unhex("05 00"), {}, Reply(3, 0)}, "", kSocks5Unreachable},
        {{ls::unhex("05 00"), {}, Reply(4, 0)}, "", kSocks5Unreachable},
        {{ls::unhex("05 00"), {}, Reply(5, 0)}, "", kSocks5Unreachable},
        {{ls::unhex("05 00"), {}, Reply(7, 0)}, "", kSocketOptionFailed},
        {{ls::unhex("05 00"), {}, ls::unhex("05 00 00 04 00")}, "", kSocketOptionFailed},
        {{ls::unhex("05 00"), {}, ls::unhex("05 00")}, "", kSocketOptionFailed},  // short reply
        {{ls::unhex("05 00"), {}, ls::unhex("05 00 00 03 ff 61")}, "", kSocketOptionFailed},
        {{ls::unhex("05 02"), ls::unhex("01 01"), {}}, "u", kSocketOptionFailed},  // bad password
        {{ls::unhex("05 ff"), {}, {}}, "", kSocketOptionFailed},
    };
    for (auto& c : cases) {
        FakeSocks server(c.script);
        CSocks5 s;
        s.SetServer(5, "127.0.0.1", server.port(), c.user, "p");
        int fd = -1;
        EXPECT_EQ(s.Negotiate(&fd, CSocks5::kConnect, "127.0.0.1", 80), 0);
        EXPECT_EQ(s.Error(), c.error)
            << ls::hex(c.script.greetingAnswer) << " " << ls::hex(c.script.reply);
        if (c.error == kSocks5BadVersion) {
            EXPECT_EQ(fd, -1);
        }
        // Negotiate may fail and still leave an open descriptor to the caller. Closing it here
        // also wakes a server thread that waits for a request, which otherwise holds up the join
        // until its poll times out.
        if (fd >= 0) close(fd);
    }
    CSocks5 named;
    named.SetServer(5, "localhost", 1080, "", "");
    int fd = -1;
    EXPECT_EQ(named.Negotiate(&fd, CSocks5::kConnect, "127.0.0.1", 80), 0);
    // The proxy itself must be given as a numeric address; a name is refused with an error of its
    // own, with no server running here.
    EXPECT_EQ(named.Error(), kSocks5BadServer);
    // The length of a name is a single byte, so 255 is the longest that fits and 256 yields an
    // empty result.
    EXPECT_TRUE(CSocks5::Address(std::string(256, 'h'), 1).empty());
}

TEST(Socks5Test, RelayedDatagramsLoseTheirHeaderAndDirectOnesPassThrough) {
    // The "relay" is a UDP socket of the test; the reply names its port.
    int relay = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in ra{};
    ra.sin_family = AF_INET;
    ra.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(relay, reinterpret_cast<sockaddr*>(&ra), sizeof ra);
    socklen_t len = sizeof ra;
    getsockname(relay, reinterpret_cast<sockaddr*>(&ra), &len);
    FakeSocks server({ls::unhex("05 00"), {}, Reply(0, ntohs(ra.sin_port))});

    CSocks5Udp u;
    ASSERT_EQ(u.Create(), 1);
    u.SetProxyInfo("127.0.0.1", server.port(), "", "");
    uint16_t port = 0;
    ASSERT_EQ(u.Bind("127.0.0.1", &port), 1);
    // Bind reports the relay's port from the server's reply, not the port of the client's own
    // socket.
    EXPECT_EQ(port, ntohs(ra.sin_port));

    ASSERT_GT(u.SendTo("10.0.0.9", 5004, "hi", 2), 0);
    uint8_t buf[256];
    sockaddr_in client{};
    socklen_t cl = sizeof client;
    // This recvfrom has no timeout, so the assertion on SendTo above must stop the test when
    // nothing was sent. The sender's address is kept to answer the client from here on.
    ssize_t n = recvfrom(relay, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&client), &cl);
    // Ten header bytes (two reserved, fragment, type, four of address, two of port) and the two of
    // "hi"; 138c is 5004.
    ASSERT_EQ(n, 12);
    EXPECT_EQ(ls::hex(ls::Bytes(buf, buf + n)),
              ls::hex(ls::unhex("0000 00 01 0a000009 138c 6869")));

    ls::Bytes relayed = ls::unhex("0000 00 01 0a000009 138c 646174");
    sendto(relay, relayed.data(), relayed.size(), 0, reinterpret_cast<sockaddr*>(&client), cl);
    char from[16] = {};
    // direct starts at 9, a value Receive is not expected to give, so the 0 checked below must
    // have been written by the call.
    uint16_t fromPort = 0, direct = 9;
    char data[256];
    ASSERT_EQ(u.Receive(from, &fromPort, data, sizeof data, &direct), 3);
    EXPECT_EQ(std::string(data, 3), "dat");
    EXPECT_STREQ(from, "10.0.0.9");
    EXPECT_EQ(fromPort, 5004);
    EXPECT_EQ(direct, 0);

    // A source given by name: length 04, "host", port 0050 and one byte of data, so Receive
    // returns 1.
    ls::Bytes named = ls::unhex("0000 00 03 04 686f7374 0050 7a");
    sendto(relay, named.data(), named.size(), 0, reinterpret_cast<sockaddr*>(&client), cl);
    ASSERT_EQ(u.Receive(from, &fromPort, data, sizeof data, &direct), 1);
    EXPECT_STREQ(from, "host");
    EXPECT_EQ(fromPort, 80);
    ls::Bytes cut = ls::unhex("0000 00 03 ff 6868");  // a name past the datagram
    sendto(relay, cut.data(), cut.size(), 0, reinterpret_cast<sockaddr*>(&client), cl);
    EXPECT_EQ(u.Receive(from, &fromPort, data, sizeof data, &direct), 0);

    // A second socket has another source port than the relay, so its datagram counts as direct:
    // the data comes through unchanged and from is the real sender.
    int other = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sendto(other, "raw", 3, 0, reinterpret_cast<sockaddr*>(&client), cl);
    ASSERT_EQ(u.Receive(from, &fromPort, data, sizeof data, &direct), 3);
    EXPECT_EQ(direct, 1);
    EXPECT_STREQ(from, "127.0.0.1");
    EXPECT_TRUE(u.IsAlive());
    u.CloseAll();
    EXPECT_EQ(u.SendTo("10.0.0.9", 5004, "hi", 2), -1);
    close(other);
    close(relay);
}

}  // namespace
