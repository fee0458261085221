/*
 * Exercises the UDP and TCP sockets against the system's own, on loopback. Some tests go through
 * the IUDP and ITCP interfaces that CreateSocketByName hands out, where a refused call leaves a
 * code for GetError and the object ends with its last Release. Others use CUDPSocket and
 * CTCPSocket directly, as automatic objects. Either way a socket is created first, then bound or
 * connected, and only then carries data. Ports are chosen by the system and read back, so tests do
 * not collide over fixed numbers.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "media/engine/proxies/CTCP.h"
#include "media/engine/proxies/CUDP.h"
#include "media/engine/proxies/CreateSocketByName.h"
#include "tests/support/HostAddress.h"

namespace {

// The caller owns the one reference and has to Release it. EXPECT is used because ASSERT returns
// without a value and cannot stand in a function that returns a pointer; a failed creation gives
// null.
IUDP* MakeUdp() {
    void* out = nullptr;
    EXPECT_EQ(1, CreateSocketByName("UDP", &out));
    return static_cast<IUDP*>(out);
}

// An unknown name still returns 1, with a null pointer, so callers have to look at the pointer and
// not just the result. Names are case-sensitive, and a null name returns 0.
TEST(SocketFactory, NamesAreExact) {
    void* out = nullptr;
    EXPECT_EQ(0, CreateSocketByName(nullptr, &out));
    EXPECT_EQ(1, CreateSocketByName("tcp", &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(1, CreateSocketByName("udp", &out));
    EXPECT_EQ(nullptr, out);
    ASSERT_EQ(1, CreateSocketByName("TCP", &out));
    ASSERT_NE(nullptr, out);
    static_cast<ITCP*>(out)->Release();
}

// Walks one object through its states, not created, created, bound, and makes the calls each state
// refuses. The order matters, since each code depends on the state the lines before have left.
TEST(SocketUdp, RefusalsRecordTheirCodes) {
    IUDP* u = MakeUdp();
    EXPECT_EQ(1, u->Destroy());  // not created
    EXPECT_EQ(kSocketNotCreated, u->GetError());
    EXPECT_EQ(1, u->Create());
    EXPECT_EQ(0, u->Create());
    EXPECT_EQ(kSocketAlreadyCreated, u->GetError());
    // The proxy type has to be chosen before Create; afterwards it is refused.
    EXPECT_EQ(0, u->SetProxyType(kProxySocks5));
    EXPECT_EQ(kSocketAlreadyCreated, u->GetError());
    const char data[] = "x";
    EXPECT_EQ(0, u->SendTo(data, 1, "127.0.0.1", 9));
    EXPECT_EQ(kSocketNotBound, u->GetError());
    int size = 4;
    char buf[4];
    // The cast picks the text form of RecvFrom, as a bare nullptr would fit the numeric form too.
    // A refused receive sets the size to 0.
    EXPECT_EQ(0, u->RecvFrom(buf, &size, static_cast<char*>(nullptr), nullptr, nullptr));
    EXPECT_EQ(0, size);
    EXPECT_EQ(1, u->Close());  // close of an unbound object: 8 and still 1
    EXPECT_EQ(kSocketNotBound, u->GetError());
    // Binding still works here, so the refused Close has left the created socket alone.
    EXPECT_EQ(1, u->Bind("127.0.0.1", 0));
    EXPECT_EQ(0, u->Bind("127.0.0.1", 0));
    EXPECT_EQ(kSocketAlreadyBound, u->GetError());
    // Both calls return the new count. The Release that returns 0 is the last, and u must not be
    // used after it.
    EXPECT_EQ(2, u->AddRef());
    EXPECT_EQ(1, u->Release());
    EXPECT_EQ(0, u->Release());
}

TEST(SocketUdp, BindWithPortZeroReportsTheSystemPort) {
    IUDP* u = MakeUdp();
    ASSERT_EQ(1, u->Create());
    ASSERT_EQ(1, u->Bind("127.0.0.1", 0));
    EXPECT_NE(0, u->GetBindPort());
    EXPECT_EQ(u->GetBindPort(), u->GetPort());
    EXPECT_EQ(1, u->IsBound());
    EXPECT_GT(u->GetLocalAddressCount(), 0);
    // Valid indexes end at the count less one; the count itself gives null, not a read past the
    // list.
    EXPECT_EQ(nullptr, u->GetLocalAddress(u->GetLocalAddressCount()));
    u->Release();
}

// The local address text (the address part of the reports' CNAME) comes
// from the resolver's answer for the host name, not from the interfaces.
TEST(SocketUdp, LocalAddressIsFromTheResolverForTheHostName) {
    // The zeroed array and the length one short of it keep the name terminated even if it fills
    // the buffer.
    char name[256] = {};
    ASSERT_EQ(0, gethostname(name, sizeof name - 1));
    const auto addresses = rctest::hostNameAddresses();
    ASSERT_FALSE(addresses.empty()) << name;
    // The set folds addresses the resolver gives more than once, so the socket's count has to be
    // that of the distinct ones.
    const std::set<std::string> resolved(addresses.begin(), addresses.end());
    IUDP* u = MakeUdp();
    ASSERT_EQ(1, u->Create());
    ASSERT_EQ(size_t(u->GetLocalAddressCount()), resolved.size());
    // The last address in the list is the one used as the local text. The resolver's list was
    // checked not to be empty, so the index cannot go below zero.
    const std::string last = u->GetLocalAddress(u->GetLocalAddressCount() - 1);
    EXPECT_EQ(last, u->GetLocalAddressText());
    EXPECT_EQ(1u, resolved.count(last)) << last;
    EXPECT_EQ(name, std::string(u->GetHostName()));
    u->Release();
}

TEST(SocketUdp, SendsAndReceivesWithThePeerRemembered) {
    IUDP* a = MakeUdp();
    IUDP* b = MakeUdp();
    ASSERT_EQ(1, a->Create());
    ASSERT_EQ(1, b->Create());
    ASSERT_EQ(1, a->Bind("127.0.0.1", 0));
    ASSERT_EQ(1, b->Bind("127.0.0.1", 0));
    EXPECT_EQ(1, a->SendTo("hello", 5, "127.0.0.1", b->GetBindPort()));
    char buf[64];
    // The size goes in as the buffer's capacity and comes back as the datagram's length, so it has
    // to be set again before another receive.
    int size = sizeof buf;
    char from[16] = {};
    // direct starts at 9 so that the 0 checked below must have been written by the receive.
    unsigned short port = 0, direct = 9;
    ASSERT_EQ(1, b->RecvFrom(buf, &size, from, &port, &direct));
    EXPECT_EQ(5, size);
    EXPECT_EQ(0, memcmp(buf, "hello", 5));
    EXPECT_STREQ("127.0.0.1", from);
    EXPECT_EQ(a->GetBindPort(), port);
    EXPECT_EQ(0, direct);
    EXPECT_STREQ("127.0.0.1", b->GetPeerAddress());
    EXPECT_EQ(a->GetBindPort(), b->GetPeerPort());
    // A batch from another address: the peer is its last sender.
    IUDP* c = MakeUdp();
    ASSERT_EQ(1, c->Create());
    // Another loopback address, so that the change of peer shows in the address and not just in
    // the port.
    ASSERT_EQ(1, c->Bind("127.0.0.2", 0));
    EXPECT_EQ(1, c->SendTo("again", 5, "127.0.0.1", b->GetBindPort()));
    // Either way of reading must update the remembered peer, so the test takes whichever one the
    // socket supports.
    if (b->ReadsInBatches()) {
        std::vector<uint8_t> data(64);
        UdpDatagram batch[1];
        batch[0].data = data.data();
        batch[0].capacity = int(data.size());
        ASSERT_EQ(1, b->RecvBatch(batch, 1, &direct));
    } else {
        // The earlier receive left 5 here; the full capacity is put back.
        size = sizeof buf;
        ASSERT_EQ(1, b->RecvFrom(buf, &size, from, &port, &direct));
    }
    EXPECT_STREQ("127.0.0.2", b->GetPeerAddress());
    EXPECT_EQ(c->GetBindPort(), b->GetPeerPort());
    // A malformed dotted address: refused without any name lookup, nothing sent.
    EXPECT_EQ(0, a->SendTo("x", 1, "300.1.2.3", 9));
    a->Release();
    b->Release();
    c->Release();
}

// A socket on every interface moves to one address behind the same
// descriptor number, onto a port above its own, and receives there.
TEST(SocketUdp, RebindMovesTheSocketToOneAddress) {
    IUDP* a = MakeUdp();
    IUDP* b = MakeUdp();
    ASSERT_EQ(1, a->Create());
    ASSERT_EQ(1, b->Create());
    // A null address binds every interface, the state from which Rebind moves.
    ASSERT_EQ(1, a->Bind(nullptr, 0));
    ASSERT_EQ(1, b->Bind("127.0.0.1", 0));
    const unsigned short before = a->GetBindPort();
    // A refused address must leave the socket on its old port and still usable for the next
    // attempt.
    EXPECT_EQ(0, a->Rebind("300.1.2.3"));
    EXPECT_EQ(before, a->GetBindPort());
    ASSERT_EQ(1, a->Rebind("127.0.0.1"));
    EXPECT_STREQ("127.0.0.1", a->GetBindAddress());
    // The new port is searched for upward from the old one, within 50: from 40000 it may be 40001
    // to 40050.
    EXPECT_GT(a->GetBindPort(), before);
    EXPECT_LE(a->GetBindPort(), before + 50);
    EXPECT_EQ(1, b->SendTo("moved", 5, "127.0.0.1", a->GetBindPort()));
    char buf[16];
    int size = sizeof buf;
    ASSERT_EQ(1, a->RecvFrom(buf, &size, static_cast<char*>(nullptr), nullptr, nullptr));
    EXPECT_EQ(5, size);
    // Sending back shows the moved socket as the source too: the peer has to see the new address
    // and port.
    EXPECT_EQ(1, a->SendTo("back", 4, "127.0.0.1", b->GetBindPort()));
    char from[16] = {};
    unsigned short port = 0;
    size = sizeof buf;
    ASSERT_EQ(1, b->RecvFrom(buf, &size, from, &port, nullptr));
    EXPECT_STREQ("127.0.0.1", from);
    EXPECT_EQ(a->GetBindPort(), port);
    a->Release();
    b->Release();
}

// Gives the local address the system would use to reach a server. A malformed address and port 0
// are both refused.
TEST(SocketUdp, LocalAddressTowardAServer) {
    std::string local;
    EXPECT_TRUE(LocalAddressToward("127.0.0.1", 9, &local));
    EXPECT_EQ("127.0.0.1", local);
    EXPECT_FALSE(LocalAddressToward("300.1.2.3", 9, &local));
    EXPECT_FALSE(LocalAddressToward("127.0.0.1", 0, &local));
}

TEST(SocketUdp, AnOversizedDatagramIsDroppedNotCut) {
    IUDP* a = MakeUdp();
    IUDP* b = MakeUdp();
    ASSERT_EQ(1, a->Create());
    ASSERT_EQ(1, b->Create());
    ASSERT_EQ(1, a->Bind("127.0.0.1", 0));
    ASSERT_EQ(1, b->Bind("127.0.0.1", 0));
    std::vector<char> big(100, 'a');
    ASSERT_EQ(1, a->SendTo(big.data(), 100, "127.0.0.1", b->GetBindPort()));
    char buf[50];
    int size = sizeof buf;
    // 100 bytes do not fit in 50, so the receive reports failure instead of handing over the first
    // half.
    EXPECT_EQ(0, b->RecvFrom(buf, &size, static_cast<char*>(nullptr), nullptr, nullptr));
    a->Release();
    b->Release();
}

TEST(SocketUdp, WakeUpEndsAWaitingReceive) {
    CUDPSocket s;
    ASSERT_EQ(1, s.Create());
    uint16_t port = 0;
    ASSERT_EQ(1, s.Bind("127.0.0.1", &port));
    // A wait far beyond the test's time-out: only the wake-up can end it.
    s.SetReceiveWait(600000);
    // -1 marks a receive that has not returned, so the 0 below can only come from the thread.
    std::atomic<int> result{-1};
    std::thread t([&] {
        char buf[16];
        result = s.RecvFrom(static_cast<char*>(nullptr), nullptr, buf, sizeof buf);
    });
    // This may run before the thread has begun to wait. The wake-up has to be remembered until
    // then, or join would stand for the full ten minutes.
    s.WakeUp();
    t.join();
    EXPECT_EQ(0, result.load());
}

TEST(SocketTcp, SendAllReturnsThePartSentWhenThePeerStopsReading) {
    CTCPSocket listener;
    ASSERT_EQ(1, listener.Create());
    uint16_t port = 0;
    ASSERT_EQ(1, listener.Bind("127.0.0.1", &port));
    ASSERT_EQ(1, listener.Listen());
    CTCPSocket raw;
    ASSERT_EQ(1, raw.Create());
    // Connecting succeeds before Accept is called, because the system completes the connection in
    // the listener's queue; one thread can therefore do both.
    ASSERT_EQ(1, raw.Connect("127.0.0.1", port));
    int fd = listener.Accept();
    ASSERT_GT(fd, 0);
    // The peer (fd) never reads: the send buffers fill, and the send returns
    // what went out after its 100 ms wait.
    std::vector<char> big(64 << 20, 'x');
    int sent = raw.SendAll(big.data(), static_cast<int>(big.size()));
    // 64 MiB is meant to exceed what both ends can buffer, so the count must lie between nothing
    // and all of it. A caller has to compare it with the length to notice a partial send.
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, static_cast<int>(big.size()));
    // A partial send does not close the socket.
    EXPECT_GE(raw.Descriptor(), 0);
    ::close(fd);
}

TEST(SocketTcp, ObjectConnectsAndReceives) {
    CTCPSocket listener;
    ASSERT_EQ(1, listener.Create());
    uint16_t port = 0;
    ASSERT_EQ(1, listener.Bind("127.0.0.1", &port));
    ASSERT_EQ(1, listener.Listen());
    void* out = nullptr;
    ASSERT_EQ(1, CreateSocketByName("TCP", &out));
    ITCP* t = static_cast<ITCP*>(out);
    ASSERT_EQ(1, t->Create(0, nullptr, 0, nullptr, nullptr));
    // Connect takes the port by pointer, so it is given a copy and the listener's value stays as
    // it was.
    unsigned short p = port;
    ASSERT_EQ(1, t->Connect("127.0.0.1", &p));
    EXPECT_EQ(1, t->EstabishConnection());
    int fd = listener.Accept();
    ASSERT_GT(fd, 0);
    // MSG_NOSIGNAL makes a send to a closed connection return an error instead of raising SIGPIPE,
    // which would end the test program.
    ASSERT_EQ(3, ::send(fd, "abc", 3, MSG_NOSIGNAL));
    char buf[8];
    // The receive returns the 3 bytes there are and does not wait to fill all 8.
    EXPECT_EQ(3, t->Receive(buf, sizeof buf));
    EXPECT_EQ(1, t->Close());
    ::close(fd);
    t->Release();
}

// The TCP object differs from the UDP one: Destroy returns the code itself, with 0 for success,
// and Close without a connection returns 0 where UDP returns 1. Accept on an object not yet
// created leaves kSocketAlreadyBound.
TEST(SocketTcp, RefusalsRecordTheirCodes) {
    void* out = nullptr;
    ASSERT_EQ(1, CreateSocketByName("TCP", &out));
    ITCP* t = static_cast<ITCP*>(out);
    EXPECT_EQ(kSocketNotCreated, t->Destroy());
    EXPECT_EQ(0, t->Accept());
    EXPECT_EQ(kSocketAlreadyBound, t->GetError());
    EXPECT_EQ(0, t->Close());
    EXPECT_EQ(kSocketNotBound, t->GetError());
    EXPECT_EQ(1, t->Create(0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(0, t->Create(0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(kSocketAlreadyCreated, t->GetError());
    EXPECT_EQ(0, t->Destroy());
    // Once destroyed, the object has no descriptor to hand out.
    EXPECT_EQ(-1, t->Descriptor());
    t->Release();
}

}  // namespace

namespace {

// Everything queued comes in one batch, each datagram with its own source;
// one too long for its buffer is reported with length 0, not cut.
TEST(SocketUdp, BatchReceiveTakesEveryQueuedDatagramInOneCall) {
    CUDPSocket a, b, c;
    uint16_t pa = 0, pb = 0, pc = 0;
    ASSERT_EQ(1, a.Create());
    ASSERT_EQ(1, b.Create());
    ASSERT_EQ(1, c.Create());
    ASSERT_EQ(1, a.Bind("127.0.0.1", &pa));
    ASSERT_EQ(1, b.Bind("127.0.0.1", &pb));
    ASSERT_EQ(1, c.Bind("127.0.0.1", &pc));
    struct Sent {
        CUDPSocket* from;
        uint16_t port;
        size_t length;
    };
    // Two senders take turns and the lengths differ, so a source or length put in the wrong slot
    // shows.
    const std::vector<Sent> sent = {{&b, pb, 12},
                                    {&c, pc, 100},
                                    {&b, pb, 64},
                                    {&c, pc, 40},
                                    {&b, pb, 65}};  // the last is one byte too long
    for (size_t i = 0; i < sent.size(); ++i) {
        // Each datagram is filled with its own index, which lets the loop below tell whose bytes a
        // buffer holds.
        std::vector<uint8_t> d(sent[i].length, uint8_t(i));
        ASSERT_EQ(int(d.size()), sent[i].from->SendTo("127.0.0.1", pa, d.data(), int(d.size())));
    }
    std::vector<std::vector<uint8_t>> buffers(8, std::vector<uint8_t>(128));
    UdpDatagram batch[8];
    for (int i = 0; i < 8; ++i) {
        batch[i].data = buffers[size_t(i)].data();
        // Slot 4 takes the fifth datagram, whose 65 bytes are one more than its 64; the others
        // have room to spare.
        batch[i].capacity = i == 4 ? 64 : 128;
    }
    a.SetReceiveWait(2000);
    // Eight slots are offered and five datagrams are queued: the call returns with those five and
    // does not wait for the rest.
    ASSERT_EQ(int(sent.size()), a.RecvBatch(batch, 8));
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        // The address comes in network order, the port in host order.
        EXPECT_EQ(batch[i].address, htonl(INADDR_LOOPBACK));
        EXPECT_EQ(batch[i].port, sent[i].port);
        if (i == 4) {
            // The oversized datagram still takes up a slot, with its source filled in, so a reader
            // of the batch has to skip entries of length 0.
            EXPECT_EQ(batch[i].length, 0);
            continue;
        }
        ASSERT_EQ(batch[i].length, int(sent[i].length));
        // The first and last bytes together show that the datagram arrived whole in its own
        // buffer.
        EXPECT_EQ(buffers[i][0], uint8_t(i));
        EXPECT_EQ(buffers[i][sent[i].length - 1], uint8_t(i));
    }
    // Nothing left: a wake-up ends the next wait with nothing.
    a.WakeUp();
    // The 2000 ms wait set above still holds, but the wake-up already pending ends it early.
    EXPECT_EQ(0, a.RecvBatch(batch, 8));
}

}  // namespace
