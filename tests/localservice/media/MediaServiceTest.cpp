// The media stand-in on its own, driven by a plain socket with hand-made
// datagrams, so that its reading of the wire is checked apart from the
// client's.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "localservice/common/Bytes.h"
#include "localservice/media/LossSchedule.h"
#include "localservice/media/MediaService.h"
#include "tests/localservice/media/UdpPeer.h"

namespace {

using mediastandin::Peer;

TEST(LossSchedule, IsTheSameForTheSameSeed) {
    ls::LossPlan plan;
    plan.seed = 42;
    plan.lossPercent = 10;
    plan.duplicatePercent = 5;
    plan.reorderPercent = 5;
    ls::LossSchedule a(plan), b(plan);
    int drops = 0;
    for (uint16_t i = 0; i < 1000; ++i) {
        auto fa = a.next(i);
        EXPECT_EQ(fa, b.next(i));
        drops += fa == ls::LossSchedule::Fate::Drop;
    }
    EXPECT_GT(drops, 50);
    EXPECT_LT(drops, 150);
    plan.dropFirst = {7};
    ls::LossSchedule c(plan);
    for (uint16_t i = 0; i < 7; ++i) c.next(i);
    EXPECT_EQ(ls::LossSchedule::Fate::Drop, c.next(7));
}

TEST(MediaService, AcknowledgesAskingRecordsAndHandsEachOnOnce) {
    ls::MediaService s;
    Peer client;
    std::vector<uint16_t> handled;
    std::mutex m;
    s.onControl(11, [&](const ls::ControlRecord& r) {
        std::lock_guard<std::mutex> lock(m);
        handled.push_back(r.sequence);
    });
    // PT 104, extension bit with value 0, marker, sequence 0x0102, pack 11.
    ls::Bytes record =
        ls::unhex("90 e8 02 01 | 00 00 00 00 | 00 00 00 00 | 00 00 00 00 | 0b 00 ff");
    client.send(s.port(), record);
    client.send(s.port(), record);
    EXPECT_EQ(ls::unhex("90 6e 02 01 | 00 00 00 00 | 00 00 00 00 | 01 00 00 00 | 45 43 48 4f"),
              client.receive());
    ASSERT_TRUE(s.waitUntil([&] { return s.copiesOf(0x0102) == 2; }));
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(std::vector<uint16_t>{0x0102}, handled);
}

TEST(MediaService, AnswersResendRequestsFromItsWindow) {
    ls::MediaService s;
    Peer client;
    s.setClient("127.0.0.1", client.port());
    ls::LossPlan plan;
    plan.dropFirst = {5};
    s.setLossPlan(plan);
    s.sendMedia(0xabcd, 29, 4, 100, ls::Bytes{1});
    s.sendMedia(0xabcd, 29, 5, 140, ls::Bytes{2});
    s.sendMedia(0xabcd, 29, 6, 180, ls::Bytes{3});
    ls::Bytes first = client.receive();
    ls::Bytes second = client.receive();
    EXPECT_EQ(ls::unhex("80 1d 04 00 | 64 00 00 00 | cd ab 00 00 | 01"), first);
    EXPECT_EQ(6, second[2]);
    // Request for 5: PT 105, payload channel id, sequence, two zeros.
    client.send(s.port(),
                ls::unhex("80 69 00 00 | 00 00 00 00 | cd ab 00 00 | cd ab 00 00 | 05 00 | 00 00"));
    EXPECT_EQ(ls::unhex("80 1d 05 00 | 8c 00 00 00 | cd ab 00 00 | 02"), client.receive());
    ASSERT_TRUE(s.waitUntil([&] { return s.resendRequests().size() == 1; }));
    EXPECT_EQ((std::pair<uint32_t, uint16_t>{0xabcd, 5}), s.resendRequests()[0]);
}

// A service that runs for hours keeps only its recent history, and a reader
// of resend requests by number neither misses one nor reads one twice.
TEST(MediaService, KeepsARecentHistoryAndNumbersResendRequests) {
    ls::MediaService s;
    s.setHistoryLimit(4);
    Peer client;
    uint64_t next = 0;
    std::vector<uint16_t> seen;
    auto request = [&](uint16_t seq) {
        ls::Writer w(ls::Order::Little);
        w.u8(0x80).u8(105).u16(0).u32(0).u32(0xabcd).u32(0xabcd).u16(seq).u16(0);
        client.send(s.port(), w.bytes());
    };
    auto take = [&] {
        for (auto& r : s.resendRequestsFrom(&next)) seen.push_back(r.second);
    };
    for (uint16_t i = 0; i < 3; ++i) request(i);
    // A datagram is logged as received before it is read as a request, so
    // wait on the requests themselves.
    ASSERT_TRUE(s.waitUntil([&] { return s.resendRequests().size() == 3; }));
    take();
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), seen);
    // Twenty more, read only at the end: the oldest of them are gone, the
    // rest come once, in order.
    for (uint16_t i = 3; i < 23; ++i) request(i);
    ASSERT_TRUE(s.waitUntil([&] {
        auto r = s.resendRequests();
        return !r.empty() && r.back().second == 22;
    }));
    take();
    EXPECT_EQ(next, 23u);
    ASSERT_GE(seen.size(), 3u + 4u);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
    EXPECT_EQ(seen.back(), 22);
    EXPECT_LE(s.resendRequests().size(), 8u);
    EXPECT_LE(s.received().size(), 8u);
    take();
    EXPECT_EQ(seen.back(), 22);  // nothing read twice
    EXPECT_EQ(next, 23u);
}

TEST(MediaService, ChecksTheClientsReceiverReport) {
    ls::MediaService s;
    Peer client;
    // RR with one block, SSRC 1 in host order, then SDES "0@1.2.3.4" (20 bytes).
    client.send(
        s.port(),
        ls::unhex("81 c9 00 07 | 01 00 00 00"
                  "| 00 00 00 2a 10 00 00 02 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 00"
                  "| 81 ca 00 04 | 00 00 00 00 | 01 09 | 30 40 31 2e 32 2e 33 2e 34 | 00"));
    ASSERT_TRUE(s.waitUntil([&] { return s.clientReports().size() == 1; }));
    auto r = s.clientReports()[0];
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_EQ(1u, r.senderSsrcHostOrder);
    ASSERT_EQ(1u, r.blocks.size());
    EXPECT_EQ(42u, r.blocks[0].ssrc);
    EXPECT_EQ(2u, r.blocks[0].cumulativeLost);
    EXPECT_EQ("0@1.2.3.4", r.cname);
    // No padding byte at all: found.
    client.send(s.port(),
                ls::unhex("80 c9 00 01 | 00 00 00 00 | 81 ca 00 03 | 00 00 00 00 | 01 02 | 30 40"));
    ASSERT_TRUE(s.waitUntil([&] { return s.clientReports().size() == 2; }));
    EXPECT_FALSE(s.clientReports()[1].problems.empty());
}

TEST(MediaService, ProbePortsEchoTheMiddleBits) {
    ls::MediaService s;
    Peer client;
    const uint16_t a = s.addProbePort();
    const uint16_t b = s.addProbePort();
    EXPECT_NE(a, b);
    client.send(b, ls::unhex("80 c8 00 06 | 00 00 00 00 | ec de 41 c0 | 1f 7c ed 91 | 00 00 00 00 "
                             "00 00 00 00 00 00 00 00"));
    EXPECT_EQ(
        ls::unhex(
            "81 c9 00 07 | 00 00 00 00 | 00 00 00 00 | 00 | 00 00 00 | 00 00 00 00 | 00 00 00 00"
            "| 41 c0 1f 7c | 00 00 00 00"),
        client.receive());
}

// Hostile or gone peers: no media to a client that went silent or left; a
// word from a silent client, or a new join, brings the stream back.
TEST(MediaService, StopsStreamingToAClientThatWentSilentOrLeft) {
    ls::MediaService service;
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    service.setNowForTest([&] { return now; });
    service.setClientTimeout(std::chrono::seconds(30));
    Peer client;
    ls::RtpHeader h;
    h.payloadType = 104;
    const ls::Bytes hello = ls::makeRtp(h, ls::Writer().u16(70).take());
    client.send(service.port(), hello);
    ASSERT_TRUE(service.waitUntil([&] { return service.received().size() == 1; }));
    auto mediaArrives = [&](uint16_t seq) {
        service.sendMedia(7, 29, seq, 1000, ls::Bytes(20, 1));
        const ls::Bytes b = client.receive();
        return !b.empty() && ls::readRtpHeader(b).sequence == seq;
    };
    EXPECT_TRUE(mediaArrives(1));
    now += std::chrono::seconds(31);
    service.sendMedia(7, 29, 2, 1000, ls::Bytes(20, 1));
    EXPECT_EQ(service.mediaWithheld(), 1u);
    client.send(service.port(), hello);  // a keep-alive: back
    ASSERT_TRUE(service.waitUntil([&] { return service.received().size() == 2; }));
    EXPECT_TRUE(mediaArrives(3));
    service.forgetClient();  // the leave
    service.sendMedia(7, 29, 4, 1000, ls::Bytes(20, 1));
    EXPECT_EQ(service.mediaWithheld(), 2u);
    EXPECT_FALSE(service.mayStream());
    service.setClient("127.0.0.1", client.port());  // a new join
    EXPECT_TRUE(mediaArrives(5));
}

}  // namespace
