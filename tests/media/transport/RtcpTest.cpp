#include <gtest/gtest.h>

#include <vector>

#include "localservice/common/Bytes.h"
#include "media/engine/rtp/RtcpPackets.h"
#include "media/engine/session/MediaServer.h"
#include "media/engine/transfer/CRXTransfer.h"
#include "tests/media/transport/TransferFixture.h"

namespace {

// Gathers the blocks in the order the walker reports them; an empty result means that nothing was
// accepted.
std::vector<RtcpReportBlock> Walk(const ls::Bytes& b) {
    std::vector<RtcpReportBlock> out;
    RtcpHandleCompound(b.data(), b.size(), [&](const RtcpReportBlock& x) { out.push_back(x); });
    return out;
}

// One 24-byte block: SSRC 42, fraction lost, 24-bit total lost, highest sequence, jitter, last
// sender report and the delay since it. With 8 bytes of header and sender SSRC that is 32 bytes,
// hence length 7 in the packets below.
const char* kBlock =
    "00 00 00 2a | 40 | 00 00 05 | 00 01 00 09 | 00 00 00 03 | 12 34 56 78 | 00 00 00 00";

TEST(Rtcp, CompoundIsWalkedPacketByPacket) {
    // Four packets, two blocks: the 12-byte SDES packet is stepped over by its length, and the
    // last one starts with 0x41, whose version bits end the walk before its block.
    ls::Bytes b = ls::unhex(std::string("81 c9 00 07 | 00 00 00 00 | ") + kBlock +
                            "| 81 ca 00 02 | 00 00 00 00 | 01 01 30 00"  // SDES
                            "| 81 c9 00 07 | 00 00 00 00 | " +
                            kBlock + "| 41 c9 00 07 | 00 00 00 00 | " + kBlock);  // version 1: stop
    auto blocks = Walk(b);
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ(42u, blocks[0].ssrc);
    EXPECT_EQ(0x40, blocks[0].fractionLost);
    EXPECT_EQ(5u, blocks[0].cumulativeLost);
    EXPECT_EQ(0x00010009u, blocks[0].extendedHighest);
    EXPECT_EQ(0x12345678u, blocks[0].lastSr);
}

// The length field decides, not the bytes present: 6 means 28 bytes, which leaves 20 for the block
// although 24 follow, and 13 means 56 bytes where the datagram has 32.
TEST(Rtcp, MalformedReportsRaiseNothing) {
    // Fewer than 24 block bytes.
    EXPECT_TRUE(Walk(ls::unhex("81 c9 00 06 | 00 00 00 00 | 00 00 00 2a 00 00 00 00 00 00 00 00 "
                               "00 00 00 00 00 00 00 00 00 00 00 00"))
                    .empty());
    // A length beyond the datagram.
    EXPECT_TRUE(Walk(ls::unhex(std::string("81 c9 00 0d | 00 00 00 00 | ") + kBlock)).empty());
    // Sender reports are not read.
    EXPECT_TRUE(Walk(ls::unhex(std::string("81 c8 00 07 | 00 00 00 00 | ") + kBlock)).empty());
    // Two bytes are too few even for the 4-byte packet header.
    EXPECT_TRUE(Walk(ls::unhex("81 c9")).empty());
}

// The arguments are packets received and packets lost, the result lost * 256 / total: 1 of 4 gives
// 64 and 1 of 3 gives 85, rounded down. No packets at all gives 0 without a division, and total
// loss reads as 0 too.
TEST(Rtcp, FractionLost) {
    EXPECT_EQ(0, RtcpFractionLost(0, 0));
    EXPECT_EQ(0, RtcpFractionLost(0, 10));  // 256 truncated to 8 bits
    EXPECT_EQ(64, RtcpFractionLost(3, 1));
    EXPECT_EQ(85, RtcpFractionLost(2, 1));
}

// With no sender set the probe cannot go out, and it must not stay in the list as outstanding.
TEST(Rtcp, ProbeWithoutASenderFails) {
    MediaServerList list;
    EXPECT_EQ(0, list.Probe(1, "127.0.0.1", 9));
    EXPECT_EQ(0u, list.Count());
}

// Probes from the transfer to several stand-in ports; their answers come
// back through the transfer's receive path and are matched.
class Probes : public transfertest::TwoEnds {
  protected:
    void SetUp() override {
        // The base comes first: the lines below use the core it sets up.
        TwoEnds::SetUp();
        list_.SetSender([this](const uint8_t* d, int n, const char* a, uint16_t p) {
            return transfer_->SendRaw(d, n, a, p, 0);
        });
        // Without this filter the answers would be dropped as foreign, because the probed ports
        // are not the transfer's peers.
        core().SetRtcpPeerFilter(
            [this](const char* a, uint16_t p) { return list_.HasProbeFor(a, p); });
    }
    // What the receive path does with a delivered report: one record per block.
    std::vector<STRU_RTT_RESULT> MatchDelivered(size_t from) {
        std::vector<STRU_RTT_RESULT> matched;
        auto all = rec_.delivered();
        for (size_t i = from; i < all.size(); ++i) {
            auto& d = all[i];
            RtcpHandleCompound(d.bytes.data(), d.bytes.size(), [&](const RtcpReportBlock& b) {
                STRU_RTT_RESULT r;
                // The address and the block are borrowed for the Match call; the block ends with
                // the callback, so the stored copy has null in both places.
                r.address = d.address.c_str();
                r.port = d.port;
                r.block = &b;
                if (list_.Match(&r)) matched.push_back({nullptr, r.port, r.rttMs, nullptr});
            });
        }
        return matched;
    }
    MediaServerList list_{clock_};
};

TEST_F(Probes, AnswersFromSeveralPortsMatchTheirOwnProbes) {
    const uint16_t a = server_.addProbePort(false);
    const uint16_t b = server_.addProbePort(false);
    ASSERT_EQ(1, list_.Probe(10, "127.0.0.1", a));
    clock_.advance(5);
    ASSERT_EQ(1, list_.Probe(11, "127.0.0.1", b));
    // Both probes have to be at the server before it is told to answer, or one would get no
    // answer.
    ASSERT_TRUE(server_.waitUntil([&] { return server_.probesTaken() == 2; }));
    clock_.advance(37);
    server_.answerProbes();
    ASSERT_TRUE(rec_.log.waitFor("rtcp", 2));
    auto matched = MatchDelivered(0);
    ASSERT_EQ(2u, matched.size());
    // The probe to a went out 5 ms before the one to b, and both are answered 37 ms later: 5 + 37
    // = 42 for a and 37 for b. Swapped matches would show here.
    for (auto& m : matched) EXPECT_EQ(m.port == a ? 42 : 37, m.rttMs);
    EXPECT_EQ(0u, list_.Count());
}

TEST_F(Probes, ASecondAnswerAndAnAnswerFromAnotherPortMatchNothing) {
    const uint16_t a = server_.addProbePort(false);
    const uint16_t other = server_.addProbePort(false);
    ASSERT_EQ(1, list_.Probe(10, "127.0.0.1", a));
    ASSERT_TRUE(server_.waitUntil([&] { return server_.probesTaken() == 1; }));
    // The probe's report as it went out, echoed from the wrong port.
    ls::Bytes probe;
    // Keeps the bytes of the probe that arrived at port a; its timestamp is needed for the report
    // built below.
    for (auto& r : server_.received())
        if (r.localPort == a) probe = r.bytes;
    ls::Writer w(ls::Order::Big);
    // A receiver report by hand: header, sender SSRC, then four zero words of the block. Next come
    // bytes 10 to 13 of the probe, the middle 32 bits of its NTP time, as the last-sender-report
    // field, and a zero delay.
    w.u8(0x81).u8(201).u16(7).u32(0).u32(0).u32(0).u32(0).u32(0);
    w.raw(probe.data() + 10, 4).u32(0);
    // Not a peer yet: no probe outstanding to "other".
    server_.sendRawFrom(other, w.bytes());
    ASSERT_TRUE(
        rctest::waitUntil([&] { return core().DataTransfer()->Counters().droppedForeign == 1; }));
    server_.answerProbes();
    ASSERT_TRUE(rec_.log.waitFor("rtcp", 1));
    EXPECT_EQ(1u, MatchDelivered(0).size());
    // The same answer again matches nothing; and the server is no peer now.
    clock_.advance(1000);  // a later probe carries other NTP bits
    // The new probe makes port a a peer again, so the old answer passes the filter and has to be
    // refused by its timestamp instead.
    ASSERT_EQ(1, list_.Probe(12, "127.0.0.1", a));
    ASSERT_TRUE(server_.waitUntil([&] { return server_.probesTaken() == 2; }));
    server_.sendRawFrom(a, w.bytes());  // the old middle bits
    ASSERT_TRUE(rec_.log.waitFor("rtcp", 2));
    // Starts at 1 to skip the report matched above. The replay matches nothing, and probe 12 stays
    // outstanding.
    EXPECT_EQ(0u, MatchDelivered(1).size());
    EXPECT_EQ(1u, list_.Count());
    list_.Clear();
    EXPECT_FALSE(list_.HasProbeFor("127.0.0.1", a));
}

}  // namespace
