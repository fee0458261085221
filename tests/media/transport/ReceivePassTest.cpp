// One receive pass of the transfer, handed datagrams as the socket's batch
// read gives them: the media packets in a row go on together, with their
// sender as numbers, and everything else in its place between them, so no
// record overtakes media that came before it; foreign senders are dropped.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "localservice/common/Bytes.h"
#include "localservice/media/MediaService.h"
#include "media/engine/sockets/CUDPSocket.h"
#include "media/engine/transfer/CTransfer.h"
#include "platform/foundation/Clock.h"

namespace {

// The terminal is registered with this one port, so a datagram from 4322 on the same address
// counts as foreign.
constexpr int64_t kServerTerminal = 77;
constexpr uint16_t kServerPort = 4321;

// The 20 filler bytes carry no meaning: the log tells packets apart by payload type, SSRC and
// sequence.
ls::Bytes Rtp(uint8_t payloadType, uint16_t seq, uint32_t ssrc) {
    ls::RtpHeader h;
    h.payloadType = payloadType;
    h.sequence = seq;
    h.ssrc = ssrc;
    return ls::makeRtp(h, ls::Bytes(20, 0x5a));
}

// A receiver report with one zero report block (32 bytes).
ls::Bytes ReceiverReport() {
    // 0x81 is version 2 with one report block, and 201 is a receiver report. The length counts
    // 32-bit words less one: 7 stands for 8 * 4 = 32 bytes.
    ls::Bytes b{0x81, 201, 0x00, 0x07};
    b.resize(32, 0);
    return b;
}

// The callbacks write one line per call, so the list shows both the order and what was handed on
// together. Add takes the mutex itself; callers must not hold it.
struct Log {
    std::mutex mutex;
    std::vector<std::string> lines;
    void Add(std::string line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::move(line));
    }
    static void OnData(void* ctx, const uint8_t* data, int length, const char* address,
                       uint16_t port, uint16_t) {
        // RTCP puts its type in the whole second byte, while RTP keeps a marker in the top bit.
        // The range is therefore tested before the & 0x7f, which would turn 201 into 73.
        const bool rtcp = length >= 2 && data[1] >= 200 && data[1] <= 204;
        const std::string what = rtcp ? "rtcp"
                                      : "pt" + std::to_string(data[1] & 0x7f) + ":" +
                                            std::to_string(data[2] | data[3] << 8);
        static_cast<Log*>(ctx)->Add(what + " from " + address + ":" + std::to_string(port));
    }
    static void OnMedia(void* ctx, const transfer::ReceivedPacket* packets, int count, uint16_t) {
        std::string line = "media";
        for (int i = 0; i < count; ++i) {
            const auto& p = packets[i];
            line += " " + std::to_string(p.view.Ssrc()) + ":" + std::to_string(p.view.Sequence());
            // The address is compared in network order and the port in host order. A wrong sender
            // adds a "?", which no expected line has, so the comparison fails.
            if (p.address != htonl(INADDR_LOOPBACK) || p.port != kServerPort) line += "?";
        }
        static_cast<Log*>(ctx)->Add(line);
    }
};

TEST(ReceivePass, MediaInARowGoesOnTogetherAndEverythingElseInItsPlace) {
    platform::ManualClock clock;
    Log log;
    CTransfer t(clock);
    t.SetDataCallback(&Log::OnData, &log);
    t.SetMediaCallback(&Log::OnMedia, &log);
    // Port 0 lets the system choose; nothing is sent there, as the test hands its datagrams in
    // directly.
    ASSERT_EQ(1, t.Open("127.0.0.1", 0));
    ASSERT_EQ(1, t.AddTerminal(kServerTerminal));
    ASSERT_EQ(1, t.SetTerminalAddress(kServerTerminal, "127.0.0.1", kServerPort, 0));
    // One buffer each for 1 and 2, the SSRCs of the media datagrams below.
    ASSERT_EQ(1, t.CreateReceiveBuffer(kServerTerminal, 1, 0, 256, 0));
    ASSERT_EQ(1, t.CreateReceiveBuffer(kServerTerminal, 2, 1, 512, 0));

    struct Sent {
        ls::Bytes bytes;
        uint32_t address;
        uint16_t port;
    };
    const uint32_t server = htonl(INADDR_LOOPBACK);
    const uint32_t stranger = htonl(0x7f000002);
    // Payload types 11 and 29 are the media. The 106 record ends the first run of three and the
    // report ends the second. In that second run 2:22 has a foreign address and 1:10 is a repeat,
    // which leaves 2:21 alone; 2:23 has a foreign port, so 1:12 stands alone at the end.
    std::vector<Sent> pass = {
        {Rtp(11, 10, 1), server, kServerPort},     {Rtp(29, 20, 2), server, kServerPort},
        {Rtp(11, 11, 1), server, kServerPort},     {Rtp(106, 5, 0), server, kServerPort},
        {Rtp(29, 21, 2), server, kServerPort},     {Rtp(29, 22, 2), stranger, kServerPort},
        {Rtp(11, 10, 1), server, kServerPort},     {ReceiverReport(), server, kServerPort},
        {Rtp(29, 23, 2), server, kServerPort + 1}, {Rtp(11, 12, 1), server, kServerPort},
    };
    std::vector<UdpDatagram> batch(pass.size());
    // The entries point into pass, which must stay unchanged until HandleBatch has returned.
    for (size_t i = 0; i < pass.size(); ++i) {
        batch[i].data = pass[i].bytes.data();
        batch[i].capacity = int(pass[i].bytes.size());
        batch[i].length = int(pass[i].bytes.size());
        batch[i].address = pass[i].address;
        batch[i].port = pass[i].port;
    }
    // With no socket in between, the order and the extent of the pass are fixed and the expected
    // lines can be exact.
    t.Core()->DataTransfer()->HandleBatch(batch.data(), int(batch.size()), 0);
    const std::vector<std::string> expected = {
        "media 1:10 2:20 1:11",
        "pt106:5 from 127.0.0.1:4321",
        "media 2:21",  // the repeat of 1:10 is not passed on
        "rtcp from 127.0.0.1:4321",
        "media 1:12",
    };
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        EXPECT_EQ(log.lines, expected);
    }
    const auto& counters = t.Core()->DataTransfer()->Counters();
    // All ten datagrams count as received, the repeat and the two foreign ones included.
    EXPECT_EQ(counters.received.load(), pass.size());
    EXPECT_EQ(counters.droppedForeign.load(), 2u);  // another address, another port
    t.Close();
}

}  // namespace
