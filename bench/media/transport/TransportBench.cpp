// Receive-path throughput and allocations per packet.
//
// BM_LoopbackFlood: a plain UDP socket floods the transfer with synthetic
// video packets (in bursts, so that loopback never overflows the receive
// buffer) until each iteration's packets are delivered to the data callback.
// BM_ReceiveCheck: the transfer-buffer check alone, without sockets: the
// reference the flood's cost is read against.
// "allocs/pkt" counts every operator new in the process during the run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "bench/support/allocations/AllocationCount.h"
#include "media/engine/rtp/TransferPacket.h"
#include "media/engine/transfer/CTransfer.h"
#include "media/engine/transfer/CTransferBufferManager.h"
#include "media/engine/transfer/ISendPacket.h"

namespace {

// Measures how fast packets pass through the transfer's receive path and what that costs in
// allocations. The flood sends real datagrams over loopback, and one shared counter, raised by the
// data callback, tells the sending loop how many came out; it paces the next burst and gives the
// totals. The second benchmark hands the same kind of packet straight to ReceiveCheck, so no
// socket or data callback is involved. Both number their packets upwards from 1 through the whole
// run.
constexpr uint32_t kChannel = 0x51;
constexpr size_t kPayload = 960;

void MakePacket(uint8_t* out, uint32_t n) {
    // Only the low 16 bits go into the header: n = 65536 is sent as sequence 0 after 65535, while
    // its timestamp is 196608, up from 196605. The flood's 200000 packets (10 iterations of 20000)
    // take this wrap three times.
    const auto seq = static_cast<uint16_t>(n);
    transfer::HeaderFields h;
    h.payloadType = 29;
    h.sequence = seq;
    h.timestamp = n * 3u;  // keeps rising across the sequence wrap
    h.ssrc = kChannel;
    transfer::WriteHeader(out, h);
    memset(out + 12, 0x33, kPayload);
}

// Grows for the whole process and is not reset, so each iteration works with the difference from
// the value it saved at its start.
std::atomic<uint64_t> gDelivered{0};

void OnData(void*, const uint8_t*, int, const char*, uint16_t, uint16_t) {
    gDelivered.fetch_add(1, std::memory_order_release);
}

void BM_LoopbackFlood(benchmark::State& state) {
    const int perIteration = static_cast<int>(state.range(0));
    CTransfer t;
    // Set before Open, so that a packet arriving as soon as the port is open already finds its
    // callback.
    t.SetDataCallback(&OnData, nullptr);
    if (!t.Open("127.0.0.1", 30000)) {
        state.SkipWithError("transfer did not open");
        return;
    }
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays 0, so bind picks a free one; getsockname reads it back, so that terminal 1
    // can be registered with the address the packets really come from.
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
    socklen_t len = sizeof self;
    getsockname(fd, reinterpret_cast<sockaddr*>(&self), &len);
    t.AddTerminal(1);
    t.SetTerminalAddress(1, "127.0.0.1", ntohs(self.sin_port), 0);
    t.CreateReceiveBuffer(1, kChannel, 1, 1024, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(t.GetLocalPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    uint8_t packet[12 + kPayload];
    uint32_t seq = 1;
    uint64_t delivered = 0, allocations = 0, lostTotal = 0;
    for (auto _ : state) {
        const uint64_t start = gDelivered.load();
        const uint64_t allocStart = bench::AllocationCount();
        int sent = 0;
        uint64_t lost = 0;  // datagrams loopback dropped (counted, not waited for)
        // Counts written-off packets as arrived. Otherwise each dropped datagram would hold one of
        // the 16 places for good, and after 16 drops the outer loop could never send again.
        auto arrived = [&] { return gDelivered.load() - start + lost; };
        while (sent < perIteration) {
            // At most 16 ahead of the receiver: the socket's 64 KiB buffer
            // holds them without loss.
            while (sent < perIteration && static_cast<uint64_t>(sent) < arrived() + 16) {
                MakePacket(packet, seq++);
                ::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                ++sent;
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            while (static_cast<uint64_t>(sent) >= arrived() + 16 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            // Still full after the 50 ms wait: everything outstanding is given up. With 40 sent
            // and 24 counted, lost grows by 16, arrived() becomes 40 and the next burst can go
            // out.
            if (static_cast<uint64_t>(sent) >= arrived() + 16) lost += sent - arrived();
        }
        // At most 16 packets are still open when sending ends; the time limit keeps a dropped one
        // from hanging the iteration.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (arrived() < static_cast<uint64_t>(sent) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        lostTotal += lost;
        delivered += gDelivered.load() - start;
        allocations += bench::AllocationCount() - allocStart;
    }
    state.SetItemsProcessed(static_cast<int64_t>(delivered));
    state.counters["delivered"] = static_cast<double>(delivered);
    state.counters["lost"] = static_cast<double>(lostTotal);
    state.counters["pkt/s"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    state.counters["allocs/pkt"] = delivered ? static_cast<double>(allocations) / delivered : 0;
    ::close(fd);
    t.Close();
}
// Wall time, so that waiting for delivery counts too; pkt/s is divided by the same time.
BENCHMARK(BM_LoopbackFlood)
    ->Arg(20000)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

class NullSender : public ISendPacket {
  public:
    int SendRaw(const void*, int, const char*, uint16_t, uint16_t) override { return 1; }
};

void BM_ReceiveCheck(benchmark::State& state) {
    // Declared before m, so it is destroyed after the manager that was given its address.
    NullSender sender;
    CTransferBufferManager m;
    m.Start(&sender);
    m.AddTerminal(1);
    m.SetTerminalAddress(1, "127.0.0.1", 9, 0);
    m.CreateReceiveBuffer(1, kChannel, 1, 1024, true);
    uint8_t packet[12 + kPayload];
    uint32_t seq = 1;
    const uint64_t allocStart = bench::AllocationCount();
    uint64_t n = 0;
    for (auto _ : state) {
        // Building the packet is timed too, as in the flood. The number moves on each time, so the
        // check sees a running stream and not one repeated packet.
        MakePacket(packet, seq++);
        benchmark::DoNotOptimize(m.ReceiveCheck(packet, sizeof packet));
        ++n;
    }
    state.SetItemsProcessed(static_cast<int64_t>(n));
    state.counters["allocs/pkt"] = static_cast<double>(bench::AllocationCount() - allocStart) / n;
}
BENCHMARK(BM_ReceiveCheck);

}  // namespace

BENCHMARK_MAIN();
