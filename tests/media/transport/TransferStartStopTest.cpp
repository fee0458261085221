// Opening and closing the transfer many times, with traffic in flight: every
// close joins both threads in bounded time (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "localservice/media/MediaService.h"
#include "media/engine/transfer/CTransfer.h"
#include "platform/foundation/Clock.h"
#include "tests/media/transport/TransferFixture.h"

namespace {

// One sender thread runs across all the cycles, so packets can arrive while a transfer is opening,
// running or closing. The flag and the port are atomic because the two threads share them without
// a lock.
TEST(TransferStartStop, TwoHundredCyclesWithTrafficInFlight) {
    platform::ManualClock clock;
    ls::MediaService server;
    transfertest::Recorder rec;
    std::atomic<bool> done{false};
    std::atomic<int> port{0};
    // The stand-in keeps sending to whatever port the transfer last had.
    std::thread traffic([&] {
        uint16_t seq = 0;
        while (!done) {
            // The port is 0 until the first Open has succeeded, so nothing is sent before there is
            // a target. Later it keeps the last number through Close, so packets also arrive at a
            // port that has just been closed.
            if (port) {
                server.setClient("127.0.0.1", static_cast<uint16_t>(port.load()));
                server.sendMedia(0x42, 29, seq, seq, ls::Bytes(200, 3));
                ++seq;
                server.sendControl(seq, ls::Bytes{1, 0}, true);
            }
            std::this_thread::yield();
        }
    });
    // Chosen once, so each cycle asks again for the port the cycle before has just released.
    const uint16_t base = transfertest::FreeUdpPort();
    for (int i = 0; i < 200; ++i) {
        CTransfer t(clock);
        t.SetDataCallback(&transfertest::Recorder::OnData, &rec);
        ASSERT_EQ(1, t.Open("127.0.0.1", base)) << i;
        t.SetEventCallback(&transfertest::Recorder::OnEvent, &rec);
        ASSERT_EQ(1, t.AddTerminal(1));
        ASSERT_EQ(1, t.SetTerminalAddress(1, "127.0.0.1", server.port(), 0));
        ASSERT_EQ(1, t.CreateReceiveBuffer(1, 0x42, 1, 1024, 0));
        port = t.GetLocalPort();
        t.SendControl("127.0.0.1", server.port(), 0, "\x01\x00", 2, 2, 3);
        clock.advance(900);
        // Odd cycles stop and then close, even cycles close straight from the running state; Close
        // has to cope with both.
        if (i % 2) t.Stop();
        t.Close();
        EXPECT_EQ(nullptr, t.Socket());
    }
    // The sender leaves its loop only when it sees this flag, so it must be set before the join.
    // The server is stopped last because the thread uses it until then.
    done = true;
    traffic.join();
    server.stop();
}

TEST(TransferStartStop, ReopensAfterAStop) {
    platform::ManualClock clock;
    CTransfer t(clock);
    ASSERT_EQ(1, t.Open("127.0.0.1", transfertest::FreeUdpPort()));
    t.Stop();
    // A stopped transfer refuses terminals with 0; a second Open on the same object makes
    // AddTerminal return 1 again.
    EXPECT_EQ(0, t.AddTerminal(1));
    ASSERT_EQ(1, t.Open("127.0.0.1", transfertest::FreeUdpPort()));
    EXPECT_EQ(1, t.AddTerminal(1));
    t.Close();
}

TEST(TransferStartStop, OpenMovesOnWhenThePortIsTaken) {
    platform::ManualClock clock;
    CTransfer first(clock), second(clock);
    const uint16_t port = transfertest::FreeUdpPort();
    ASSERT_EQ(1, first.Open("127.0.0.1", port));
    // Asking for a port that is already held must still succeed, on a higher one. If the first
    // transfer sits on 40000, the second may land on 40001 to 40049.
    ASSERT_EQ(1, second.Open("127.0.0.1", first.GetLocalPort()));
    EXPECT_GT(second.GetLocalPort(), first.GetLocalPort());
    EXPECT_LE(second.GetLocalPort(), first.GetLocalPort() + 49);
    second.Close();
    first.Close();
}

}  // namespace

namespace {

// Returns 0 when the file cannot be opened or holds no number, which the caller takes as an
// unknown limit.
int RmemMax() {
    FILE* f = fopen("/proc/sys/net/core/rmem_max", "r");
    int v = 0;
    if (f) {
        if (fscanf(f, "%d", &v) != 1) v = 0;
        fclose(f);
    }
    return v;
}

// Three aligned 1280x720 key frames overflowed the old 64 KB buffer; the
// buffer now holds three of the largest compressed frames, or as much as
// the system allows.
TEST(TransferStartStop, ReceiveBufferHoldsThreeMicsOfTheLargestPicture) {
    platform::ManualClock clock;
    CTransfer t(clock);
    EXPECT_EQ(t.ReceiveBufferBytes(), 0);
    ASSERT_EQ(1, t.Open("127.0.0.1", transfertest::FreeUdpPort()));
    // 1280 * 720 * 3 / 4 is 691200 bytes for one picture, so the constant must be at least
    // 2073600.
    EXPECT_GE(CTransfer::kReceiveBufferBytes, 3 * (1280 * 720 * 3 / 4));
    const int cap = RmemMax();
    // The system may grant less than was asked for, so the smaller of the two numbers is expected.
    // With an unknown limit this becomes 0 and the next check alone sets the floor.
    EXPECT_GE(t.ReceiveBufferBytes(), std::min(CTransfer::kReceiveBufferBytes, cap > 0 ? cap : 0));
    EXPECT_GT(t.ReceiveBufferBytes(), 65536);
    t.Close();
}

}  // namespace
