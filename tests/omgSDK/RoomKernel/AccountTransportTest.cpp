// The account datagrams on the wire, the reply tracking, the duplicate filter,
// the failover over three hosts, the redirect and bad input, end to end
// against stand-in servers on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "localservice/common/ReferenceBlowfish.h"
#include "tests/omgSDK/RoomKernel/AccountFixture.h"

namespace omgtest {
namespace {

// The plain packet inside a captured datagram, checked against its envelope:
// u16 N | enciphered (u16 plain length, plain packet, zeros to 8) | 92 8a 01 00.
std::string PlainOf(const ls::Bytes& datagram, size_t expectedSize) {
    EXPECT_EQ(datagram.size(), expectedSize);
    ls::Reader r(datagram);
    EXPECT_EQ(r.u16(), datagram.size() - 2);
    ls::Bytes sealed = r.raw(datagram.size() - 6);
    EXPECT_EQ(ls::hex(r.raw(4)), "92 8a 01 00");
    auto plain = ls::ReferenceBlowfish(kKey).decrypt(sealed);
    return plain ? ls::hex(*plain) : "undecipherable";
}

std::string H(const std::string& text) {
    return ls::hex(ls::unhex(text));
}
std::string A(const std::string& ascii) {
    return ls::hex(reinterpret_cast<const uint8_t*>(ascii.data()), ascii.size());
}

TEST_F(AccountTest, LoginDatagramBytes) {
    StartOne();
    server->setReply(ls::AccountServer::Reply::Silent);
    kernel->SetSequenceForTest(0x1232);
    Login();
    ASSERT_TRUE(server->waitFor(102, 1));
    const std::string dev = "05 00 " + A("dev-1");
    // 0 | L = 101 | payload | sequence 0x1233 | type 0 | need-reply 1 | user id 0.
    // 116 plain bytes -> 120 enciphered -> 2 + 120 + 4 = 126 bytes.
    EXPECT_EQ(PlainOf(server->last(102)->datagram, 126),
              H("00 | 65 00 | 66 00 | 05 00 " + A("alice") + " | 18 | 18 00 " +
                A("5ebe2294ecd0e0f08eab7690") + " | " + dev + " | 09 00 " + A("3.0.911.0") +
                " | 00 00 | 03 00 " + A("7,8") + " | 00 | 13 00 00 00 | " + dev + dev + dev + dev +
                dev + " | 33 12 | 00 | 01 | 00 00 00 00 00 00 00 00"));
}

TEST_F(AccountTest, HeartbeatDatagramBytes) {
    StartOne();
    ASSERT_TRUE(LoggedIn());
    kernel->SetSequenceForTest(0x2000);
    clock.advance(30001);
    ASSERT_TRUE(server->waitFor(500, 1));
    // 0 | L = 14 | 500 | user id | token | sequence 0x2001 | 0 | 1 | user id.
    // 29 plain bytes -> 32 enciphered -> 38 bytes, N = 36.
    EXPECT_EQ(PlainOf(server->last(500)->datagram, 38),
              H("00 | 0e 00 | f4 01 | 11 27 00 00 00 00 00 00 | 34 12 5a 5a | 01 20 | 00 | 01 |"
                " 11 27 00 00 00 00 00 00"));
    EXPECT_EQ(ls::hex(server->last(500)->datagram).substr(0, 5), "24 00");
}

TEST_F(AccountTest, DatagramSizeFollowsThePayload) {
    StartOne();
    server->setReply(ls::AccountServer::Reply::Silent);
    ASSERT_TRUE(kernel->Start());
    struct Case {
        size_t payload;
        size_t datagram;  // 2 + 8 * ceil((L + 17) / 8) + 4; 0: not sent
    } cases[] = {{0, 30}, {2, 30}, {7, 30}, {8, 38}, {999, 1022}, {1000, 0}, {1500, 0}};
    for (const Case& c : cases) {
        std::vector<char> payload(c.payload + 1, 0);  // never empty, so data() is a pointer
        payload.pop_back();
        if (c.payload >= 2) payload[0] = 0x77;  // message 0x0077, unknown to the server
        kernel->SendData(2, payload.data(), static_cast<int>(payload.size()), 0, 0, 5, 0);
        const char marker[2] = {0x78, 0x00};  // queued behind it, in order
        kernel->SendData(2, marker, 2, 0, 0, 5, 0);
        ASSERT_TRUE(server->waitFor(0x78, 1));
        auto packets = server->packets();
        ASSERT_EQ(packets.size(), c.datagram ? 2u : 1u) << c.payload;
        if (c.datagram) {
            EXPECT_EQ(packets[0].datagram.size(), c.datagram) << c.payload;
            EXPECT_EQ(packets[0].payload.size(), c.payload);
        }
        server->clear();
    }
}

TEST_F(AccountTest, SequenceAfter65535IsOne) {
    StartOne();
    kernel->SetSequenceForTest(65534);
    ASSERT_TRUE(LoggedIn());
    base->GetUserInfo(1);
    ASSERT_TRUE(UntilEvent("OnUserInfo"));
    EXPECT_EQ(server->last(102)->sequence, 65535);
    EXPECT_EQ(server->last(605)->sequence, 1);
}

TEST_F(AccountTest, SilentServerGetsTheLoginThreeTimesThenNothing) {
    StartOne();
    server->setReply(ls::AccountServer::Reply::Silent);
    Login();
    ASSERT_TRUE(server->waitFor(102, 1));
    clock.advance(5000);  // not more than 5 whole seconds yet
    clock.advance(1000);
    ASSERT_TRUE(server->waitFor(102, 2));
    clock.advance(6000);
    ASSERT_TRUE(server->waitFor(102, 3));
    clock.advance(6000);  // the third sending went unanswered too: given up
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->ReplyTracker().TrackedCount() == 0; }));
    EXPECT_EQ(kernel->ReplyTracker().ResendQueueLength(), 0u);
    clock.advance(6000);
    auto packets = server->packets();
    ASSERT_EQ(packets.size(), 3u);
    for (auto& p : packets) {
        EXPECT_EQ(p.sequence, packets[0].sequence);
        EXPECT_EQ(p.payload, packets[0].payload);
    }
    EXPECT_EQ(log.count("OnLoginRet"), 0u);  // the application's own timer reports it
}

TEST_F(AccountTest, AcknowledgementStopsTheResend) {
    StartOne();
    server->setReplyFor(102, ls::AccountServer::Reply::AckOnly);
    Login();
    ASSERT_TRUE(server->waitFor(102, 1));
    ASSERT_TRUE(Until([&] { return kernel->ReplyTracker().TrackedCount() == 0; }));
    clock.advance(6000);
    clock.advance(6000);
    EXPECT_EQ(server->count(102), 1u);
    EXPECT_EQ(log.count("OnLoginRet"), 0u);  // an acknowledgement is never dispatched
    EXPECT_TRUE(kernel->IsAwaitingAnswer());
}

TEST_F(AccountTest, ReplyStopsTheResend) {
    StartOne();
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(kernel->ReplyTracker().TrackedCount(), 0u);
    clock.advance(6000);
    clock.advance(6000);
    EXPECT_EQ(server->count(102), 1u);
}

TEST_F(AccountTest, RepeatedReplyIsDeliveredOnce) {
    StartOne();
    server->setReplyFor(605, ls::AccountServer::Reply::Repeat);
    ASSERT_TRUE(LoggedIn());
    base->GetUserInfo(10001);
    ASSERT_TRUE(UntilEvent("OnUserInfo"));
    ASSERT_TRUE(Until([&] { return logs.contains("drops a repeated datagram"); }));
    loop.runUntilIdle();
    EXPECT_EQ(log.count("OnUserInfo"), 1u);
}

TEST_F(AccountTest, DuplicateFilterKeysOnSequenceAndPayloadLength) {
    StartOne();
    ASSERT_TRUE(LoggedIn());
    auto push = [&](const std::string& name) {
        ls::Writer w;  // 901: token | user id | operation | room id | name
        w.u16(901).u32(0x5A5A1234).i64(10001).u8(11).u32(1001).text16(name);
        ASSERT_TRUE(server->sendRaw(server->datagram(w.bytes(), 900, 0, 0, 10001)));
    };
    push("a");
    ASSERT_TRUE(UntilEvent("OnStoreRoom ", 1));
    push("ab");  // same sequence, another length: a new message
    ASSERT_TRUE(UntilEvent("OnStoreRoom ", 2));
    push("ab");  // the same again: a repeat
    ASSERT_TRUE(Until([&] { return logs.contains("drops a repeated datagram 900"); }));
    clock.advance(49000);  // older than 48 s: new again
    push("ab");
    ASSERT_TRUE(UntilEvent("OnStoreRoom ", 3));
    EXPECT_EQ(log.count("OnStoreRoom "), 3u);
}

TEST(AccountFailover, NextHostTable) {
    const int D = COMGKernel::kDefaultHost, F = COMGKernel::kFirstAlternate,
              S = COMGKernel::kSecondAlternate, N = COMGKernel::kNoHost;
    struct Case {
        int current;
        bool tried[3];  // default, first, second (after the current one's flag was set)
        int bit;
        int next;
    } cases[] = {
        {F, {false, true, false}, 1, S}, {F, {false, true, false}, 0, D},
        {F, {true, true, false}, 1, S},  {F, {false, true, true}, 0, D},
        {F, {true, true, true}, 0, D},   {S, {false, false, true}, 1, F},
        {S, {false, false, true}, 0, D}, {S, {true, false, true}, 0, F},
        {S, {false, true, true}, 1, D},  {D, {true, false, false}, 1, F},
        {D, {true, false, false}, 0, S}, {D, {true, true, false}, 1, S},
        {D, {true, false, true}, 0, F},  {N, {false, false, false}, 1, D},
        {N, {true, true, false}, 0, D},
    };
    for (const Case& c : cases)
        EXPECT_EQ(COMGKernel::ChooseNextHost(c.current, c.tried, c.bit), c.next)
            << "current " << c.current << " bit " << c.bit;
}

struct Walk {
    int bit;
    std::vector<int> hosts;  // index of the trio (0 = .1 default, 1 = .2, 2 = .3)
};

class FailoverTest : public AccountTest, public testing::WithParamInterface<Walk> {};

TEST_P(FailoverTest, WalksTheHostsAndLogsInOnTheOneThatAnswers) {
    std::array<std::unique_ptr<ls::AccountServer>, 3> trio;
    ASSERT_TRUE(ls::AccountServer::startTrio(trio, kKey));
    const Walk walk = GetParam();
    const int answering = walk.hosts.back();
    for (int i = 0; i < 3; ++i)
        if (i != answering) trio[i]->setReply(ls::AccountServer::Reply::Silent);
    MakeKernel("127.0.0.1", "127.0.0.2", "127.0.0.3", trio[0]->port());
    kernel->SetRandomBitForTest([bit = walk.bit] { return bit; });
    Login();
    for (size_t step = 0; step < walk.hosts.size(); ++step) {
        if (step > 0) clock.advance(6000);
        ASSERT_TRUE(trio[walk.hosts[step]]->waitFor(102, 1)) << "step " << step;
    }
    ASSERT_TRUE(UntilEvent("OnLoginRet result=1"));
    size_t total = 0;
    for (auto& s : trio) total += s->count(102);
    EXPECT_EQ(total, walk.hosts.size());
    EXPECT_EQ(kernel->GetLastChosenHost(), walk.hosts.size() > 1 ? trio[answering]->address() : "");
    // The next requests go where the login succeeded.
    base->GetUserInfo(10001);
    ASSERT_TRUE(UntilEvent("OnUserInfo"));
    EXPECT_EQ(trio[answering]->count(605), 1u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, FailoverTest,
                         testing::Values(Walk{1, {0, 1, 2}},  // default, first alternate, second
                                         Walk{0, {0, 2}},     // default, then second alternate
                                         Walk{0, {0}}));

TEST_F(AccountTest, FailoverFromAResolvedNameGoesToTheDefaultHostByName) {
    std::array<std::unique_ptr<ls::AccountServer>, 3> trio;
    ASSERT_TRUE(ls::AccountServer::startTrio(trio, kKey));
    for (auto& s : trio) s->setReply(ls::AccountServer::Reply::Silent);
    MakeKernel("localhost", "127.0.0.2", "127.0.0.3", trio[0]->port());
    kernel->SetResolverForTest([](const std::string& name) -> uint32_t {
        return name == "localhost" ? htonl(0x7f000001) : 0;
    });
    kernel->SetRandomBitForTest([] { return 1; });
    Login();
    ASSERT_TRUE(trio[0]->waitFor(102, 1));
    ASSERT_TRUE(rctest::waitUntil([&] { return kernel->GetResolvedAddress() == "127.0.0.1"; }));
    // The next login goes to the resolved dotted address, which is none of
    // the three hosts: its switch picks the default host by name and sets no
    // tried flag, so the switch after it starts from the default host.
    Login();
    ASSERT_TRUE(trio[0]->waitFor(102, 2));
    clock.advance(6000);
    ASSERT_TRUE(trio[0]->waitFor(102, 3));
    EXPECT_EQ(kernel->GetLastChosenHost(), "localhost");
    clock.advance(6000);
    ASSERT_TRUE(trio[1]->waitFor(102, 1));
    EXPECT_EQ(trio[2]->count(102), 0u);
    EXPECT_EQ(trio[0]->count(102), 3u);
}

TEST_F(AccountTest, RedirectMovesTheLoginToTheSecondInstance) {
    server = std::make_unique<ls::AccountServer>(kKey, "127.0.0.1");
    ASSERT_TRUE(server->start(0));
    ls::AccountServer second(kKey, "127.0.0.2");
    ASSERT_TRUE(second.start(0));
    server->redirectLoginsTo("127.0.0.2", second.port());
    MakeKernel("127.0.0.1", "127.0.0.1", "127.0.0.1", server->port());
    Login();
    ASSERT_TRUE(UntilEvent("OnLoginRet result=1"));
    EXPECT_EQ(server->count(102), 1u);
    EXPECT_EQ(second.count(102), 1u);
    EXPECT_EQ(second.lastLogin()->digest, "5ebe2294ecd0e0f08eab7690");
    EXPECT_EQ(kernel->GetResolvedAddress(), "127.0.0.2");
    EXPECT_EQ(kernel->GetServerAddress().musPort, second.port());
    EXPECT_EQ(kernel->GetServerAddress().mstrHost, "");
    clock.advance(30001);
    ASSERT_TRUE(second.waitFor(500, 1));
    EXPECT_EQ(server->count(500), 0u);
}

// Hostile peer: a server that redirects every login to itself. The kernel
// follows a few hops, then lets the login run into its time-out.
TEST_F(AccountTest, HostilePeerRedirectToItselfHasAHopLimit) {
    server = std::make_unique<ls::AccountServer>(kKey, "127.0.0.1");
    ASSERT_TRUE(server->start(0));
    server->redirectLoginsTo("127.0.0.1", server->port());
    MakeKernel("127.0.0.1", "127.0.0.1", "127.0.0.1", server->port());
    const size_t limit = 1 + COMGKernel::MaxRedirectHops();
    auto logins = [&] { return server->count(102); };
    Login();
    ASSERT_TRUE(Until([&] { return logins() >= limit; }));
    // No further login arrives however long the loop runs; a new login of the
    // application gets its own hops.
    EXPECT_FALSE(loop.runUntil([&] { return logins() > limit; }, 300));
    EXPECT_EQ(logins(), limit);
    Login();
    ASSERT_TRUE(Until([&] { return logins() >= 2 * limit; }));
    EXPECT_FALSE(loop.runUntil([&] { return logins() > 2 * limit; }, 300));
}

TEST_F(AccountTest, RedirectOutsideALoginIsIgnored) {
    StartOne();
    ASSERT_TRUE(LoggedIn());
    ls::Writer w;
    w.u16(1).i64(10001).u8(2).u8(127).u8(0).u8(0).u8(9).u16(4999);
    ASSERT_TRUE(server->sendRaw(server->datagram(w.bytes(), 555, 0, 0, 10001)));
    base->GetUserInfo(10001);  // marker
    ASSERT_TRUE(UntilEvent("OnUserInfo"));
    EXPECT_EQ(kernel->GetResolvedAddress(), "");
    EXPECT_EQ(server->count(102), 1u);
}

// ---- Bad input --------------------------------------------------------------

// Sends from another socket (another address or port) to the client.
bool SendFrom(const std::string& ip, const ls::Bytes& bytes, const sockaddr_in& to) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return ok;
}

TEST_F(AccountTest, DatagramsFromElsewhereAreDropped) {
    StartOne();
    server->setReply(ls::AccountServer::Reply::Silent);
    Login();
    ASSERT_TRUE(server->waitFor(102, 1));
    ls::Writer w;  // a well-formed login answer
    w.u16(103).u8(1).i64(66).u32(1).text16("").u8(0);
    const ls::Bytes answer = server->datagram(w.bytes(), server->last(102)->sequence, 1, 0, 66);
    const sockaddr_in client = *server->lastClient();
    for (const char* ip : {"127.0.0.5", "127.0.0.1"}) {  // another address; another port
        logs.clear();
        ASSERT_TRUE(SendFrom(ip, answer, client));
        ASSERT_TRUE(Until([&] { return logs.contains("not a server this login talks to"); })) << ip;
    }
    loop.runUntilIdle();
    EXPECT_EQ(log.count("OnLoginRet"), 0u);
    EXPECT_EQ(kernel->ReplyTracker().TrackedCount(), 1u);
    // The server itself is heard.
    ASSERT_TRUE(server->sendRaw(answer));
    ASSERT_TRUE(UntilEvent("OnLoginRet result=1 user=66"));
}

TEST_F(AccountTest, OversizedDatagramsAreDropped) {
    StartOne();
    server->setReply(ls::AccountServer::Reply::Silent);
    Login();
    ASSERT_TRUE(server->waitFor(102, 1));
    struct Case {
        size_t size;
        const char* line;
    } cases[] = {{3001, "longer than the receive buffer"},
                 {10240, "longer than the receive buffer"},
                 {20000, "longer than the socket buffer"}};
    for (const Case& c : cases) {
        logs.clear();
        ASSERT_TRUE(server->sendRaw(ls::Bytes(c.size, 0x41)));
        ASSERT_TRUE(Until([&] { return logs.contains(c.line); })) << c.size;
    }
    loop.runUntilIdle();
    EXPECT_TRUE(log.events().empty());
    EXPECT_EQ(kernel->ReplyTracker().TrackedCount(), 1u);
    EXPECT_EQ(kernel->GetLoginState(), COMGKernel::kLoggingIn);
}

TEST_F(AccountTest, MalformedDatagramsAndRecordsAreDropped) {
    StartOne();
    ASSERT_TRUE(LoggedIn());
    const ls::ReferenceBlowfish cipher(kKey);
    auto envelope = [&](const ls::Bytes& plain) {
        ls::Bytes sealed = cipher.encrypt(plain);
        ls::Writer out;
        out.u16(sealed.size() + 4).raw(sealed).u32(101010);
        return out.take();
    };
    ls::Writer rooms;  // 802 saying 5 rooms, holding one
    rooms.u16(802).u8(1).u8(5).text16("a").u32(1001);
    ls::Bytes good = server->datagram(rooms.bytes(), 300, 1, 0, 10001);
    ls::Bytes cut = good;
    cut.resize(cut.size() - 8);  // N announces more than follows
    ls::Bytes odd = good;
    odd.erase(odd.begin() + 2);  // enciphered part no longer a multiple of 8
    odd[0] = static_cast<uint8_t>(odd.size() - 2);
    ls::Writer overCap;  // 802 with one room whose name fills its 41-byte field
    overCap.u16(802).u8(1).u8(1).text16(std::string(41, 'n')).u32(1001);
    ls::Writer longPayload;  // L = 200 in a 20-byte plain packet
    longPayload.u8(0).u16(200).u16(606).zeros(15);
    struct Case {
        const char* name;
        ls::Bytes datagram;
        const char* line;
    } cases[] = {
        {"record", good, "its list runs past the end"},
        {"text over its cap", server->datagram(overCap.bytes(), 301, 1, 0, 10001),
         "a text passes its field"},
        {"short datagram", cut, "announces"},
        {"odd envelope", odd, "enciphered part"},
        {"payload length", envelope(longPayload.bytes()), "payload of 200 bytes"},
        {"two bytes", ls::unhex("05 00"), "announces"},
    };
    for (const Case& c : cases) {
        logs.clear();
        ASSERT_TRUE(server->sendRaw(c.datagram));
        ASSERT_TRUE(Until([&] { return logs.contains(c.line); })) << c.name;
    }
    base->GetUserInfo(10001);  // still working
    ASSERT_TRUE(UntilEvent("OnUserInfo"));
    EXPECT_EQ(log.events().size(), 2u);  // the login and the marker: nothing else
}

// ---- Start and stop ---------------------------------------------------------

TEST_F(AccountTest, LoginStopCyclesNeverHang) {
    StartOne();
    for (int i = 0; i < 200; ++i) {
        Login();
        if (i % 2 == 0) {
            ASSERT_TRUE(server->waitFor(102, static_cast<size_t>(i / 2 + 1)));
        }
        if (i % 3 == 0)
            base->Logout();
        else
            kernel->Stop();
        EXPECT_FALSE(kernel->IsStarted());
    }
    server->setLoginAnswer(1, 10001, 7);
    log.clear();
    ASSERT_TRUE(LoggedIn());
}

TEST_F(AccountTest, StopWhileTheReloginRuns) {
    StartOne();
    server->setReplyFor(500, ls::AccountServer::Reply::Silent);
    ASSERT_TRUE(LoggedIn());
    for (int i = 0; i < 20; ++i) {
        const size_t before = server->count(102);
        clock.advance(300001);  // the network thread logs in again...
        base->Logout();         // ...while the main thread stops
        Login();
        // A stop discards what was still queued, but a login always goes out.
        ASSERT_TRUE(server->waitFor(102, before + 1));
    }
    // A relogin the network thread began last may still be between its stop
    // and its start: the kernel ends started.
    EXPECT_TRUE(rctest::waitUntil([&] { return kernel->IsStarted(); }));
    ASSERT_TRUE(UntilEvent("OnLoginRet result=1", 2));
}

}  // namespace
}  // namespace omgtest
