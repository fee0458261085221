// CNetSocket and CNetSelect over real loopback connections. The test thread
// plays the network thread (Select + DealEvents); the far end is a plain
// socket the test writes hand-made frames into.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "RoomKernel/NetSocket/CNetSelect.h"
#include "RoomKernel/NetSocket/CNetSocket.h"
#include "RoomKernel/base/pack/CNetPack.h"
#include "localservice/common/Bytes.h"
#include "localservice/common/ReferenceBlowfish.h"
#include "platform/foundation/Log.h"
#include "tests/support/Ports.h"

namespace {

// Drives one CNetSocket and one CNetSelect from the test's own thread, so events happen only while
// a test pumps and no locking is needed. The open helper connects socket_ to the fixture's
// listener and keeps the accepted end in peer_, where tests write frames made by pushFrame or
// roomFrame. DealEvents then calls the static callbacks, which record into events_ and messages_
// for the checks. The key is shared by the room pack and the reference cipher; room frames can be
// read only while both use the same one.
const char* kKey = "Tk7pQ2zM";

// 03 | u16 BE L + 6 | 00 00 | body | 07
ls::Bytes pushFrame(const ls::Bytes& body) {
    ls::Writer w(ls::Order::Big);
    // The six extra bytes are the start byte, the length, the two zeros and the end byte. A
    // 10-byte body thus gives 16, written 00 10.
    w.u8(0x03).u16(body.size() + 6).u16(0).raw(body).u8(0x07);
    return w.take();
}

// 01 02 03 | N | 01 | seq | enciphered body | 04 05 06 | N   (little-endian)
ls::Bytes roomFrame(const ls::Bytes& message, uint16_t seq = 0, int trailerDelta = 0) {
    ls::ReferenceBlowfish bf(kKey);
    // The body is enciphered before any length is written, because N counts the enciphered bytes.
    // The cipher works in blocks of eight, so these can outnumber the message's own.
    ls::Bytes body = bf.encrypt(message);
    ls::Writer w(ls::Order::Little);
    w.u8(1).u8(2).u8(3).u16(body.size()).u8(1).u16(seq).raw(body).u8(4).u8(5).u8(6);
    // A delta other than zero spoils only the second length, giving a frame whose two lengths
    // disagree.
    w.u16(body.size() + trailerDelta);
    return w.take();
}

ls::Bytes text(const std::string& s) {
    return ls::Bytes(s.begin(), s.end());
}

ls::Bytes cat(std::initializer_list<ls::Bytes> parts) {
    ls::Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class NetSocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(0, ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a));
        ASSERT_EQ(0, ::listen(listenFd_, 4));
        socklen_t len = sizeof a;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // The callbacks are static functions, so the fixture travels as the context pointer and is
        // cast back in each of them.
        select_.SetCallbacks(&NetSocketTest::Closed, &NetSocketTest::Connected,
                             &NetSocketTest::Received, this);
    }
    void TearDown() override {
        // Several tests have closed the socket by now, so Close has to accept a socket that is
        // closed already.
        socket_.Close(2);
        if (peer_ >= 0) ::close(peer_);
        ::close(listenFd_);
    }

    // Connects the socket to the listener and serves until its connected step.
    void open(CNetPack* pack, bool nonBlocking = true) {
        // A failed ASSERT in this helper leaves only the helper, not the calling test, which then
        // goes on with a connection that is not open.
        socket_.SetNetPack(pack);
        ASSERT_EQ(1, socket_.Create());
        if (nonBlocking) {
            ASSERT_EQ(1, socket_.SetOptions());
        }
        ASSERT_EQ(1, socket_.Connect("127.0.0.1", port_));
        ASSERT_EQ(1, select_.Addfd(&socket_));
        // The poll puts a limit of 5 s on the wait; accept alone would block for good if the
        // connect never arrived.
        pollfd p{listenFd_, POLLIN, 0};
        ASSERT_EQ(1, ::poll(&p, 1, 5000));
        peer_ = ::accept(listenFd_, nullptr, nullptr);
        ASSERT_GE(peer_, 0);
        // The connected step is reported only from DealEvents, so the loop has to be pumped even
        // though the far end has accepted.
        ASSERT_TRUE(pumpUntil([&] { return count("connected") == 1; }));
    }

    // One turn of the network thread: a single wait, then the handling of whatever it found.
    void pump(int ms = 1000) { select_.DealEvents(select_.Select(ms)); }
    bool pumpUntil(const std::function<bool()>& done, int ms = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The condition is tested before each pump, so one that already holds costs no pass. Short
        // waits of 100 ms keep the deadline check regular.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pump(100);
        }
        return true;
    }
    void peerWrite(const ls::Bytes& b) {
        // MSG_NOSIGNAL turns a write to a closed connection into a failed check instead of a
        // signal that ends the test program.
        ASSERT_EQ(static_cast<ssize_t>(b.size()), ::send(peer_, b.data(), b.size(), MSG_NOSIGNAL));
    }
    // Reads exactly n bytes at the far end, serving the client meanwhile.
    ls::Bytes peerRead(size_t n) {
        ls::Bytes out;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
            // The client is served without waiting; the pause is in the poll below. Queued data
            // leaves the client only during these passes, so a plain blocking read here could wait
            // for ever.
            pump(0);
            pollfd p{peer_, POLLIN, 0};
            if (::poll(&p, 1, 10) == 1) {
                uint8_t buf[65536];
                ssize_t k = ::recv(peer_, buf, sizeof buf, 0);
                // On a close or an error the bytes read so far are returned, so callers compare
                // the whole content and notice a short result.
                if (k <= 0) break;
                out.insert(out.end(), buf, buf + k);
            }
        }
        return out;
    }
    size_t count(const std::string& what) const {
        size_t n = 0;
        for (auto& e : events_)
            if (e == what) ++n;
        return n;
    }

    // As the kernel does: a closed socket is unregistered and closed.
    static void Closed(void* c, CNetSocket* s, uint32_t) {
        auto* t = static_cast<NetSocketTest*>(c);
        t->events_.push_back("closed");
        // Unregistering comes before closing, so the select set never holds a socket whose
        // descriptor is already gone.
        t->select_.Delfd(s);
        s->Close(2);
    }
    static void Connected(void* c, CNetSocket* s, uint32_t) {
        static_cast<NetSocketTest*>(c)->events_.push_back("connected");
    }
    static void Received(void* c, CNetSocket* s, char* data, int length) {
        auto* t = static_cast<NetSocketTest*>(c);
        // The bytes are copied, so tests can look at them long after the callback has returned.
        t->messages_.emplace_back(data, data + length);
        t->events_.push_back("received");
        // Runs last, so a test's hook that closes the socket still finds its message recorded.
        if (t->onMessage_) t->onMessage_(s);
    }

    int listenFd_ = -1;
    int peer_ = -1;
    uint16_t port_ = 0;
    CNetPackMPS pushPack_;
    CNetPackCRS roomPack_{std::string(kKey)};
    // Declared after the packs and so destroyed before them, since the socket is given a pointer
    // to one of them.
    CNetSocket socket_;
    CNetSelect select_;
    std::vector<std::string> events_;
    std::vector<ls::Bytes> messages_;
    std::function<void(CNetSocket*)> onMessage_;
};

TEST_F(NetSocketTest, DelayedConnectGetsOneConnectedStep) {
    open(&pushPack_);
    EXPECT_EQ(CNetSocket::STATE_CONNECTED, socket_.GetState());
    // One more pass shows that the connected step is not repeated while the socket simply stays
    // open.
    pump(50);
    EXPECT_EQ(1u, count("connected"));
    EXPECT_EQ(0u, count("closed"));
}

TEST_F(NetSocketTest, ConnectThatSucceedsAtOnceStillGetsItsConnectedStep) {
    // Without the non-blocking option the connect completes inside Connect.
    socket_.SetNetPack(&pushPack_);
    ASSERT_EQ(1, socket_.Create());
    ASSERT_EQ(1, socket_.Connect("127.0.0.1", port_));
    EXPECT_EQ(CNetSocket::STATE_CONNECTED, socket_.GetState());
    // The state is already connected at registration, yet the callback still comes from the loop,
    // so owners can rely on one path for both kinds of connect.
    ASSERT_EQ(1, select_.Addfd(&socket_));
    EXPECT_TRUE(pumpUntil([&] { return count("connected") == 1; }));
    EXPECT_EQ(0u, count("closed"));
}

TEST_F(NetSocketTest, FailedAsynchronousConnectIsReportedClosedNotConnected) {
    socket_.SetNetPack(&pushPack_);
    ASSERT_EQ(1, socket_.Create());
    ASSERT_EQ(1, socket_.SetOptions());
    rctest::ClosedPort closed;
    ASSERT_EQ(1, socket_.Connect("127.0.0.1", closed.port()));  // refused later, not at once
    ASSERT_EQ(1, select_.Addfd(&socket_));
    EXPECT_TRUE(pumpUntil([&] { return count("closed") == 1; }));
    EXPECT_EQ(0u, count("connected"));
}

TEST_F(NetSocketTest, ConnectThatCannotStartFailsAndChangesNothing) {
    socket_.SetNetPack(&pushPack_);
    for (const char* host : {"not-an-address", "300.1.2.3", ""}) {
        ASSERT_EQ(1, socket_.Create());
        EXPECT_EQ(0, socket_.Connect(host, 5000)) << host;
        EXPECT_EQ(CNetSocket::STATE_CLOSED, socket_.GetState()) << host;
        // A failed Connect leaves the created socket with its owner, who must close it before the
        // next Create.
        socket_.Close(2);
    }
}

TEST_F(NetSocketTest, FrameSplitAtEveryPositionIsDeliveredOnceWhenComplete) {
    open(&pushPack_);
    const ls::Bytes frame = pushFrame(text("a push body of some length"));
    // The cut runs from 1 to the frame's size less one, so neither part is ever empty. All rounds
    // use the same connection, so leftovers from one would show up in the next.
    for (size_t cut = 1; cut < frame.size(); ++cut) {
        messages_.clear();
        peerWrite(ls::Bytes(frame.begin(), frame.begin() + cut));
        ASSERT_TRUE(pumpUntil([&] {
            // Waiting until the cache holds exactly the first part proves that it has been read.
            // Only then does an empty message list mean that the socket is holding the frame back.
            return socket_.RecvCacheLengthForTest() == static_cast<int>(cut);
        })) << "cut "
            << cut;
        EXPECT_TRUE(messages_.empty()) << "cut " << cut;
        peerWrite(ls::Bytes(frame.begin() + cut, frame.end()));
        ASSERT_TRUE(pumpUntil([&] { return messages_.size() == 1; })) << "cut " << cut;
        EXPECT_EQ(text("a push body of some length"), messages_[0]);
    }
    EXPECT_EQ(0u, count("closed"));
}

TEST_F(NetSocketTest, RoomFrameSplitAtEveryPositionIsDeliveredOnce) {
    open(&roomPack_);
    // Ten bytes are no multiple of the cipher's 8-byte block, so getting the same message back
    // also shows that its length is restored.
    const ls::Bytes message = ls::unhex("ce 14 01 02 03 04 05 06 07 08");
    const ls::Bytes frame = roomFrame(message);
    for (size_t cut = 1; cut < frame.size(); ++cut) {
        messages_.clear();
        peerWrite(ls::Bytes(frame.begin(), frame.begin() + cut));
        ASSERT_TRUE(
            pumpUntil([&] { return socket_.RecvCacheLengthForTest() == static_cast<int>(cut); }));
        EXPECT_TRUE(messages_.empty()) << "cut " << cut;
        peerWrite(ls::Bytes(frame.begin() + cut, frame.end()));
        ASSERT_TRUE(pumpUntil([&] { return messages_.size() == 1; })) << "cut " << cut;
        EXPECT_EQ(message, messages_[0]);
    }
}

TEST_F(NetSocketTest, ThreeFramesInOneWriteArriveInOrderInOnePass) {
    open(&pushPack_);
    // Push bodies are never shorter than their 10-byte base.
    peerWrite(cat({pushFrame(text("first body")), pushFrame(text("second body")),
                   pushFrame(text("third body"))}));
    // Pumping stops after the first pass that delivers anything, so finding three messages next
    // means that this one pass delivered them all.
    ASSERT_TRUE(pumpUntil([&] { return !messages_.empty(); }));
    ASSERT_EQ(3u, messages_.size());
    EXPECT_EQ(text("first body"), messages_[0]);
    EXPECT_EQ(text("second body"), messages_[1]);
    EXPECT_EQ(text("third body"), messages_[2]);
}

TEST_F(NetSocketTest, ThirteenBytesHoldingAWholePushFrameWaitForOneMore) {
    open(&pushPack_);
    // Seven body bytes plus six make 13. The frame is complete, but it is held until more bytes
    // arrive; the next frame's 16 release both.
    peerWrite(pushFrame(text("seven77")));  // 13 bytes
    ASSERT_TRUE(pumpUntil([&] { return socket_.RecvCacheLengthForTest() == 13; }));
    EXPECT_TRUE(messages_.empty());
    peerWrite(pushFrame(text("next frame")));
    ASSERT_TRUE(pumpUntil([&] { return messages_.size() == 2; }));
    EXPECT_EQ(text("seven77"), messages_[0]);
}

// One broken input: room chooses both the pack and the frame builder, and bytes follow directly
// after a good frame.
struct BadStream {
    const char* name;
    bool room;
    ls::Bytes bytes;
};

class BadStreamTest : public NetSocketTest, public ::testing::WithParamInterface<BadStream> {};

TEST_P(BadStreamTest, WholeFramesBeforeABadOneAreDeliveredThenTheConnectionDrops) {
    const BadStream& c = GetParam();
    // The cast gives both branches of the conditional the common type CNetPack*, without which it
    // would not compile.
    open(c.room ? static_cast<CNetPack*>(&roomPack_) : &pushPack_);
    const ls::Bytes good =
        c.room ? roomFrame(text("good message")) : pushFrame(text("good message"));
    // Both go out in one write, so the bad bytes can already be in the cache while the good frame
    // is being delivered.
    peerWrite(cat({good, c.bytes}));
    ASSERT_TRUE(pumpUntil([&] { return count("closed") == 1; })) << c.name;
    ASSERT_EQ(1u, messages_.size()) << c.name;
    EXPECT_EQ(text("good message"), messages_[0]);
}

// Each case breaks one rule. In the push lengths, 00 05 is less than the six framing bytes, and 0a
// 07 is 2567, a body of 2561 plus six. The delta of 8 makes the room lengths differ, while in the
// last case both lengths agree on 5, which is no multiple of the 8-byte block.
INSTANTIATE_TEST_SUITE_P(
    Frames, BadStreamTest,
    ::testing::Values(
        BadStream{"push_bad_start", false,
                  ls::unhex("04 00 10 00 00 01 02 03 04 05 06 07 08 09 0a 07")},
        BadStream{"push_bad_end", false,
                  ls::unhex("03 00 10 00 00 01 02 03 04 05 06 07 08 09 0a 08")},
        BadStream{"push_length_below_frame", false,
                  ls::unhex("03 00 05 00 00 01 02 03 04 05 06 07 08 09 0a 07")},
        BadStream{"push_length_over_limit", false,
                  ls::unhex("03 0a 07 00 00 01 02 03 04 05 06 07 08 09 0a 07")},
        BadStream{"room_bad_start", true,
                  ls::unhex("01 02 04 08 00 01 00 00 00 00 00 00 00 00 00 00 04 05 06 08 00")},
        BadStream{"room_lengths_disagree", true, roomFrame(text("x"), 1, 8)},
        BadStream{"room_body_not_a_cipher_block", true,
                  ls::unhex("01 02 03 05 00 01 00 00 | 01 02 03 04 05 | 04 05 06 05 00")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetSocketTest, LastFrameBeforeAPeerCloseIsDeliveredThenTheCloseReportedOnce) {
    open(&pushPack_);
    peerWrite(pushFrame(text("last words before the close")));
    ::close(peer_);
    // Marks the far end as closed, so TearDown does not close the same descriptor number again.
    peer_ = -1;
    ASSERT_TRUE(pumpUntil([&] { return count("closed") == 1; }));
    ASSERT_EQ(1u, messages_.size());
    EXPECT_EQ(text("last words before the close"), messages_[0]);
    // A further pass would bring a second report if the closed socket were still registered.
    pump(50);
    EXPECT_EQ(1u, count("closed"));
}

TEST_F(NetSocketTest, SocketClosedInsideACallbackIsNotServedAgain) {
    open(&pushPack_);
    // The hook does what an owner may do in the middle of a delivery: unregister and close the
    // very socket that is being served.
    onMessage_ = [&](CNetSocket* s) {
        select_.Delfd(s);
        s->Close(2);
    };
    peerWrite(cat({pushFrame(text("first body")), pushFrame(text("second body"))}));
    ASSERT_TRUE(pumpUntil([&] { return !messages_.empty(); }));
    pump(50);
    EXPECT_EQ(1u, messages_.size());
    // Closing from the owner's side is not reported back; the closed callback is for connections
    // that end by themselves.
    EXPECT_EQ(0u, count("closed"));
    EXPECT_EQ(0, select_.GetFdCount());
}

TEST_F(NetSocketTest, QueuedFramesGoOutInOrderThroughCacheAndBacklog) {
    open(&pushPack_);
    ls::Bytes expected;
    // Four 2500-byte frames fill 10000 bytes of the cache.
    for (int i = 0; i < 4; ++i) {
        // 2494 body bytes plus six give the 2500-byte frame. Nothing is pumped until all frames
        // are queued, so the counts below are exact.
        ls::Bytes body(2494, static_cast<uint8_t>('a' + i));
        ASSERT_EQ(1, socket_.SendData(reinterpret_cast<const char*>(body.data()),
                                      static_cast<int>(body.size())));
        auto f = pushFrame(body);
        expected.insert(expected.end(), f.begin(), f.end());
    }
    EXPECT_EQ(10000, socket_.WaitingBytesForTest());
    EXPECT_EQ(0, socket_.BacklogCountForTest());
    // 300 bytes do not fit behind them: backlog; and every later frame too.
    ls::Bytes big(294, 'x'), small(4, 'y');
    ASSERT_EQ(1, socket_.SendData(reinterpret_cast<const char*>(big.data()), 294));
    // This frame is only ten bytes long, but putting it into the cache would let it overtake the
    // 300-byte one in the backlog.
    ASSERT_EQ(1, socket_.SendData(reinterpret_cast<const char*>(small.data()), 4));
    EXPECT_EQ(2, socket_.BacklogCountForTest());
    EXPECT_EQ(10000, socket_.WaitingBytesForTest());
    for (auto* b : {&big, &small}) {
        auto f = pushFrame(*b);
        expected.insert(expected.end(), f.begin(), f.end());
    }
    // One comparison covers order and content across the change from cache to backlog; the zeros
    // after it show that both were emptied.
    EXPECT_EQ(expected, peerRead(expected.size()));
    EXPECT_EQ(0, socket_.BacklogCountForTest());
    EXPECT_EQ(0, socket_.WaitingBytesForTest());
}

TEST_F(NetSocketTest, MessageTheFramerRefusesIsNotQueued) {
    open(&pushPack_);
    platform::LogCapture log;
    std::vector<char> tooLong(2561, 'z');
    EXPECT_EQ(0, socket_.SendData(tooLong.data(), static_cast<int>(tooLong.size())));
    EXPECT_EQ(0, socket_.WaitingBytesForTest());
    EXPECT_TRUE(log.contains("CNetSocket::SendData message of 2561 bytes not sent"));
}

TEST_F(NetSocketTest, CloseFreesBacklogAndUndeliveredMessages) {
    open(&pushPack_);
    std::vector<char> body(2500, 'q');
    // Each frame takes 2506 bytes. Five would need 12530, more than the 10300 that did not fit in
    // the test above, so some must go to the backlog.
    for (int i = 0; i < 6; ++i) socket_.SendData(body.data(), static_cast<int>(body.size()));
    EXPECT_GT(socket_.BacklogCountForTest(), 0);
    onMessage_ = nullptr;
    // These frames are 10 and 14 bytes long, so the second still reaches the 14 bytes needed for
    // delivery once the first is taken out.
    peerWrite(cat({pushFrame(text("kept")), pushFrame(text("kept too"))}));
    ASSERT_TRUE(
        pumpUntil([&] { return socket_.RecvCacheLengthForTest() == 0 && !messages_.empty(); }));
    socket_.Close(2);
    EXPECT_EQ(0, socket_.BacklogCountForTest());
    EXPECT_EQ(0, socket_.WaitingBytesForTest());
    EXPECT_EQ(0, socket_.ReceivedCountForTest());
    EXPECT_EQ(CNetSocket::STATE_CLOSED, socket_.GetState());
    EXPECT_EQ(-1, socket_.GetSocket());
}

TEST_F(NetSocketTest, IdleConnectionIsNotWatchedForWriting) {
    open(&pushPack_);
    // Nothing waits to be written: the wait times out instead of returning
    // at once for a writable socket.
    EXPECT_EQ(0, select_.Select(200));
    std::vector<char> body(10, 'w');
    socket_.SendData(body.data(), 10);
    // Queued data makes the socket watched for writing, so the same wait now finds it ready.
    EXPECT_EQ(1, select_.Select(1000));
}

TEST_F(NetSocketTest, ThirdRegistrationIsRefusedWithTheLogLine) {
    CNetSocket a, b, c;
    // Created but never connected: registration needs a descriptor, not a connection.
    for (auto* s : {&a, &b, &c}) ASSERT_EQ(1, s->Create());
    platform::LogCapture log;
    EXPECT_EQ(1, select_.Addfd(&a));
    EXPECT_EQ(1, select_.Addfd(&b));
    EXPECT_EQ(0, select_.Addfd(&c));
    EXPECT_TRUE(log.contains("CNetSelect::Addfd  m_currentFdNum 2 DEF_FD_SIZE 2"));
    EXPECT_EQ(2, select_.GetFdCount());
    select_.Delfd(&a);
    EXPECT_EQ(1, select_.GetFdCount());
    // A freed slot can be used again, so the limit is on sockets registered at one time.
    EXPECT_EQ(1, select_.Addfd(&c));
    // The set outlives these local sockets, so they must be taken out before they are destroyed.
    select_.Delfd(&b);
    select_.Delfd(&c);
}

TEST_F(NetSocketTest, WakeupEndsAWaitWithNoSocket) {
    // Called before the wait starts: the wake-up is remembered and ends the next Select, so one
    // sent between two waits is not lost.
    select_.Wakeup();
    EXPECT_EQ(0, select_.Select(5000));  // returns at once, nothing to serve
}

}  // namespace
