// The transfer against the media stand-in on loopback, on a manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "localservice/common/Bytes.h"
#include "tests/media/transport/TransferFixture.h"

namespace {

using transfertest::TwoEnds;

ls::Bytes Rtp(uint8_t pt, uint16_t seq, uint32_t ssrc = 0, uint32_t ts = 0, size_t payload = 8,
              bool ext = false, uint16_t extValue = 0, bool marker = false) {
    ls::RtpHeader h;
    h.payloadType = pt;
    h.sequence = seq;
    h.ssrc = ssrc;
    h.timestamp = ts;
    h.extension = ext;
    h.extensionValue = extValue;
    h.marker = marker;
    return ls::makeRtp(h, ls::Bytes(payload, 0x5a));
}

// Counts datagrams, not distinct packets: an original and its resends share payload type and
// sequence number, so the result is 1 plus the number of resends. The sequence number is
// little-endian and the marker bit is ignored.
size_t CountFromClient(ls::MediaService& s, uint8_t pt, uint16_t seq) {
    size_t n = 0;
    for (auto& r : s.received())
        if (r.bytes.size() >= 4 && (r.bytes[1] & 0x7f) == pt &&
            (r.bytes[2] | r.bytes[3] << 8) == seq)
            ++n;
    return n;
}

TEST_F(TwoEnds, AnAcknowledgedRecordIsNotResent) {
    ASSERT_EQ(1, transfer_->SendControl("127.0.0.1", server_.port(), 0, "\x01\x00", 2, 1, 3));
    // Waits on the client's counter, because the record reaching the server does not yet mean that
    // the acknowledgement has come back.
    ASSERT_TRUE(rctest::waitUntil(
        [&] { return core().DataTransfer()->Counters().acknowledgementsTaken == 1; }));
    EXPECT_EQ(0u, core().DataTransfer()->ResendTable().Size());
    const uint16_t seq = server_.controlRecords().at(0).sequence;
    // Each step goes past the 800 ms resend interval, so a record still in the table would be sent
    // again on both passes.
    Advance(801);
    Advance(801);
    EXPECT_EQ(1u, server_.copiesOf(seq));
}

TEST_F(TwoEnds, AnUnacknowledgedRecordIsResentInBurstsThenGivenUp) {
    server_.setAcknowledge(false);
    ASSERT_EQ(1, transfer_->SendControl("127.0.0.1", server_.port(), 0, "\x64\x00", 2, 10, 3));
    ASSERT_TRUE(server_.waitUntil([&] { return server_.controlRecords().size() == 1; }));
    const uint16_t seq = server_.controlRecords()[0].sequence;
    ASSERT_TRUE(server_.waitUntil([&] { return server_.copiesOf(seq) == 10; }));
    Advance(800);  // not yet: more than the interval must pass
    EXPECT_EQ(10u, server_.copiesOf(seq));
    Advance(300);  // the next pass, at least 300 ms after the last one
    ASSERT_TRUE(server_.waitUntil([&] { return server_.copiesOf(seq) == 20; }));
    Advance(801);
    ASSERT_TRUE(server_.waitUntil([&] { return server_.copiesOf(seq) == 30; }));
    // The record leaves the table with its third burst; no acknowledgement is needed to remove it.
    EXPECT_EQ(0u, core().DataTransfer()->ResendTable().Size());
    Advance(2000);
    // A later burst would have been sent on the pass that just ran; the ack
    // below is a datagram behind it on the same socket.
    server_.sendControl(9, ls::unhex("00 00"), true);
    ASSERT_TRUE(server_.waitUntil([&] { return server_.acknowledgementsFromClient() == 1; }));
    EXPECT_EQ(30u, server_.copiesOf(seq));
    // The stand-in handed the record on once.
    EXPECT_EQ(1u, server_.controlRecords().size());
}

TEST_F(TwoEnds, AnEarlyAcknowledgementCancelsTheResends) {
    server_.setAcknowledge(false);
    ASSERT_EQ(1, transfer_->SendControl("127.0.0.1", server_.port(), 0, "\x64\x00", 2, 10, 3));
    ASSERT_TRUE(server_.waitUntil([&] { return server_.controlRecords().size() == 1; }));
    const uint16_t seq = server_.controlRecords()[0].sequence;
    // Automatic acknowledgement is off, so this is the only one the client gets for the record.
    server_.acknowledge(seq);
    ASSERT_TRUE(
        rctest::waitUntil([&] { return core().DataTransfer()->ResendTable().Size() == 0; }));
    // Without the acknowledgement these two passes would bring the copies to 30; the count below
    // stays at the first burst's 10.
    Advance(801);
    Advance(801);
    server_.sendControl(9, ls::unhex("00 00"), true);
    ASSERT_TRUE(server_.waitUntil([&] { return server_.acknowledgementsFromClient() == 1; }));
    EXPECT_EQ(10u, server_.copiesOf(seq));
    // An acknowledgement for a record that is gone is ignored.
    server_.acknowledge(seq);
    server_.acknowledge(static_cast<uint16_t>(seq + 100));
    EXPECT_EQ(1u, core().DataTransfer()->Counters().acknowledgementsTaken.load());
}

// Two rules are crossed here: payload type 104 is delivered and 110 is kept inside the engine,
// while an acknowledgement needs both the extension and the marker, whichever of the two types it
// is.
TEST_F(TwoEnds, ControlRecordsAreDeliveredAndAcknowledgedOnlyWhenTheyAsk) {
    server_.sendControl(500, ls::unhex("14 00 aa"), true, true);   // extension + marker
    server_.sendControl(501, ls::unhex("14 00 bb"), true, false);  // extension only
    server_.sendRaw(Rtp(110, 502));                                // engine-internal, plain
    server_.sendRaw(Rtp(110, 503, 0, 0, 4, true, 0, true));        // engine-internal, asks
    server_.sendControl(504, ls::unhex("14 00 cc"), false);
    // Record 504 is sent last on the same socket, so once it is logged the four before it have
    // been through the receive path.
    ASSERT_TRUE(rec_.log.waitFor("pt104:504"));
    // The two are for 500 and 503, the datagrams carrying both extension and marker.
    ASSERT_TRUE(server_.waitUntil([&] { return server_.acknowledgementsFromClient() == 2; }));
    EXPECT_EQ(1u, rec_.log.count("pt104:500"));
    EXPECT_EQ(1u, rec_.log.count("pt104:501"));
    EXPECT_EQ(0u, rec_.log.count("pt110"));
    EXPECT_EQ(1u, CountFromClient(server_, 110, 500));
    EXPECT_EQ(0u, CountFromClient(server_, 110, 501));
    EXPECT_EQ(0u, CountFromClient(server_, 110, 502));
    EXPECT_EQ(1u, CountFromClient(server_, 110, 503));
}

TEST_F(TwoEnds, SizesOutsideTheLimitsAreDropped) {
    // Datagrams of 12 to 1152 bytes are accepted; 11 is one short of an RTP header and 1153 below
    // is one too many.
    server_.sendRaw(ls::Bytes(11, 0x80));
    ls::Bytes big = Rtp(100, 1, 0, 0, 1153 - 12);
    ASSERT_EQ(1153u, big.size());
    server_.sendRaw(big);
    ls::Bytes most = Rtp(100, 2, 0, 0, 1152 - 12);
    server_.sendRaw(most);
    server_.sendRaw(Rtp(101, 3, 0, 0, 0));  // exactly 12 bytes: routed
    // A header longer than the datagram (15 CSRCs in 12 bytes).
    ls::Bytes lying = Rtp(100, 4, 0, 0, 0);
    // 0x8f is version 2 with a CSRC count of 15, so the header claims 12 + 15 x 4 = 72 bytes in a
    // datagram of 12.
    lying[0] = 0x8f;
    server_.sendRaw(lying);
    server_.sendRaw(Rtp(101, 5, 0, 0, 0));
    // The last datagram sent is a valid one; seeing it means that the ones before it were judged,
    // so the zero counts below are final.
    ASSERT_TRUE(rec_.log.waitFor("pt101:5"));
    EXPECT_EQ(0u, rec_.log.count("pt100:1"));
    EXPECT_EQ(1u, rec_.log.count("pt100:2"));
    EXPECT_EQ(1u, rec_.log.count("pt101:3"));
    EXPECT_EQ(0u, rec_.log.count("pt100:4"));
    // The size drops are the 11-byte and the 1153-byte datagram. The one with the false CSRC count
    // has a valid size and counts as malformed.
    EXPECT_EQ(2u, core().DataTransfer()->Counters().droppedSize.load());
    EXPECT_EQ(1u, core().DataTransfer()->Counters().droppedMalformed.load());
}

// After a read the receive thread pauses, so datagrams that arrive meanwhile
// are taken in one read instead of waking it once each. A pause long past the
// sender's few microseconds would split them at most once more.
TEST_F(TwoEnds, DatagramsArrivingDuringTheReceivePauseAreTakenInOneRead) {
    CRTPDataTransfer& data = *core().DataTransfer();
    server_.sendRaw(Rtp(101, 1, 0, 0, 0));
    ASSERT_TRUE(rec_.log.waitFor("pt101:1"));
    const uint64_t before = data.ReceiveBatches();
    constexpr int kBurst = 20;
    // One read takes at most kBatch datagrams, so a larger burst would need several reads whatever
    // the pause did.
    static_assert(kBurst < CRTPDataTransfer::kBatch);
    for (int i = 0; i < kBurst; ++i) server_.sendRaw(Rtp(101, uint16_t(2 + i), 0, 0, 0));
    ASSERT_TRUE(rec_.log.waitFor("pt101:" + std::to_string(1 + kBurst)));
    EXPECT_LE(data.ReceiveBatches() - before, 2u);
    // The first datagram plus the burst: nothing was lost while the thread paused.
    EXPECT_EQ(uint64_t(1 + kBurst), data.Counters().received.load());
}

// While told to read promptly (a round-trip probe is out), the receive thread
// takes each datagram on arrival and never pauses.
TEST_F(TwoEnds, AfterAProbeTheReceiveThreadReadsWithoutPausing) {
    CRTPDataTransfer& data = *core().DataTransfer();
    server_.sendRaw(Rtp(101, 1, 0, 0, 0));
    // Seeing one pause first shows that the thread does pause in its normal state, which gives the
    // unchanged count below its meaning.
    ASSERT_TRUE(rctest::waitUntil([&] { return data.ReceivePauses() >= 1; }));
    data.ReadPromptlyFor(600'000);
    const uint64_t pauses = data.ReceivePauses();
    for (uint16_t seq = 2; seq <= 6; ++seq) {
        server_.sendRaw(Rtp(101, seq, 0, 0, 0));
        // Waiting for each datagram before sending the next gives the thread five separate
        // occasions to pause.
        ASSERT_TRUE(rec_.log.waitFor("pt101:" + std::to_string(seq)));
    }
    EXPECT_EQ(pauses, data.ReceivePauses());
}

TEST_F(TwoEnds, InjectedLossIsRequestedOldestFirstAndTheHolesFill) {
    ASSERT_EQ(1, transfer_->CreateReceiveBuffer(kServerTerminal, 0x5000, 1, 512, 0));
    ls::LossPlan plan;
    plan.seed = 7;
    plan.dropFirst = {103, 104, 105};
    server_.setLossPlan(plan);
    for (uint16_t s = 100; s <= 110; ++s)
        server_.sendMedia(0x5000, 29, s, s * 10, ls::Bytes(100, 1));
    ASSERT_TRUE(rec_.log.waitFor("pt29:110"));
    // 11 packets less the 3 dropped. The gap is known by now, but requests leave only from a scan,
    // and the manual clock has not moved.
    ASSERT_TRUE(rec_.log.waitFor("pt29:", 8));
    EXPECT_TRUE(server_.resendRequests().empty());
    // One 40 ms step is one scan: it requests the three holes, and the answers bring the
    // deliveries to 11.
    Advance(40);
    ASSERT_TRUE(rec_.log.waitFor("pt29:", 11));
    auto req = server_.resendRequests();
    ASSERT_EQ(3u, req.size());
    EXPECT_EQ((std::pair<uint32_t, uint16_t>{0x5000, 103}), req[0]);
    EXPECT_EQ(104, req[1].second);
    EXPECT_EQ(105, req[2].second);
    // A multiset keeps repeats, so a packet delivered twice would count as 2 and fail the check
    // below.
    std::multiset<std::string> seen;
    for (auto& e : rec_.log.events()) seen.insert(e);
    for (uint16_t s = 100; s <= 110; ++s) EXPECT_EQ(1u, seen.count("pt29:" + std::to_string(s)));
    // Filled: later scans ask for nothing.
    for (int i = 0; i < 3; ++i) Advance(40);
    EXPECT_EQ(3u, server_.resendRequests().size());
}

TEST_F(TwoEnds, UnansweredHolesAreRequestedOnTheScanScheduleThenGivenUp) {
    ASSERT_EQ(1, transfer_->CreateReceiveBuffer(kServerTerminal, 0x6000, 0, 256, 0));
    // Sent around the stand-in's window, so its answers never come.
    server_.sendRaw(Rtp(11, 200, 0x6000, 0));
    server_.sendRaw(Rtp(11, 204, 0x6000, 80));
    ASSERT_TRUE(rec_.log.waitFor("pt11:204"));
    // Totals after each 40 ms scan. The three holes are requested on scans 1, 3, 5, 7 and 9, which
    // makes 5 x 3 = 15, and then given up, so the total stays at 15.
    const size_t expected[] = {3, 3, 6, 6, 9, 9, 12, 12, 15, 15, 15, 15};
    for (size_t cumulative : expected) {
        Advance(40);
        // The wait accepts more than the expected total, the comparison after it does not.
        ASSERT_TRUE(
            server_.waitUntil([&] { return server_.resendRequests().size() >= cumulative; }));
        EXPECT_EQ(cumulative, server_.resendRequests().size());
    }
    auto req = server_.resendRequests();
    // Each round asks for its holes oldest first, so the list repeats in groups of three.
    for (size_t i = 0; i < req.size(); i += 3) {
        EXPECT_EQ(201, req[i].second);
        EXPECT_EQ(202, req[i + 1].second);
        EXPECT_EQ(203, req[i + 2].second);
    }
}

TEST_F(TwoEnds, DatagramsFromAForeignSenderAreCountedAndDropped) {
    ASSERT_EQ(1, transfer_->CreateReceiveBuffer(kServerTerminal, 0x7000, 1, 512, 0));
    const uint16_t foreign = server_.addSocket();
    const uint16_t prober = server_.addProbePort();
    server_.sendRawFrom(foreign, Rtp(29, 1, 0x7000));
    server_.sendRawFrom(foreign, Rtp(104, 2, 0, 0, 4, true, 0, true));
    server_.sendRawFrom(foreign, Rtp(103, 3, 0x7000));
    server_.sendRawFrom(foreign, Rtp(105, 4, 0x7000));
    server_.sendRawFrom(prober, ls::unhex("81 c9 00 07 | 00 00 00 00 | 00 00 00 00 00 00 00 00 "
                                          "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    // All five kinds are dropped by sender: media, a control record that asks for acknowledgement,
    // type 103, a resend request and RTCP.
    ASSERT_TRUE(
        rctest::waitUntil([&] { return core().DataTransfer()->Counters().droppedForeign == 5; }));
    // The same from the media server goes through.
    server_.sendRaw(Rtp(29, 1, 0x7000));
    // This packet has the same channel and sequence number as the foreign one. It would be refused
    // as a duplicate had that one entered the receive buffer.
    ASSERT_TRUE(rec_.log.waitFor("pt29:1"));
    EXPECT_EQ(1u, rec_.log.events().size());
    // Nothing arrived on the foreign port, so its control record got no acknowledgement and its
    // resend request no answer.
    for (auto& r : server_.received()) EXPECT_NE(foreign, r.localPort);
    // With a probe outstanding to the prober, its RTCP is taken (and only RTCP).
    core().SetRtcpPeerFilter(
        [&](const char* a, uint16_t p) { return std::string(a) == "127.0.0.1" && p == prober; });
    server_.sendRawFrom(prober, ls::unhex("81 c9 00 07 | 00 00 00 00 | 00 00 00 00 00 00 00 00 "
                                          "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    server_.sendRawFrom(prober, Rtp(29, 2, 0x7000));
    ASSERT_TRUE(rec_.log.waitFor("rtcp"));
    // The sixth drop is the prober's media packet: the filter lets RTCP in and leaves the rest of
    // that sender's datagrams foreign.
    ASSERT_TRUE(
        rctest::waitUntil([&] { return core().DataTransfer()->Counters().droppedForeign == 6; }));
    // A server being joined can be allowed by address.
    core().AllowPeer("127.0.0.1", foreign);
    server_.sendRawFrom(foreign, Rtp(100, 9));
    ASSERT_TRUE(rec_.log.waitFor("pt100:9"));
}

TEST_F(TwoEnds, AStallIsReportedOnlyWithReceiveBuffers) {
    // More than 5 seconds pass without a packet, but with no receive buffer open nothing is
    // expected and no event comes.
    Advance(5001);
    EXPECT_EQ(0u, rec_.log.count("event4"));
    ASSERT_EQ(1, transfer_->CreateReceiveBuffer(kServerTerminal, 0x8000, 1, 512, 0));
    ASSERT_EQ(1, transfer_->CreateReceiveBuffer(kServerTerminal, 0x8001, 0, 256, 0));
    for (uint16_t s = 0; s < 4; ++s) server_.sendMedia(0x8000, 29, s, s, ls::Bytes(4, 0));
    ASSERT_TRUE(rec_.log.waitFor("pt29:3"));
    Advance(5001);
    // The event carries the number of packets that came in the period. Only one of the two
    // channels had any, yet there is a single event with the total of 4.
    ASSERT_TRUE(rec_.log.waitFor("event4:4"));
    for (uint16_t s = 4; s < 9; ++s) server_.sendMedia(0x8000, 29, s, s, ls::Bytes(4, 0));
    ASSERT_TRUE(rec_.log.waitFor("pt29:8"));
    // Five packets in the period are enough, so the count of events stays at 1; four were not.
    Advance(5001);
    EXPECT_EQ(1u, rec_.log.count("event4"));
    Advance(5001);
    // A period with no packets at all is reported with 0.
    ASSERT_TRUE(rec_.log.waitFor("event4:0"));
}

TEST_F(TwoEnds, ResendRequestsAreAnsweredFromTheSendBuffer) {
    ASSERT_EQ(1, transfer_->CreateSendBuffer(0x90, 0, 256));
    ASSERT_EQ(1, transfer_->CreateSendBuffer(0x91, 1, 512));
    ls::Bytes a = Rtp(11, 300, 0x90), v = Rtp(29, 300, 0x91);
    // SendRtpPacket also stores the packet in the send buffer of its SSRC, from which the requests
    // below are answered.
    ASSERT_EQ(1, transfer_->SendRtpPacket("127.0.0.1", server_.port(), 0, a.data(),
                                          static_cast<int>(a.size())));
    ASSERT_EQ(1, transfer_->SendRtpPacket("127.0.0.1", server_.port(), 0, v.data(),
                                          static_cast<int>(v.size())));
    server_.sendResendRequest(0x90, 300);     // 8-byte form
    server_.sendResendRequest(0x91, 300, 6);  // 6-byte form
    server_.sendResendRequest(0x91, 300, 4);  // too short to hold a sequence number
    server_.sendResendRequest(0x91, 299);     // never sent
    // The original and two resends: a buffer created with 0 as its second argument answers a
    // request twice, one created with 1 answers once.
    ASSERT_TRUE(server_.waitUntil([&] { return CountFromClient(server_, 11, 300) == 3; }));
    ASSERT_TRUE(server_.waitUntil([&] { return CountFromClient(server_, 29, 300) == 2; }));
    // This record follows the four requests on the same socket, so its acknowledgement shows that
    // they were handled before the final count.
    server_.sendControl(9, ls::unhex("00 00"), true);
    ASSERT_TRUE(server_.waitUntil([&] { return server_.acknowledgementsFromClient() == 1; }));
    EXPECT_EQ(2u, CountFromClient(server_, 29, 300));
    // Resend requests are used up inside the transfer and do not reach the data callback.
    EXPECT_EQ(0u, rec_.log.count("pt105"));
}

TEST_F(TwoEnds, RtcpIsDeliveredUnchanged) {
    ls::Bytes rr = ls::unhex(
        "81 c9 00 07 | 00 00 00 01 | 00 00 50 00 40 00 00 03 00 00 00 10 "
        "00 00 00 00 00 00 00 00 00 00 00 00");
    server_.sendRaw(rr);
    ASSERT_TRUE(rec_.log.waitFor("rtcp"));
    // Comparing the whole datagram shows that the transfer passes RTCP on as it came, without
    // parsing it into something else.
    EXPECT_EQ(rr, rec_.delivered().at(0).bytes);
}

TEST_F(TwoEnds, SendsRefuseOversizedDataAndAStoppedTransfer) {
    std::vector<char> data(1025, 0);
    // 1024 bytes is the largest record accepted; 1025 is refused with 0.
    EXPECT_EQ(0, transfer_->SendControl("127.0.0.1", server_.port(), 0, data.data(), 1025, 1, 3));
    EXPECT_EQ(1, transfer_->SendControl("127.0.0.1", server_.port(), 0, data.data(), 1024, 1, 1));
    // After Stop the calls return 0 while the object still exists, so a late caller gets a
    // refusal. TearDown still calls Close afterwards.
    transfer_->Stop();
    EXPECT_EQ(0, transfer_->SendControl("127.0.0.1", server_.port(), 0, data.data(), 4, 1, 1));
    EXPECT_EQ(0, transfer_->SendRaw(data.data(), 4, "127.0.0.1", server_.port(), 0));
    EXPECT_EQ(0, transfer_->AddTerminal(1));
}

}  // namespace
