#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "localservice/common/Bytes.h"
#include "localservice/media/MediaService.h"
#include "media/engine/rtp/RtpPacketBuffer.h"
#include "media/engine/rtp/TransferPacket.h"
#include "media/engine/transfer/CTransferBuffer.h"
#include "media/engine/transfer/CTransferBufferManager.h"
#include "media/engine/transfer/ISendPacket.h"
#include "platform/foundation/Clock.h"

namespace {

struct Sent {
    ls::Bytes bytes;
    std::string address;
    uint16_t port;
    uint16_t direct;
};

class FakeSender : public ISendPacket {
  public:
    int SendRaw(const void* data, int length, const char* address, uint16_t port,
                uint16_t direct) override {
        const auto* p = static_cast<const uint8_t*>(data);
        sent.push_back({ls::Bytes(p, p + length), address, port, direct});
        return 1;
    }
    // Sequence numbers of the resend requests sent, in order.
    std::vector<uint16_t> Requests() const {
        std::vector<uint16_t> out;
        for (auto& s : sent) {
            ls::RtpHeader h = ls::readRtpHeader(s.bytes);
            if (h.payloadType != 105) continue;
            ls::Reader r(s.bytes.data() + h.headerLength, s.bytes.size() - h.headerLength);
            r.u32();
            out.push_back(r.u16());
        }
        return out;
    }
    std::vector<Sent> sent;
};

ls::Bytes Packet(uint16_t seq, uint32_t ts, uint32_t ssrc = 0x1234, size_t payload = 10) {
    ls::RtpHeader h;
    h.payloadType = 29;
    h.sequence = seq;
    h.timestamp = ts;
    h.ssrc = ssrc;
    return ls::makeRtp(h, ls::Bytes(payload, 0xab));
}

class ReceiveBuffer : public ::testing::Test {
  protected:
    void SetUp() override {
        STRU_EndpointInfo t;
        t.terminalId = 5;
        strcpy(t.address, "127.0.0.1");
        t.port = 4000;
        ASSERT_EQ(1, buf_.Init(256, &sender_));
        buf_.Configure(0x1234, 1, &t);
    }
    int Accept(uint16_t seq, uint32_t ts) {
        ls::Bytes p = Packet(seq, ts);
        return buf_.Accept(p.data(), static_cast<int>(p.size()));
    }
    FakeSender sender_;
    platform::ManualClock clock_;
    CRTPTransferBuffer buf_{clock_};
};

TEST_F(ReceiveBuffer, FirstPacketOpensTheWindowAndDuplicatesPassOnce) {
    EXPECT_EQ(1, Accept(100, 1000));
    EXPECT_EQ(0, Accept(100, 1000));
    EXPECT_EQ(1, Accept(101, 1040));
    EXPECT_EQ(0, Accept(101, 1040));
    EXPECT_EQ(0, buf_.Scan());
}

TEST_F(ReceiveBuffer, PacketsFarBehindTheNewestTimestampAreDropped) {
    EXPECT_EQ(1, Accept(10, 10000));
    EXPECT_EQ(0, Accept(11, 6999));  // 3001 below
    EXPECT_EQ(1, Accept(12, 7000));  // exactly 3000 below
}

TEST_F(ReceiveBuffer, TimestampWrapDoesNotShutTheChannel) {
    EXPECT_EQ(1, Accept(10, 0xffffff00u));
    EXPECT_EQ(1, Accept(11, 0x00000100u));
    EXPECT_EQ(1, Accept(12, 0x00000200u));
}

// Hostile peer: forged packets far ahead in number and time, between the
// genuine ones, neither pass nor move the window's timestamp reference.
TEST_F(ReceiveBuffer, ForgedJumpBesideTheStreamNeitherPassesNorShutsIt) {
    uint16_t forged = 30000;
    for (uint16_t s = 100; s < 140; ++s) {
        EXPECT_EQ(1, Accept(s, 1000 + s * 40u)) << s;
        for (int k = 0; k < 5; ++k, ++forged)
            EXPECT_EQ(0, Accept(forged, 0x70000000u + forged * 40u));
        clock_.advance(40);
    }
}

// A stream that comes back from elsewhere (a restarted server) is taken once
// it kept coming for the hold time.
TEST_F(ReceiveBuffer, StreamThatMovedIsTakenAfterTheHold) {
    ASSERT_EQ(1, Accept(100, 1000));
    int held = 0;
    for (uint16_t s = 20000; s < 20060; ++s) {
        if (Accept(s, 900000 + s * 40u) == 0) ++held;
        clock_.advance(40);
    }
    EXPECT_EQ(held, int(CRTPTransferBuffer::kRestartHoldMs / 40));
    EXPECT_EQ(0, Accept(101, 1040));  // the old place no longer belongs
}

TEST_F(ReceiveBuffer, SequenceWrapKeepsTheWindowMoving) {
    for (uint32_t s = 65530; s < 65536 + 6; ++s)
        EXPECT_EQ(1, Accept(static_cast<uint16_t>(s), s)) << s;
    EXPECT_EQ(0, buf_.Scan());
    // A hole after the wrap is requested.
    EXPECT_EQ(1, Accept(8, 70000));
    EXPECT_EQ(2, buf_.Scan());
    EXPECT_EQ((std::vector<uint16_t>{6, 7}), sender_.Requests());
}

TEST_F(ReceiveBuffer, AStreamStartingAbove64000MovesForward) {
    EXPECT_EQ(1, Accept(64500, 0));
    EXPECT_EQ(1, Accept(64503, 120));
    EXPECT_EQ(2, buf_.Scan());
    EXPECT_EQ((std::vector<uint16_t>{64501, 64502}), sender_.Requests());
}

TEST_F(ReceiveBuffer, AGapIsRequestedOldestFirstFiveTimesThenGivenUp) {
    EXPECT_EQ(1, Accept(200, 0));
    EXPECT_EQ(1, Accept(204, 160));  // 201, 202, 203 missing
    std::vector<int> perScan;
    for (int scan = 1; scan <= 12; ++scan) {
        size_t before = sender_.Requests().size();
        buf_.Scan();
        perScan.push_back(static_cast<int>(sender_.Requests().size() - before));
        if (scan == 3) {
            EXPECT_EQ(1, Accept(202, 80));  // arrives meanwhile
        }
    }
    // Scans 1, 3, 5, 7, 9 request; 202 only before it arrived.
    EXPECT_EQ((std::vector<int>{3, 0, 3, 0, 2, 0, 2, 0, 2, 0, 0, 0}), perScan);
    auto req = sender_.Requests();
    EXPECT_EQ((std::vector<uint16_t>{201, 202, 203}),
              std::vector<uint16_t>(req.begin(), req.begin() + 3));
    // The request goes to the terminal: payload type 105, SSRC the channel.
    ls::RtpHeader h = ls::readRtpHeader(sender_.sent[0].bytes);
    EXPECT_EQ(0x1234u, h.ssrc);
    EXPECT_EQ("127.0.0.1", sender_.sent[0].address);
    EXPECT_EQ(4000, sender_.sent[0].port);
}

// A scan has work only while holes are open and not yet given up; the
// buffer says so, with the time the first of them opened.
TEST_F(ReceiveBuffer, HolesLastUntilTheScansGiveThemUp) {
    int64_t since = 0;
    EXPECT_EQ(1, Accept(200, 0));
    EXPECT_EQ(1, Accept(201, 40));
    EXPECT_FALSE(buf_.Holes(&since));
    clock_.advance(7);
    EXPECT_EQ(1, Accept(204, 160));
    ASSERT_TRUE(buf_.Holes(&since));
    EXPECT_EQ(clock_.nowMs(), since);
    clock_.advance(100);
    EXPECT_EQ(1, Accept(206, 240));  // more holes: the first opening counts
    ASSERT_TRUE(buf_.Holes(&since));
    EXPECT_EQ(clock_.nowMs() - 100, since);
    // Requested five times over nine scans, then given up.
    for (int scan = 1; scan <= 8; ++scan) {
        buf_.Scan();
        EXPECT_TRUE(buf_.Holes(nullptr)) << scan;
    }
    buf_.Scan();
    EXPECT_FALSE(buf_.Holes(nullptr));
    // A hole filled before any scan: one scan finds nothing, then none.
    EXPECT_EQ(1, Accept(208, 320));
    EXPECT_EQ(1, Accept(207, 280));
    EXPECT_TRUE(buf_.Holes(nullptr));
    EXPECT_EQ(0, buf_.Scan());
    EXPECT_FALSE(buf_.Holes(nullptr));
}

TEST_F(ReceiveBuffer, LatePacketFillsItsHoleOnce) {
    EXPECT_EQ(1, Accept(10, 0));
    EXPECT_EQ(1, Accept(12, 80));
    EXPECT_EQ(1, Accept(11, 40));
    EXPECT_EQ(0, Accept(11, 40));
    EXPECT_EQ(0, buf_.Scan());
}

TEST_F(ReceiveBuffer, APacketOlderThanTheWindowIsDropped) {
    for (uint16_t s = 1000; s < 1300; ++s) ASSERT_EQ(1, Accept(s, s));
    // 1000 shares its slot with 1256, which is inside the window.
    EXPECT_EQ(0, Accept(1000, 1299));
    EXPECT_EQ(0, buf_.Scan());
}

TEST_F(ReceiveBuffer, ABigJumpKeepsThePacketThatMadeIt) {
    for (uint16_t s = 0; s < 300; ++s) ASSERT_EQ(1, Accept(s, s));
    EXPECT_EQ(1, Accept(320, 320));
    // 300..319 are requested; 320 itself is not.
    buf_.Scan();
    auto req = sender_.Requests();
    ASSERT_EQ(20u, req.size());
    EXPECT_EQ(300, req.front());
    EXPECT_EQ(319, req.back());
    EXPECT_EQ(0, Accept(320, 320));
}

TEST_F(ReceiveBuffer, NoRequestWithoutATerminalPort) {
    CRTPTransferBuffer b;
    FakeSender s;
    ASSERT_EQ(1, b.Init(256, &s));
    b.Configure(1, 0, nullptr);
    ls::Bytes p1 = Packet(1, 0, 1), p3 = Packet(3, 0, 1);
    b.Accept(p1.data(), static_cast<int>(p1.size()));
    b.Accept(p3.data(), static_cast<int>(p3.size()));
    b.Scan();
    EXPECT_TRUE(s.sent.empty());
}

TEST(SendBuffer, AnswersRequestsInsideTheWindowOnly) {
    FakeSender s;
    CRTPTransferBuffer b;
    ASSERT_EQ(1, b.Init(256, &s));
    b.Configure(9, 1, nullptr);
    for (uint16_t q = 500; q < 900; ++q) {
        ls::Bytes p = Packet(q, q, 9);
        ASSERT_EQ(1, b.Store(p.data(), static_cast<int>(p.size())));
    }
    EXPECT_EQ(1, b.Resend(899, "127.0.0.1", 1, 0));
    EXPECT_EQ(1, b.Resend(700, "127.0.0.1", 1, 0));
    EXPECT_EQ(0, b.Resend(600, "127.0.0.1", 1, 0));  // overwritten
    EXPECT_EQ(0, b.Resend(950, "127.0.0.1", 1, 0));  // never sent
    ASSERT_EQ(2u, s.sent.size());
    EXPECT_EQ(700, ls::readRtpHeader(s.sent[1].bytes).sequence);
}

class Manager : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(1, m_.Start(&s_));
        ASSERT_EQ(1, m_.AddTerminal(3));
        ASSERT_EQ(0, m_.AddTerminal(3));
        ASSERT_EQ(1, m_.SetTerminalAddress(3, "127.0.0.1", 4000, 0));
    }
    platform::ManualClock clock_;
    FakeSender s_;
    CTransferBufferManager m_{clock_};
};

TEST_F(Manager, AudioIsResentTwiceVideoOnce) {
    ASSERT_EQ(1, m_.CreateSendBuffer(1, 0, 256));
    ASSERT_EQ(1, m_.CreateSendBuffer(2, 1, 512));
    ls::Bytes a = Packet(10, 0, 1), v = Packet(10, 0, 2);
    ASSERT_EQ(1, m_.StoreSentPacket(a.data(), static_cast<int>(a.size())));
    ASSERT_EQ(1, m_.StoreSentPacket(v.data(), static_cast<int>(v.size())));
    m_.Resend(1, 1, 10, "127.0.0.1", 5, 0);
    EXPECT_EQ(2u, s_.sent.size());
    m_.Resend(1, 2, 10, "127.0.0.1", 5, 0);
    EXPECT_EQ(3u, s_.sent.size());
}

TEST_F(Manager, ReceiveCheckNeedsABufferAndHonoursTheDeliverFlag) {
    ls::Bytes p = Packet(1, 0, 42);
    EXPECT_EQ(0, m_.ReceiveCheck(p.data(), static_cast<int>(p.size())));
    EXPECT_EQ(0, m_.CreateReceiveBuffer(99, 42, 1, 512, true));  // unknown terminal
    ASSERT_EQ(1, m_.CreateReceiveBuffer(3, 42, 1, 512, false));
    EXPECT_EQ(0, m_.ReceiveCheck(p.data(), static_cast<int>(p.size())));  // kept, not delivered
    ASSERT_EQ(1, m_.CreateReceiveBuffer(3, 42, 1, 512, true));            // exists: flag only
    ls::Bytes q = Packet(2, 0, 42);
    EXPECT_EQ(1, m_.ReceiveCheck(q.data(), static_cast<int>(q.size())));
    EXPECT_EQ(1, m_.CountReceiveBuffers(1));
    EXPECT_EQ(0, m_.CountReceiveBuffers(0));
}

// A receive pass's packets checked together decide as each alone would:
// channel by channel in their order, duplicates, late fills, channels
// without a buffer and buffers that keep but do not deliver.
TEST_F(Manager, AReceivePassDecidesAsOnePacketAtATime) {
    CTransferBufferManager single{clock_};
    ASSERT_EQ(1, single.Start(&s_));
    ASSERT_EQ(1, single.AddTerminal(3));
    ASSERT_EQ(1, single.SetTerminalAddress(3, "127.0.0.1", 4000, 0));
    for (CTransferBufferManager* m : {&m_, &single}) {
        ASSERT_EQ(1, m->CreateReceiveBuffer(3, 42, 1, 512, true));
        ASSERT_EQ(1, m->CreateReceiveBuffer(3, 43, 0, 256, true));
        ASSERT_EQ(1, m->CreateReceiveBuffer(3, 44, 0, 256, false));
    }
    const std::vector<std::pair<uint16_t, uint32_t>> pass = {
        {1, 42}, {1, 43}, {3, 42}, {1, 42}, {2, 43}, {2, 42}, {7, 99},
        {1, 44}, {2, 43}, {4, 42}, {3, 43}, {3, 42}, {2, 44}};
    std::vector<ls::Bytes> bytes;
    for (auto [seq, ssrc] : pass) bytes.push_back(Packet(seq, 0, ssrc));
    std::vector<transfer::ReceivedPacket> packets(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_TRUE(packets[i].view.Parse(bytes[i].data(), bytes[i].size()));
    bool deliver[16];
    m_.ReceiveCheck(packets.data(), int(packets.size()), deliver);
    for (size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(deliver[i], single.ReceiveCheck(bytes[i].data(), int(bytes[i].size())) == 1) << i;
    // The three repeats, the unknown channel's packet and the keeping
    // buffer's two are not passed on.
    EXPECT_EQ(std::count(deliver, deliver + bytes.size(), true), 7);
}

TEST_F(Manager, ScansEvery40MsAndRemovingTheTerminalDropsItsBuffers) {
    ASSERT_EQ(1, m_.CreateReceiveBuffer(3, 42, 1, 512, true));
    ls::Bytes p1 = Packet(1, 0, 42), p3 = Packet(3, 0, 42);
    m_.ReceiveCheck(p1.data(), static_cast<int>(p1.size()));
    m_.ReceiveCheck(p3.data(), static_cast<int>(p3.size()));
    clock_.advance(39);
    m_.Scan();
    EXPECT_EQ(0u, m_.ScanCount());
    clock_.advance(1);
    m_.Scan();
    EXPECT_EQ(1u, m_.ScanCount());
    EXPECT_EQ((std::vector<uint16_t>{2}), s_.Requests());
    EXPECT_EQ(1, m_.RemoveTerminal(3));
    EXPECT_EQ(0, m_.CountReceiveBuffers(1));
    m_.Stop();
    EXPECT_EQ(0, m_.AddTerminal(4));
}

// Without holes no scan runs and the timer is told of no deadline; a hole
// wakes it once and is scanned on the 40 ms steps counted from the last
// scan, as if the empty scans had run.
TEST(ManagerScans, OnlyWhileHolesAndOnTheFortyMsSteps) {
    platform::ManualClock clock;
    FakeSender sender;
    CTransferBufferManager m(clock);
    int wakes = 0;
    m.SetWakeHook([&] { ++wakes; });
    ASSERT_EQ(1, m.Start(&sender));
    ASSERT_EQ(1, m.AddTerminal(3));
    ASSERT_EQ(1, m.SetTerminalAddress(3, "127.0.0.1", 4000, 0));
    ASSERT_EQ(1, m.CreateReceiveBuffer(3, 42, 1, 512, true));
    const int64_t start = clock.nowMs();
    auto check = [&](uint16_t seq) {
        ls::Bytes p = Packet(seq, seq, 42);
        return m.ReceiveCheck(p.data(), static_cast<int>(p.size()));
    };
    EXPECT_EQ(1, check(1));
    EXPECT_EQ(1, check(2));
    EXPECT_EQ(INT64_MAX, m.NextScanMs());
    clock.advance(1010);
    m.Scan();
    EXPECT_EQ(0u, m.ScanCount());
    EXPECT_EQ(0, wakes);

    EXPECT_EQ(1, check(4));  // 3 missing, 1010 ms after the start
    EXPECT_EQ(1, wakes);
    EXPECT_EQ(start + 1040, m.NextScanMs());
    m.Scan();
    clock.advance(29);
    m.Scan();
    EXPECT_EQ(0u, m.ScanCount());
    EXPECT_EQ(1, check(6));  // 5 missing too: the timer already knows
    EXPECT_EQ(1, wakes);
    clock.advance(1);
    m.Scan();
    EXPECT_EQ(1u, m.ScanCount());
    EXPECT_EQ((std::vector<uint16_t>{3, 5}), sender.Requests());
    // Still counting towards the give-up: the next step has work.
    EXPECT_EQ(clock.nowMs() + 40, m.NextScanMs());
}

TEST_F(Manager, TakesTheEnginesPacketBuffer) {
    ASSERT_EQ(1, m_.CreateReceiveBuffer(3, 42, 1, 512, true));
    RtpPacketBuffer p(100);
    p.SetSSRC(42);
    p.SetSequenceNumber(7);
    p.SetPayloadType(29);
    ASSERT_EQ(1, p.SetPayloadSize(100));
    EXPECT_EQ(1, m_.ReceiveCheck(p));
    EXPECT_EQ(0, m_.ReceiveCheck(p));
    ASSERT_EQ(1, m_.CreateSendBuffer(42, 1, 512));
    EXPECT_EQ(1, m_.StoreSentPacket(p));
    EXPECT_EQ(1, m_.Resend(1, 42, 7, "127.0.0.1", 9, 0));
    ASSERT_EQ(1u, s_.sent.size());
    EXPECT_EQ(112u, s_.sent[0].bytes.size());
}

}  // namespace
